// The guest records of the shared vehicle code, each laid out once: one
// namespace per record with its size and field offsets (guest big-endian
// layouts, read and written field by field through guest memory). Positions
// are s32 in 1/32 world unit; angles are 12-bit (4096 a turn).
//
// BuildingRecord, StructureRecord and VehicleRecord are system-wide and live
// in translated/game/game_records.h.
#pragma once

#include <cstdint>

#include "core/guest/guest_memory.h"
#include "translated/game/game_records.h"
#include "translated/vehicles/vehicle_globals.h"

// One part-animation or texture-animation channel, 24 bytes. Vehicle and
// level object modules keep blocks of 32; the level keeps a keyed table.
namespace AnimChannel {
inline constexpr uint32_t kSize = 24;
inline constexpr uint32_t kBlockCount = 32;
inline constexpr uint32_t kBlockSize = kSize * kBlockCount;  // 768 bytes
inline constexpr uint32_t kKeyedTable = 0x803B35F8;          // ends with a descriptor word of -1
inline constexpr uint32_t kDescriptor = 0;     // u32: animation descriptor, the key in the keyed table
inline constexpr uint32_t kPhase = 4;          // f32: 0.0 .. 1.0 inside the current segment
inline constexpr uint32_t kTension = 8;        // f32: cardinal-spline tension
inline constexpr uint32_t kPassCount = 12;     // s16
inline constexpr uint32_t kPassLimit = 14;     // s16: -1 plays without end
inline constexpr uint32_t kRunning = 16;       // byte
inline constexpr uint32_t kDirection = 17;     // s8: 0 forward, 1 backward
inline constexpr uint32_t kEndMode = 18;       // byte: 0 wrap, 1 bounce
inline constexpr uint32_t kKeyPosition = 19;   // byte: current segment
inline constexpr uint32_t kSpeed = 20;         // byte: 100 is normal speed
inline constexpr uint32_t kInterpolation = 21; // byte: 0 linear, 1 cardinal spline
constexpr uint32_t in_block(uint32_t block, uint32_t channel) { return block + channel * kSize; }
}  // namespace AnimChannel

// The controller bytes the driving code reads, in gInputState.
namespace DrivingInput {
inline constexpr uint32_t kL = InputState::kButtonFlags + 5;  // L trigger flag
inline constexpr uint32_t kR = InputState::kButtonFlags + 6;  // R trigger flag
inline constexpr uint32_t kZ = InputState::kZFlag;
inline constexpr uint32_t kDpadLeft = InputState::kButtonFlags + 0;   // D-pad left flag
inline constexpr uint32_t kDpadRight = InputState::kButtonFlags + 1;  // D-pad right flag
inline constexpr uint32_t kStickX = InputState::kProcessedX;
inline constexpr uint32_t kStickY = InputState::kProcessedY;
inline constexpr int32_t kFullDeflection = 80;
inline bool held(const uint8_t* rdram, uint32_t flag) { return qv::read_u8(rdram, InputState::field(flag)) != 0; }
inline int8_t stick(const uint8_t* rdram, uint32_t axis) { return qv::read_s8(rdram, InputState::field(axis)); }
}  // namespace DrivingInput

