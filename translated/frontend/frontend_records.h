// The layouts of the front end's own guest records, in the form of
// translated/game/game_records.h (the window records, which the whole game
// reads, are there).
#pragma once

#include <cstdint>

#include "translated/game/game_records.h"

// The vehicle types the front end lists and offers (0 .. 18).
inline constexpr uint32_t kVehicleTypeCount = 19;

// One level of the level select, 48 bytes per level (front-end segment data;
// only the sphere point at +0x24..+0x2C is written at run time).
namespace LevelMenuRecord {
inline constexpr uint32_t kFirst = 0x8020D810;  // gLevelMenuTable
inline constexpr uint32_t kSize = 48;
inline constexpr uint32_t kCaption = 0x04;    // u32 x 2: the caption's two strings
inline constexpr uint32_t kLatitude = 0x10;   // f32, degrees
inline constexpr uint32_t kLongitude = 0x14;  // f32, degrees
inline constexpr uint32_t kBonusLevels = 0x18;  // s8[4]: the level opened by bonus item b, -1 ends
inline constexpr uint32_t kBonusLevelCount = 4;
inline constexpr int8_t kListEnd = -1;  // ends the bonus levels and the neighbours
inline constexpr uint32_t kLevels = LevelMission::kCount;
inline constexpr uint32_t kNeighbours = 0x1C;  // s8[8]: levels reached from this one, -1 ends
inline constexpr uint32_t kNeighbourCount = 8;
inline constexpr uint32_t kPointX = 0x24;  // f32: the level's point on a sphere of radius kSphereRadius
inline constexpr uint32_t kPointY = 0x28;
inline constexpr uint32_t kPointZ = 0x2C;
inline constexpr float kSphereRadius = 250.0f;
constexpr uint32_t at(uint32_t level) { return kFirst + level * kSize; }
static_assert(kBonusLevels + kBonusLevelCount == kNeighbours, "the neighbours follow the bonus levels");
static_assert(kNeighbours + kNeighbourCount == kPointX, "the sphere point follows the neighbours");
static_assert(kPointZ + 4 == kSize, "the point ends the record");
}  // namespace LevelMenuRecord

// The award names of the front-end data: one 8-byte record per award count,
// the word at +0 pointing at the name. Entries 0..30 exist.
namespace AwardNameRecord {
inline constexpr uint32_t kFirst = 0x802081C0;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kText = 0x00;  // u32: the name's byte string
inline constexpr uint32_t kLast = 30;
inline constexpr uint32_t kBreaks = 0x802082B8;  // byte per award: spaces before the line break
constexpr uint32_t at(uint32_t award) { return kFirst + award * kSize; }
}  // namespace AwardNameRecord

// The level select's scene, its region codes, its places in the frame
// graphics buffers and the globe's ROM block.

// One body of the level-select scene, 60 bytes, seven of them (front-end
// segment data, written in place every frame): node 6 is the root, node 3 the
// globe that carries the levels.
namespace SceneNode {
inline constexpr uint32_t kFirst = 0x8020BD30;  // gSceneNodes
inline constexpr uint32_t kSize = 60;
inline constexpr uint32_t kCount = 7;
inline constexpr uint32_t kGlobe = 3;
inline constexpr uint32_t kRoot = 6;
inline constexpr uint32_t kBodySize = 0x00;    // f32: the scale is this over the globe's
inline constexpr uint32_t kTurnPeriod = 0x08;  // f32, 0 does not turn
inline constexpr uint32_t kDistance = 0x0C;    // f32: from the parent
inline constexpr uint32_t kNextSibling = 0x10;  // u32 guest address, 0 none
inline constexpr uint32_t kFirstChild = 0x14;   // u32 guest address, 0 none
inline constexpr uint32_t kHaloColour = 0x18;   // byte r, g, b
inline constexpr uint32_t kAngle = 0x1C;        // f32: around the parent, degrees
inline constexpr uint32_t kPosition = 0x20;     // f32 x, y, z in the world
inline constexpr uint32_t kEye = 0x2C;          // f32 x, y, z: the camera eye for this body
inline constexpr uint32_t kDepthKey = 0x38;     // f32: distance from the camera eye
constexpr uint32_t at(uint32_t node) { return kFirst + node * kSize; }
// The index of the node at a guest address, as the scene code computes it.
constexpr int32_t index_of(uint32_t node) { return static_cast<int32_t>(node - kFirst) / static_cast<int32_t>(kSize); }
static_assert(kDepthKey + 4 == kSize, "the depth key ends the node");
static_assert(at(kRoot) == 0x8020BE98, "the root");
}  // namespace SceneNode