// The motion record of one vehicle, 166 bytes; it follows the 32 channels of
// the vehicle's instance block, and the shared vehicle code finds it in gp.
namespace VehicleMotion {
inline constexpr uint32_t kSize = 166;
inline constexpr uint32_t kClimbRatio = 0;         // f32: rise of contact 0 over the speed
inline constexpr uint32_t kHeightHistory = 4;      // 3 x 3 s32: per contact, this frame and the two before
inline constexpr uint32_t kFallSpeed = 40;         // 3 s32
inline constexpr uint32_t kFallStartHeight = 52;   // 3 s32
inline constexpr uint32_t kFallFrame = 64;         // 3 s32
inline constexpr uint32_t kHeading = 76;           // u16
inline constexpr uint32_t kTravelDirection = 78;   // u16
inline constexpr uint32_t kSurfaceClass = 80;      // byte: 1 after a reset
inline constexpr uint32_t kInnerOffsets = 82;      // 3 (X, Z) s16 pairs: the points that carry the vehicle
inline constexpr uint32_t kOuterOffsets = 94;      // 3 (X, Z) s16 pairs: ground below and support list
inline constexpr uint32_t kModuleBytes = 106;      // 10 bytes the type modules use
inline constexpr uint32_t kFollowAngle = 116;      // u16
inline constexpr uint32_t kSpeed = 118;            // s16, position units per frame; negative reversing
inline constexpr uint32_t kSpeedBands = 120;       // 5 rows of s16 (low, high, step)
inline constexpr uint32_t kContactState = 150;     // 3 bytes: 0 on the ground, 1 in the air
inline constexpr uint32_t kSkidLatch = 153;        // byte
inline constexpr uint32_t kModuleByte154 = 154;    // byte the type modules use
inline constexpr uint32_t kPlacedSurface = 155;    // byte
inline constexpr uint32_t kModuleBytes156 = 156;   // 3 bytes the type modules use
inline constexpr uint32_t kTopSurfaceClass = 159;  // byte
inline constexpr uint32_t kHitStrength = 160;      // byte: 1 after a reset
inline constexpr uint32_t kModuleBytes161 = 161;   // 4 bytes the type modules use
inline constexpr uint32_t kSpeedSign = 165;        // byte: 1 or 255, recorded after a collision
// A speed-band row: low and high bound and the step of the row.
inline constexpr uint32_t kBandRows = 5;
inline constexpr uint32_t kBandRowSize = 6;
inline constexpr uint32_t kBandLow = 0;
inline constexpr uint32_t kBandHigh = 2;
inline constexpr uint32_t kBandStep = 4;
constexpr uint32_t band(uint32_t row) { return kSpeedBands + row * kBandRowSize; }
constexpr uint32_t height_history(uint32_t contact) { return kHeightHistory + contact * 12; }
// The record inside a vehicle's instance block, behind its channels.
constexpr uint32_t in_block(uint32_t block) { return block + AnimChannel::kBlockSize; }
static_assert(band(kBandRows) == kContactState, "the contact states follow the five band rows");
static_assert(kSpeedSign + 1 == kSize);
}  // namespace VehicleMotion

// A vehicle set aside in gVehicleScratch, 946 bytes: its channels, its motion
// record and its three position words, each stored as four big-endian bytes
// (the words are not word-aligned there).
namespace VehicleScratch {
inline constexpr uint32_t kSize = 946;
inline constexpr uint32_t kChannels = 0;
inline constexpr uint32_t kMotion = AnimChannel::kBlockSize;             // 768
inline constexpr uint32_t kPosition = kMotion + VehicleMotion::kSize;   // 934: x, y, z
static_assert(kPosition + 12 == kSize);
}  // namespace VehicleScratch

// The 178-byte vehicle snapshot of the modules' save and restore entries: the
// motion record as stored, then x, y, z as four big-endian bytes each from a
// half-word boundary.
namespace VehicleSnapshot {
inline constexpr uint32_t kSize = 178;
inline constexpr uint32_t kMotion = 0;
inline constexpr uint32_t kPosition = VehicleMotion::kSize;  // 166
static_assert(kPosition + 12 == kSize);
}  // namespace VehicleSnapshot

// The level data block of a building's type; "section" words are u32 offsets
// from the block's start T.
namespace BuildingType {
inline constexpr uint32_t kPartCount = 0x00;      // u16: at most BuildingRecord::kMaxParts
inline constexpr uint32_t kRadius = 0x02;         // u16: x 32 is the record's radius
inline constexpr uint32_t kClass = 0x04;          // byte: 1 not counted, 255 skipped by the recount
inline constexpr uint32_t kDebrisScale = 0x05;    // byte: non-zero selects random debris
inline constexpr uint32_t kTrackerSymbol = 0x06;  // byte
inline constexpr uint32_t kMoneyValue = 0x08;     // u32
inline constexpr uint32_t kProtectedPart = 0x0D;  // byte: the part that never has to fall
inline constexpr uint32_t kMotionKind = 0x0E;     // u16: 0 moves the display vertices with the placement
inline constexpr uint32_t kDisplayList = 0x10;    // section: display list whose textures are resolved
inline constexpr uint32_t kDisplayListEnd = 0x14;
inline constexpr uint32_t kCorners = 0x1C;        // section: four s16 x, y, z; the display vertices' end
inline constexpr uint32_t kFootprint = 0x20;      // section: s16 x0, z0, x1, z1 in units of 32
inline constexpr uint32_t kSurfacesStart = 0x24;  // section: SurfaceTriangle records
inline constexpr uint32_t kSurfacesEnd = 0x28;
inline constexpr uint32_t kPartPivots = 0x2C;     // section: s16 x, y, z, 2 unused per part
inline constexpr uint32_t kEffectsStart = 0x30;   // section: EffectTemplate records
inline constexpr uint32_t kEffectsEnd = 0x34;
inline constexpr uint32_t kSupportsStart = 0x44;  // section: PartSupport entries
inline constexpr uint32_t kSecondBoxesStart = 0x34;  // section: boxes of the second kind, up to 0x38
inline constexpr uint32_t kSecondBoxesEnd = 0x38;
inline constexpr uint32_t kHeightsStart = 0x40;   // section: one s16 each
inline constexpr uint32_t kHeightsEnd = 0x44;
inline constexpr uint32_t kSupportsEnd = 0x48;
inline constexpr uint32_t kPartFacesStart = 0x48;  // section: 25-byte part face items
inline constexpr uint32_t kPartFacesEnd = 0x4C;
inline constexpr uint32_t kVertices = 0x50;       // display vertices, 16 bytes, up to the corners
inline constexpr uint32_t kVertexSize = 16;       // s16 x, y, z at +0; colour bytes at +12 .. +15
inline constexpr uint32_t kVertexColour = 12;
inline constexpr uint32_t kPivotSize = 8;
// The sections the buildings pass and the geometry translation walk.
inline constexpr uint32_t kCommandsStart = 0x10;        // section: commands copied into both sub-lists
inline constexpr uint32_t kCommandsEnd = 0x18;
inline constexpr uint32_t kTextureAnimsStart = 0x28;    // section: animated-texture entries, up to the pivots
inline constexpr uint32_t kTextureAnimsEnd = 0x2C;
inline constexpr uint32_t kPivotsEnd = 0x30;
inline constexpr uint32_t kDebrisStart = 0x34;          // section: 56-byte debris templates
inline constexpr uint32_t kDebrisEnd = 0x38;
inline constexpr uint32_t kPartEntriesStart = 0x38;     // section: part entries of 20 + 4n bytes
inline constexpr uint32_t kPartEntriesEnd = 0x3C;
inline constexpr uint32_t kFallDepths = 0x3C;           // section: u16 per part, whole world units
inline constexpr uint32_t kGeometryBase = 0x50;         // segment 9 while the building's lists run
// The guest address of the section whose offset word is at `field`.
inline uint32_t section(const uint8_t* rdram, uint32_t type, uint32_t field) {
    return type + qv::read_u32(rdram, type + field);
}
// The pivot of part p (1-based).
constexpr uint32_t pivot(uint32_t pivots, uint32_t part) { return pivots + kPivotSize * (part - 1); }
}  // namespace BuildingType

// A standing surface, 20 bytes: three vertices of s16 x, y, z in units of 32;
// in a building's list also the part it belongs to and its gone flag.
namespace SurfaceTriangle {
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kVertices = 0;  // 9 s16
inline constexpr uint32_t kPart = 18;     // byte
inline constexpr uint32_t kGone = 19;     // byte: 1 once the part has fallen or been wrecked
inline constexpr uint32_t kClass = 18;    // byte: in a terrain cell or the level's list, the surface class
inline constexpr uint32_t kFinal = 19;    // byte: in a terrain cell, the final mark
constexpr uint32_t vertex(uint32_t triangle, uint32_t v) { return triangle + kVertices + 6 * v; }
}  // namespace SurfaceTriangle

// One triangle of the placed list, 40 bytes: three vertices of s32 x, y, z
// (1/32 world unit) and the surface class.
namespace PlacedTriangle {
inline constexpr uint32_t kSize = 40;
inline constexpr uint32_t kVertices = 0;  // 9 s32
inline constexpr uint32_t kClass = 36;    // byte
constexpr uint32_t vertex(uint32_t triangle, uint32_t v) { return triangle + kVertices + 12 * v; }
}  // namespace PlacedTriangle

// One deck triangle a carrier publishes every frame, 56 bytes: its vertices
// in world coordinates (s32) and in the carrier's model coordinates (s16),
// and the carrier's vehicle type. The records run from kFirst up to
// gMovingSurfaceEnd; the area has room for kRoom of them, up to the vehicle
// behaviour state block.
namespace MovingSurface {
inline constexpr uint32_t kFirst = 0x803EBDB0;
inline constexpr uint32_t kSize = 56;
inline constexpr uint32_t kRoom = 100;
inline constexpr uint32_t kWorld = 0;   // 9 s32: x, y, z of each vertex
inline constexpr uint32_t kModel = 36;  // 9 s16
inline constexpr uint32_t kOwner = 54;  // u16
inline constexpr uint32_t kAreaEnd = kFirst + kRoom * kSize;
constexpr uint32_t world(uint32_t surface, uint32_t v) { return surface + kWorld + 12 * v; }
constexpr uint32_t model(uint32_t surface, uint32_t v) { return surface + kModel + 6 * v; }
static_assert(kAreaEnd == gBodyPitch.address, "the records reach up to the behaviour state block");
}  // namespace MovingSurface