// The scene's matrices of one node, 256 bytes per node: per frame index i the
// node's accumulated fixed-point matrix at +64i and its scale at +128 + 64i.
namespace SceneNodeMatrices {
inline constexpr uint32_t kFirst = 0x80217B70;
inline constexpr uint32_t kSize = 256;
inline constexpr uint32_t kAccumulated = 0;
inline constexpr uint32_t kScale = 128;
constexpr uint32_t at(uint32_t node) { return kFirst + node * kSize; }
constexpr uint32_t accumulated(uint32_t node, uint32_t frame) { return at(node) + kAccumulated + 64 * frame; }
constexpr uint32_t scale(uint32_t node, uint32_t frame) { return at(node) + kScale + 64 * frame; }
}  // namespace SceneNodeMatrices

// One of the seven draw entries the scene sorts by its node's depth key.
namespace SceneDrawEntry {
inline constexpr uint32_t kFirst = 0x80218270;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kNode = 0x00;  // s32: the SceneNode index
inline constexpr uint32_t kList = 0x04;  // u32: the node's body list
constexpr uint32_t at(uint32_t entry) { return kFirst + entry * kSize; }
static_assert(SceneNodeMatrices::at(SceneNode::kCount) == kFirst, "the draw entries follow the node matrices");
}  // namespace SceneDrawEntry

// The four 16-byte vertices of a body's halo per frame index, 128 bytes per node.
namespace SceneHaloVertices {
inline constexpr uint32_t kFirst = 0x80217690;
inline constexpr uint32_t kSize = 128;
constexpr uint32_t at(uint32_t node, uint32_t frame) { return kFirst + node * kSize + 64 * frame; }
}  // namespace SceneHaloVertices

// The region a level lies in, as func_80264BA4 gives it: the SceneNode index
// of the body the level select looks at.
namespace LevelSelectRegion {
inline constexpr int32_t kLevel40 = 0;
inline constexpr int32_t kLevel46 = 1;
inline constexpr int32_t kLevel45 = 2;
inline constexpr int32_t kGlobe = 3;  // the main region: 41, 42 and every level outside 40..46
inline constexpr int32_t kLevel44 = 4;
inline constexpr int32_t kLevel43 = 5;
inline constexpr int32_t kNone = 6;  // before the set-up's first region change
static_assert(kGlobe == static_cast<int32_t>(SceneNode::kGlobe), "the main region is the globe's node");
}  // namespace LevelSelectRegion

// The level select's marker move (front-end BSS, one instance): end A is the
// level the cursor left, B the level it moves to, the arc between them and
// the progress along it.
namespace LevelSelectMove {
inline constexpr uint32_t kInstance = 0x8021A8C0;  // gLevelSelectMove
inline constexpr uint32_t kSize = 48;
inline constexpr uint32_t kSegments = 0x00;  // s32: segments n of the arc, 3..15
inline constexpr uint32_t kXA = 0x04;        // f32 x 6: x of A, of B, y of A, of B, z of A, of B
inline constexpr uint32_t kXB = 0x08;
inline constexpr uint32_t kYA = 0x0C;
inline constexpr uint32_t kYB = 0x10;
inline constexpr uint32_t kZA = 0x14;
inline constexpr uint32_t kZB = 0x18;
inline constexpr uint32_t kLength = 0x1C;    // f32: |B - A|
inline constexpr uint32_t kCosine = 0x20;    // f32: of the arc angle
inline constexpr uint32_t kAngle = 0x24;     // f32: the arc angle, in the sine's argument unit
inline constexpr uint32_t kProgress = 0x28;  // f32: p, 0.0 to 1.0
inline constexpr uint32_t kLift = 0x2C;      // f32: the marker's lift factor
constexpr uint32_t field(uint32_t offset) { return kInstance + offset; }
static_assert(kLift + 4 == kSize, "the lift ends the record");
}  // namespace LevelSelectMove

// The level select's places in a frame graphics buffer (offsets from the buffer).
namespace LevelSelectFrame {
inline constexpr uint32_t kProjection = 0x0080;       // set-up, both buffers
inline constexpr uint32_t kHaloProjection = 0x0100;   // screen-space projection of the halos
inline constexpr uint32_t kLookAt = 0x0140;           // every frame
inline constexpr uint32_t kHaloModelView = 0x01C0;
inline constexpr uint32_t kViewTranslation = 0x1280;  // set-up, both buffers
inline constexpr uint32_t kFieldVertices = 0x15C0;    // the quad field: 128 quads of four vertices
inline constexpr uint32_t kFieldQuads = 128;
inline constexpr uint32_t kMainList = 0x48B0;
inline constexpr uint32_t kBodyLists = 0xACB0;  // the seven body lists
// The places the world frames use there for their own matrices, vertices and lists.
static_assert(kProjection == FrameRecord::kProjection && kHaloProjection == FrameRecord::kLargeOrtho &&
                  kLookAt == FrameRecord::kReflectView && kHaloModelView == FrameRecord::kIdentity &&
                  kFieldVertices == FrameRecord::kShadowVertices && kMainList == FrameRecord::kMainDisplayList &&
                  kBodyLists == FrameRecord::kBuildingSubListA,
              "the level select's places in the frame graphics buffer");
}  // namespace LevelSelectFrame