// A carrier's deck shape in its model data: triangle count N, matrix count n,
// n matrix offsets, then N triangles of three s16 vertices and 2 unused bytes.
namespace DeckShape {
inline constexpr uint32_t kTriangleCount = 0;  // u16
inline constexpr uint32_t kMatrixCount = 2;    // u16
inline constexpr uint32_t kMatrixOffsets = 4;  // n u32, relative to the carrier's base
inline constexpr uint32_t kTriangleSize = 20;
constexpr uint32_t triangles(uint32_t deck, uint32_t matrices) { return deck + kMatrixOffsets + 4 * matrices; }
}  // namespace DeckShape

// The faces a vehicle carries (its model data's word +0x0C): the deck
// shape's layout, one collision face per triangle.
namespace GroupFaceTable = DeckShape;

// Which vehicle stands on which: one 4-byte entry per registered vehicle
// type, the rider's type and the owner of the moving surface under each of
// its three outer contact points (0: anything else). A free entry reads -1.
namespace SupportLink {
inline constexpr uint32_t kSize = 4;
inline constexpr uint32_t kEntries = 12;
inline constexpr uint32_t kRider = 0;    // byte: 255 in a free entry
inline constexpr uint32_t kSupport = 1;  // 3 bytes
inline constexpr uint32_t kFree = 0xFFFFFFFF;
inline constexpr uint32_t kListEnd = gSupportList.address + kEntries * kSize;
}  // namespace SupportLink

// A place a vehicle is sent back to when it leaves the level, 9 bytes,
// packed: the key (vehicle type), then big-endian s16 x, y, z divided by 32.
namespace RespawnPoint {
inline constexpr uint32_t kSize = 9;
inline constexpr uint32_t kKey = 0;
inline constexpr uint32_t kX = 1;
inline constexpr uint32_t kY = 3;
inline constexpr uint32_t kZ = 5;
// The s16 at a byte address of any alignment.
inline int16_t coordinate(const uint8_t* rdram, uint32_t address) {
    return static_cast<int16_t>(qv::read_u8(rdram, address) << 8 | qv::read_u8(rdram, address + 1));
}
}  // namespace RespawnPoint

// The rule that holds up one part of a building, packed one after another:
// part, threshold, count n, then n (supporter part, weight) byte pairs.
namespace PartSupport {
inline constexpr uint32_t kPart = 0;
inline constexpr uint32_t kThreshold = 1;  // the part falls when the standing weight is below it
inline constexpr uint32_t kCount = 2;
inline constexpr uint32_t kSupporters = 3;
constexpr uint32_t supporter(uint32_t entry, uint32_t k) { return entry + kSupporters + 2 * k; }
constexpr uint32_t weight(uint32_t entry, uint32_t k) { return supporter(entry, k) + 1; }
inline uint32_t next(const uint8_t* rdram, uint32_t entry) {
    return entry + kSupporters + 2u * qv::read_u8(rdram, entry + kCount);
}
}  // namespace PartSupport

// An effect template of a BuildingType, 56 bytes, in the layout of an effect slot.
namespace EffectTemplate {
inline constexpr uint32_t kSize = 56;
inline constexpr uint32_t kX = 0x00;  // s32 x, y, z in 16.16 world units
inline constexpr uint32_t kY = 0x04;
inline constexpr uint32_t kZ = 0x08;
inline constexpr uint32_t kSizeA = 0x0C;           // s32 set from the debris size
inline constexpr uint32_t kRandomWords = 0x10;     // s32 x 6 (to +0x24) cleared by the random debris
inline constexpr uint32_t kSizeB = 0x28;           // s32 set from the debris size
inline constexpr uint32_t kStartDelay = 0x2C;      // u16
inline constexpr uint32_t kByte2E = 0x2E;
inline constexpr uint32_t kByte30 = 0x30;
inline constexpr uint32_t kCue = 0x31;             // byte
inline constexpr uint32_t kPart = 0x32;            // byte
inline constexpr uint32_t kDamageThreshold = 0x33; // byte: 255 fires on a strong hit
inline constexpr uint32_t kFired = 0x34;           // byte: fired flag, an idle flag in a live slot
inline constexpr uint32_t kByte35 = 0x35;
inline constexpr uint32_t kScratch = 0x803F3FF8;   // the template the effect spawners fill and queue
// The live pool (gEffectTimers): 30 slots in this layout, right below the scratch.
inline constexpr uint32_t kTimers = 0x803F3968;
inline constexpr uint32_t kTimerCount = 30;
// The fields as a live slot reads them (positions world units x 2048).
inline constexpr uint32_t kSpriteWord = 0x0C;      // u32 handed to the sprite slot's +4
inline constexpr uint32_t kVelocity = 0x10;        // s32 x 3
inline constexpr uint32_t kAcceleration = 0x1C;    // s32 x 3
inline constexpr uint32_t kFloor = 0x28;           // s32
inline constexpr uint32_t kCountdown = kStartDelay;
inline constexpr uint32_t kExplosionRadius = kByte2E;  // u16, units of 32; 0 none
inline constexpr uint32_t kExplosionDamage = kByte30;  // byte, units of 16
inline constexpr uint32_t kKind = kCue;                // byte: sprite list and sound cue
inline constexpr uint32_t kIdle = kFired;              // byte: non-zero free
inline constexpr uint32_t kSpriteByte = kByte35;       // byte handed to the sprite slot's +53
constexpr uint32_t timer_at(uint32_t slot) { return kTimers + slot * kSize; }
static_assert(timer_at(kTimerCount) == kScratch, "the scratch template follows the pool");
}  // namespace EffectTemplate
namespace EffectTimer = EffectTemplate;

// The scratch block the structure modules share with the point queries (gPointProbe).
namespace PointProbe {
inline constexpr uint32_t kStepX = 0;          // s32
inline constexpr uint32_t kStepZ = 4;          // s32
inline constexpr uint32_t kStepHeading = 8;    // u16
inline constexpr uint32_t kDamage = 10;        // u16: dealt to the first building face touched
inline constexpr uint32_t kFloorOwner = 12;    // byte: moving surface chosen by the floor query, 0 none
inline constexpr uint32_t kTouchedObject = 13; // byte: a box of type 255 was touched
inline constexpr uint32_t kTouchedDriven = 14; // byte: a box of the driven vehicle was touched
constexpr uint32_t field(uint32_t offset) { return gPointProbe.address + offset; }
static_assert(field(kTouchedDriven) + 1 == StructureRecord::kArray - 1, "the block ends before the structure array");
}  // namespace PointProbe

// The part effects a destroyed building part starts: four flash records,
// one sink record and two topple records, each with its display list first.
namespace FlashRecord {
inline constexpr uint32_t kFirst = 0x803F0900;  // gFlashRecords
inline constexpr uint32_t kSize = 1208;
inline constexpr uint32_t kCount = 4;
inline constexpr uint32_t kList = 0;          // 150 commands
inline constexpr uint32_t kFade = 1200;       // s16
inline constexpr uint32_t kCoolDown = 1202;   // byte
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
}  // namespace FlashRecord
namespace SinkRecord {
inline constexpr uint32_t kInstance = 0x803EFED0;  // gSinkRecord
inline constexpr uint32_t kSize = 2608;
inline constexpr uint32_t kList = 0;           // 300 commands
inline constexpr uint32_t kMatrices = 2400;    // two 64-byte matrices, one per frame parity
inline constexpr uint32_t kVertices = 2528;    // four 16-byte vertices
inline constexpr uint32_t kLimit = 2592;       // s32
inline constexpr uint32_t kOffset = 2596;      // s32
inline constexpr uint32_t kSpeed = 2600;       // u16
inline constexpr uint32_t kActive = 2602;      // byte
inline constexpr uint32_t kCoolDown = 2603;    // byte
static_assert(kInstance + kSize <= FlashRecord::kFirst);
}  // namespace SinkRecord
namespace ToppleRecord {
inline constexpr uint32_t kFirst = 0x803F1BE0;  // gToppleRecords
inline constexpr uint32_t kSize = 1144;
inline constexpr uint32_t kCount = 2;
inline constexpr uint32_t kListA = 0;          // 70 commands
inline constexpr uint32_t kListB = 560;        // 70 commands
inline constexpr uint32_t kGeometryBase = 1120;  // u32
inline constexpr uint32_t kPivot = 1124;       // s16 x, y, z (units of 32)
inline constexpr uint32_t kHeading = 1130;     // u16
inline constexpr uint32_t kTilt = 1132;        // u16
inline constexpr uint32_t kTiltSpeed = 1134;   // u16
inline constexpr uint32_t kActive = 1136;      // byte
inline constexpr uint32_t kHold = 1137;        // byte
inline constexpr uint32_t kCoolDown = 1138;    // byte
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
static_assert(FlashRecord::at(FlashRecord::kCount) <= kFirst);
}  // namespace ToppleRecord