// The globe's ROM block as it lies on the heap from H to its end E: the cell
// pictures from H, the quad field's pictures and six marker pictures below E.
namespace GlobeBlock {
inline constexpr uint32_t kRomStart = 0x66C900;
inline constexpr uint32_t kRomEnd = 0x68B550;
inline constexpr uint32_t kBlockKind = 13;
inline constexpr uint32_t kFaces = 6;
inline constexpr uint32_t kCells = 7;            // per face, along each side
inline constexpr uint32_t kCellBytes = 840;      // five mip levels of 16-bit texels
inline constexpr uint32_t kLevels = 5;
inline constexpr uint32_t kFieldPictures = 0x6600;   // E minus this
inline constexpr uint32_t kMarkerPictures = 0x6000;  // E minus this, then 0x1000 per picture
inline constexpr uint32_t kMarkerPictureBytes = 0x1000;
inline constexpr uint32_t kMarkerPictureCount = 6;
constexpr uint32_t cell(uint32_t block, uint32_t face, uint32_t row, uint32_t column) {
    return block + kCellBytes * (kCells * kCells * face + kCells * row + column);
}
}  // namespace GlobeBlock

// The hint window's tables (code segment data). Hint k (0..5 the items in
// hint order, kAllFound when none is left to find) has up to kRows text rows,
// ended by a row whose 8-bit text is 0, and five selectable row numbers in
// increasing order, the first the default cursor.
namespace HintTable {
inline constexpr uint32_t kOrder = 0x802FF180;  // byte per hint 0..5: the level of its item
inline constexpr uint32_t kTexts = 0x802FF188;
inline constexpr uint32_t kTextsSize = 160;  // per hint
inline constexpr uint32_t kRowSize = 8;
inline constexpr uint32_t kRows = 20;
inline constexpr uint32_t kText = 0x0;      // u32: 8-bit text, 0 ends the rows
inline constexpr uint32_t kWideText = 0x4;  // u32: 16-bit text
inline constexpr uint32_t kSelectable = 0x802FF5E8;
inline constexpr uint32_t kSelectableCount = 5;  // per hint
inline constexpr uint32_t kAllFound = 6;
constexpr uint32_t row(uint32_t hint, uint32_t row) { return kTexts + hint * kTextsSize + row * kRowSize; }
constexpr uint32_t selectable(uint32_t hint) { return kSelectable + hint * kSelectableCount; }
static_assert(kRows * kRowSize == kTextsSize, "twenty rows per hint");
static_assert(row(kAllFound + 1, 0) == kSelectable, "the selectable rows follow the seven hints' texts");
}  // namespace HintTable

// The ghost's render modes (code segment data): a render mode of the ghost
// model's lists and its translucent replacement, six pairs.
namespace GhostRenderMode {
inline constexpr uint32_t kFirst = 0x802FF11C;  // gGhostRenderModes
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kCount = 6;
inline constexpr uint32_t kFind = 0x0;     // u32
inline constexpr uint32_t kReplace = 0x4;  // u32
constexpr uint32_t at(uint32_t pair) { return kFirst + pair * kSize; }
}  // namespace GhostRenderMode

// The quad of one level inside which the world draws its own list of
// sections, 44 bytes (code segment data, one record).
namespace ZoneSectionRecord {
inline constexpr uint32_t kFirst = 0x802FF150;  // gZoneSectionTable
inline constexpr uint32_t kSize = 44;
inline constexpr uint32_t kCornerX = 0x00;   // s32[4]
inline constexpr uint32_t kCornerZ = 0x10;   // s32[4]
inline constexpr uint32_t kSections = 0x20;  // s8[8], -1 ends the list
inline constexpr uint32_t kSectionCount = 8;
inline constexpr uint32_t kLevel = 0x28;  // byte
static_assert(kSections + kSectionCount == kLevel && kLevel + 4 == kSize, "the level byte follows the sections");
static_assert(GhostRenderMode::at(GhostRenderMode::kCount) <= kFirst, "the render modes lie before the zone record");
}  // namespace ZoneSectionRecord