// The driven vehicle's collision query, one instance (gCollisionQuery). Going
// upwards from contact angle a to b (through 4095 when b < a) bounds the arc
// in which the vehicle is free to move; a = 0 and b = 4095 mean no contact.
// The world tests work in quarter units (world units >> 2).
namespace CollisionQuery {
inline constexpr uint32_t kInstance = 0x803A73F0;
inline constexpr uint32_t kX = 0x00;  // s32 x, y, z: the query position (world units)
inline constexpr uint32_t kY = 0x04;
inline constexpr uint32_t kZ = 0x08;
inline constexpr uint32_t kContactX = 0x0C;      // s32 x, y, z: foot of the sphere centre on the last plane reached
inline constexpr uint32_t kContactY = 0x10;
inline constexpr uint32_t kContactZ = 0x14;
inline constexpr uint32_t kNoRecoilList = 0x18;  // u32: the ignore list, s8 extra-box numbers ended by a negative byte
inline constexpr uint32_t kLastHitFrame = 0x1C;  // s32 (gLastHitFrame): gUnpausedFrames at the last hit
inline constexpr uint32_t kContactAngleA = 0x20; // u16
inline constexpr uint32_t kContactAngleB = 0x22; // u16
inline constexpr uint32_t kCellList = 0x28;      // s16 cell indexes, ended by -1
inline constexpr uint32_t kImpactThreshold = 0x32;  // u16: least speed magnitude that starts the impact effect
inline constexpr uint32_t kRecoil = 0x34;        // byte: the contact flag, something was touched
inline constexpr uint32_t kHit = 0x35;           // byte: the hit flag, the contact range is set
inline constexpr uint32_t kObjectMet = 0x36;     // byte: a type-255 box and another vehicle's box met
inline constexpr uint32_t kImpactEnable = 0x37;  // byte: 0 never
inline constexpr uint32_t kImpactSize = 0x38;    // byte
inline constexpr uint32_t kImpactStarted = 0x39; // byte
inline constexpr uint32_t kExcludedPart = 0x3A;  // byte: structure-array part a type-200 query skips
inline constexpr uint32_t kGroup7Touched = 0x3B; // byte
inline constexpr uint32_t kVehicleContact = 0x3C;   // byte: a vehicle contact narrowed the range
inline constexpr uint32_t kStrength = 0x3D;         // byte: the working strength
inline constexpr uint32_t kStrengthRaised = 0x3E;   // byte
inline constexpr uint32_t kPinned = 0x3F;           // byte: two contacts left no free heading
inline constexpr uint32_t kGroup7Count = 0x40;      // byte: counts up to 201 and stays
inline constexpr uint32_t kSize = 0x41;
inline constexpr uint16_t kNoContactA = 0, kNoContactB = 4095;
constexpr uint32_t field(uint32_t offset) { return kInstance + offset; }
static_assert(kInstance == CollisionBox::table_at(CollisionBox::kTableCount), "the query follows the box table");
}  // namespace CollisionQuery

// A type's collision boxes in its model data, passed as a start and end
// address: u16 main radius in units of 32, two bytes, then items of 12 + 4n
// bytes up to the end.
namespace CollisionBoxSource {
inline constexpr uint32_t kMainRadius = 0;  // u16
inline constexpr uint32_t kItems = 4;
inline constexpr uint32_t kX = 0;           // s16 x, y, z: the centre in model space
inline constexpr uint32_t kY = 2;
inline constexpr uint32_t kZ = 4;
inline constexpr uint32_t kRadius = 6;      // u16, units of 32
inline constexpr uint32_t kId = 8;          // u16
inline constexpr uint32_t kPartCount = 10;  // u16 n
inline constexpr uint32_t kParts = 12;      // n u32: the model parts whose matrices place the box
constexpr uint32_t item_size(uint32_t parts) { return kParts + 4 * parts; }
}  // namespace CollisionBoxSource

// One sphere a level object module keeps in gKeyTable, 20 bytes; a key of -1
// marks a free slot.
namespace KeyTableSlot {
inline constexpr uint32_t kFirst = 0x803FB8B8;  // gKeyTable
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kCount = 25;
inline constexpr uint32_t kKey = 0;     // u32
inline constexpr uint32_t kX = 4;       // s32 x, y, z (world units)
inline constexpr uint32_t kY = 8;
inline constexpr uint32_t kZ = 12;
inline constexpr uint32_t kRadius = 16;  // s32
inline constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t at(uint32_t slot) { return kFirst + slot * kSize; }
static_assert(StructureRecord::kArray + StructureRecord::kArrayRoom * StructureRecord::kSize ==
                  gStructureArrayEnd.address,
              "the structure array's end word follows its room");
static_assert(gStructureArrayEnd.address < kFirst, "the key table follows the structure array's end word");
}  // namespace KeyTableSlot

// The game's read-only rules of which vehicle types meet which building
// kinds, 12 bytes each; a mask of 0 ends the table.
namespace BuildingKindRule {
inline constexpr uint32_t kFirst = 0x803059F0;  // gBuildingKindRules
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kLevel = 0;  // u32: 0xFFFF every level
inline constexpr uint32_t kKind = 4;   // u32
inline constexpr uint32_t kMask = 8;   // u32: bit (type & 31)
inline constexpr uint32_t kEveryLevel = 0xFFFF;
}  // namespace BuildingKindRule

// A pickup of the level, 20 bytes, gPickupCount of them from kFirst.
namespace PickupRecord {
inline constexpr uint32_t kFirst = 0x803FBBB0;
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kX = 0;  // s32 x, y, z (world units)
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kRadius = 12;  // s32
inline constexpr uint32_t kCollected = 16;  // u16: 0 or 1
inline constexpr uint32_t kTag = 18;        // u16: the level entry's fourth value
inline constexpr uint32_t kRoom = (gPickupCount.address - kFirst) / kSize;
constexpr uint32_t at(uint32_t pickup) { return kFirst + pickup * kSize; }
}  // namespace PickupRecord

static_assert(BuildingRecord::at(BuildingRecord::kRoom) == gWord_803F7654.address,
              "the list end word directly follows the 55th building record");

// Damage booked against one building part, 8 bytes; 40 slots from kFirst. It
// fires when its frames-left count runs from 1 to 0.
namespace TimedEvent {
inline constexpr uint32_t kFirst = 0x803F7690;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kCount = 40;
inline constexpr uint32_t kBuilding = 0;    // u32: its BuildingRecord
inline constexpr uint32_t kAmount = 4;      // u16: damage waiting
inline constexpr uint32_t kPart = 6;        // byte: part number, from 1
inline constexpr uint32_t kFramesLeft = 7;  // byte: 0 = free
constexpr uint32_t at(uint32_t slot) { return kFirst + slot * kSize; }
static_assert(at(kCount) == gHitListOwner.address, "the slots end where the hit-list owner word starts");
}  // namespace TimedEvent

// The two damage-box hit lists: byte identifiers from a first address up to
// an end pointer, room for kRoom each.
namespace DamageBoxHitList {
inline constexpr uint32_t kRoom = 12;
inline constexpr uint32_t kCurrent = gByte_803F77D8.address;
inline constexpr uint32_t kPrevious = gByte_803F77E8.address;
static_assert(kCurrent + kRoom == gWord_803F77E4.address && kPrevious + kRoom == gPrevHitFrame.address);
}  // namespace DamageBoxHitList

// A building part damaged during the current pass: (record, part) word pairs
// from gBuildingHitList up to gBuildingHitListEnd.
namespace BuildingHitPair {
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kRoom = 10;
inline constexpr uint32_t kBuilding = 0;  // u32
inline constexpr uint32_t kPart = 4;      // u32
inline constexpr uint32_t kFirst = gBuildingHitList.address;
static_assert(kFirst + kRoom * kSize == gBuildingHitListEnd.address, "the end word follows the ten pairs");
}  // namespace BuildingHitPair

// An objective of the level, 40 bytes; a count byte says how many are in use.
namespace ObjectiveRecord {
inline constexpr uint32_t kFirst = 0x8039C800;
inline constexpr uint32_t kCountByte = 0x8039C940;
inline constexpr uint32_t kSize = 40;
inline constexpr uint32_t kRoom = 8;
inline constexpr uint32_t kX = 0;  // s32 x, y, z
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kData = 12;  // 26 bytes the objective display reads: four s16 x, y, z corners
inline constexpr uint32_t kCornerSize = 6;
inline constexpr uint32_t kDone = 38;    // byte
inline constexpr uint32_t kTarget = 39;  // byte: the push block target it stands for
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
constexpr uint32_t corner(uint32_t record, uint32_t k) { return record + kData + k * kCornerSize; }
static_assert(at(kRoom) == kCountByte, "the count byte follows the eighth record");
}  // namespace ObjectiveRecord

// The world position of one marker point of a model, 16 bytes; 26 records
// from kFirst. A record whose x word is -1 is free.
namespace MarkerPoint {
inline constexpr uint32_t kFirst = 0x803EBC10;
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kCount = 26;
inline constexpr uint32_t kX = 0;  // s32 x, y, z (1/32 world unit)
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 8;
inline constexpr uint32_t kGroup = 12;  // byte: the owner's vehicle type, 254 a level object
inline constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
static_assert(at(kCount) == MovingSurface::kFirst, "the moving surfaces follow the marker points");
}  // namespace MarkerPoint

// One slot of the target tracker, 36 bytes; 20 from kFirst.
namespace TrackerSlot {
inline constexpr uint32_t kFirst = 0x80367D60;
inline constexpr uint32_t kSize = 36;
inline constexpr uint32_t kCount = 20;
inline constexpr uint32_t kX = 0x00;          // s16 x, y, z: the position in world units / 32
inline constexpr uint32_t kY = 0x02;
inline constexpr uint32_t kZ = 0x04;
inline constexpr uint32_t kScatterX = 0x06;   // s16 x, z: where a released runner scatters to
inline constexpr uint32_t kScatterZ = 0x08;
inline constexpr uint32_t kHomeX = 0x0A;      // s16 x, z: the centre of the home square
inline constexpr uint32_t kHomeZ = 0x0C;
inline constexpr uint32_t kHomeHalf = 0x0E;   // s16: half the home square's side (at most 200)
inline constexpr uint32_t kAlertHalf = 0x10;  // s16: half the alert square's side
inline constexpr uint32_t kCell = 0x12;       // byte: world cell (the releasing building's runner kind)
inline constexpr uint32_t kAnimFrame = 0x13;  // byte
inline constexpr uint32_t kAnimTimer = 0x14;  // byte
inline constexpr uint32_t kState = 0x15;      // byte: a State
inline constexpr uint32_t kHeadingOffset = 0x16;  // s16: -500..500, added to the flee heading
inline constexpr uint32_t kHeading = 0x18;    // s16: the facing the runner moves along
inline constexpr uint32_t kFleeSign = 0x1A;   // byte: 1 the last flee step went along +step
inline constexpr uint32_t kHoldFrames = 0x1B; // byte: frames the flee direction may not change
inline constexpr uint32_t kAnimStep = 0x1C;   // byte: the flee speed, which steps the animation
inline constexpr uint32_t kLastDistance = 0x20;  // f32: distance to the scatter point last frame
enum State : uint8_t { kFree = 0, kIdle = 1, kClaimed = 2, kCaught = 3, kFleeing = 4, kScattering = 5 };
constexpr uint32_t at(uint32_t slot) { return kFirst + slot * kSize; }
}  // namespace TrackerSlot

// The flying catcher's instance block (its position is gLevelViewPoint):
// 32 channels, the motion record, then the fields below.
namespace CatcherBlock {
inline constexpr uint32_t kChannels = 0x803EEF40;
inline constexpr uint32_t kMotion = 0x803EF240;       // VehicleMotion: heading, target heading, speed
inline constexpr uint32_t kLastSpeed = 0x803EF2E6;    // s16: the speed the rotor step saw last
inline constexpr uint32_t kLoopSound = 0x803EF2E8;    // u32: the proximity sound's instance, 0 none
inline constexpr uint32_t kPosition = 0x803EF2EC;     // s32 x, y, z
inline constexpr uint32_t kModel = 0x803EF2F8;        // u32: the model data block
inline constexpr uint32_t kBuffers = 0x803EF2FC;      // u32 x 2: display-list buffers A and B
inline constexpr uint32_t kFlightHeight = 0x803EF304; // s32: the zone height under it
inline constexpr uint32_t kTargetX = 0x803EF308;  // s32 x, z: where it flies to
inline constexpr uint32_t kTargetZ = 0x803EF30C;
inline constexpr uint32_t kHook = 0x803EF310;         // s32 x, y, z: point 1 of its transformed points
inline constexpr uint32_t kGroundHeight = 0x803EF31C; // s32
inline constexpr uint32_t kLastDistance = 0x803EF320; // s32: to the target, while settling
inline constexpr uint32_t kTurnRate = 0x803EF324;     // s16: heading change per frame
inline constexpr uint32_t kHeadingCopy = 0x803EF326;  // u16
inline constexpr uint32_t kSpeedCopy = 0x803EF328;    // s16
inline constexpr uint32_t kTargetHeadingCopy = 0x803EF32A;  // u16
inline constexpr uint32_t kState = 0x803EF32C;    // byte: flight state 0..6
inline constexpr uint32_t kCaught = 0x803EF32D;   // byte: set at a catch, cleared by the tracker
inline constexpr uint32_t kCatchDone = 0x803EF32E;  // byte: the catch animation has ended
enum FlightState : uint8_t {
    kCircle = 0,
    kFlyToTarget = 1,
    kBrake = 2,
    kSettle = 3,
    kDescend = 4,
    kClimb = 5,
    kGiveUp = 6
};
static_assert(kMotion == VehicleMotion::in_block(kChannels) && kMotion + VehicleMotion::kSize <= kLastSpeed);
}  // namespace CatcherBlock
