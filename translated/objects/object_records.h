// The guest records of the level object modules, in the form of
// translated/game/game_records.h: one namespace per record with kSize, the
// field offsets, the first instance and at(i). What the game relies on about a
// record's room is a static_assert beside it. Records another header owns
// (PickupRecord, AnimChannel, EffectTemplate, ObjectiveRecord of the vehicle
// code) are extended there; the object-side facts about them are checked here.
#pragma once

#include <cstdint>

#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/objects/object_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

// The console's 16-byte display-list vertex; the modules write its halves.
namespace ObjectVtx {
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kX = 0;  // s16 x, y, z
inline constexpr uint32_t kY = 2;
inline constexpr uint32_t kZ = 4;
inline constexpr uint32_t kFlag = 6;  // u16
inline constexpr uint32_t kS = 8;     // s16 s, t: 10.5 fixed point
inline constexpr uint32_t kT = 10;
inline constexpr uint32_t kColor = 12;  // u8 r, g, b, a
constexpr uint32_t at(uint32_t first, uint32_t index) { return first + index * kSize; }
}  // namespace ObjectVtx

// An object model loaded as a level data section: s32 offsets from its start.
namespace ObjectModelSection {
inline constexpr uint32_t kChannelList = 0x10;  // the part-animation channel list
inline constexpr uint32_t kMatrixBlock = 0x18;  // the initial part matrices
inline constexpr uint32_t kSegment6 = 0x14;     // the base mapped to segment 6
inline constexpr uint32_t kFirstList = 0x24;    // display lists
inline constexpr uint32_t kSecondList = 0x2C;
}  // namespace ObjectModelSection

// One RDU beacon, 136 bytes, gRduTotal of them from gRduBeacons (level heap).
namespace RduBeacon {
inline constexpr uint32_t kSize = 136;
inline constexpr uint32_t kX = 0;  // s16 x, y, z, level units
inline constexpr uint32_t kY = 2;
inline constexpr uint32_t kZ = 4;
inline constexpr uint32_t kCollected = 6;   // u8: 0 or 1
inline constexpr uint32_t kCell = 7;        // u8: low 8 bits of the grid cell number
inline constexpr uint32_t kVertexSets = 8;  // two Vtx[4], set n at +8 + 64n
inline constexpr uint32_t kVertexSetSize = 64;
inline constexpr uint32_t kCollectOrderRoom = 402;  // gRduCollectOrder entries
constexpr uint32_t at(uint32_t first, uint32_t index) { return first + index * kSize; }
constexpr uint32_t vertex_set(uint32_t beacon, uint32_t set) { return beacon + kVertexSets + set * kVertexSetSize; }
static_assert(kVertexSets + 2 * kVertexSetSize == kSize, "the two vertex sets end the record");
static_assert(gRduCollectOrder.at(kCollectOrderRoom) == gRduCollectOrderCount.address,
              "the order list's count follows its 402 entries");
}  // namespace RduBeacon

// A beacon of the level data: s16 x, y, z in level units.
namespace RduBeaconEntry {
inline constexpr uint32_t kSize = 6;
}  // namespace RduBeaconEntry

// A pickup of the level data: s16 x, y, z in level units, u16 tag.
namespace PickupEntry {
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kX = 0;
inline constexpr uint32_t kY = 2;
inline constexpr uint32_t kZ = 4;
inline constexpr uint32_t kTag = 6;
}  // namespace PickupEntry

// The eight culling-box corners of pickup i (x, y, z of each Vtx, level units).
namespace PickupCullBox {
inline constexpr uint32_t kSize = 128;
inline constexpr uint32_t kCorners = 8;
constexpr uint32_t at(uint32_t pickup) { return gPickupCullBoxes.address + pickup * kSize; }
}  // namespace PickupCullBox

// What the pickup layout leaves room for: two pickups. A third one's culling
// box would lie on the records and its record on gPickupModel.
inline constexpr uint32_t kPickupRoom = 2;
static_assert(PickupCullBox::at(kPickupRoom) == PickupRecord::kFirst, "the culling boxes end at the records");
static_assert(PickupRecord::at(kPickupRoom) == gPickupModel.address, "the records end at the model pointer");
static_assert(gPickups.address == PickupRecord::kFirst, "one table of pickup records");
static_assert(gPickupAnimCollected.address + AnimChannel::kBlockSize == gPickupAnimIdle.address &&
                  gPickupAnimIdle.address + AnimChannel::kBlockSize == gPickupPartBuffers.address,
              "the two channel tables lie between the model pointer and the part buffers");
inline constexpr uint32_t kPickupPartBufferSize = 0x300;

// One entry of the hit history ring, 12 bytes, 50 entries from gHitHistory.
namespace HitHistoryEntry {
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kCount = 50;
inline constexpr uint32_t kWeakByDamage = 0;  // u16: 0 or 1
inline constexpr uint32_t kWeakByScaled = 2;  // u16
inline constexpr uint32_t kVehicleType = 4;   // u8
inline constexpr uint32_t kFrame = 8;         // s32: gModeFrames when recorded
constexpr uint32_t at(uint32_t index) { return gHitHistory.address + index * kSize; }
static_assert(at(kCount) == gHitHistoryHead.address, "the ring's indices follow its 50 entries");
}  // namespace HitHistoryEntry

// One message trigger of the level data, 8 bytes, from gWord_803BE6FC up to gWord_803BE700.
namespace MessageTrigger {
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kThreshold = 0;  // s16: position threshold, level units
inline constexpr uint32_t kCode = 2;       // u8: message code
inline constexpr uint32_t kMode = 3;       // u8: play mode
inline constexpr uint32_t kPasses = 4;     // u8
inline constexpr uint32_t kSound = 5;      // u8: sound id
inline constexpr uint32_t kFired = 6;      // u8: 1 once fired
}  // namespace MessageTrigger

// The flee item's place, one 8-byte entry of the game's data.
namespace FleeItemSpawn {
inline constexpr uint32_t kFirst = 0x802FC520;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kLevel = 0;  // u8
inline constexpr uint32_t kX = 2;      // s16 x, y, z, level units
inline constexpr uint32_t kY = 4;
inline constexpr uint32_t kZ = 6;
static_assert(kFirst + kSize == gFleeItemQuad.address, "the quad follows the spawn entry");
}  // namespace FleeItemSpawn

// The flee item, 80 bytes; only record 0 of gFleeItems is used.
namespace FleeItemRecord {
inline constexpr uint32_t kSize = 80;
inline constexpr uint32_t kX = 0x00;  // s16 x, y, z, level units
inline constexpr uint32_t kY = 0x02;
inline constexpr uint32_t kZ = 0x04;
inline constexpr uint32_t kQuad = 0x08;    // Vtx[4], translated to x, y, z
inline constexpr uint32_t kActive = 0x48;  // u8
constexpr uint32_t at(uint32_t index) { return gFleeItems.address + index * kSize; }
static_assert(at(4) == gFleeItemCount.address, "the table ends at the item count");
}  // namespace FleeItemRecord

// One row of gRippleSurfaceTable, 52 bytes.
namespace RippleSurfaceRow {
inline constexpr uint32_t kSize = 52;
inline constexpr uint32_t kCount = 3;
inline constexpr uint32_t kLevel = 0x00;  // u8
inline constexpr uint32_t kCellsX = 0x01;  // u8 nx
inline constexpr uint32_t kCellsZ = 0x02;  // u8 nz
inline constexpr uint32_t kX0 = 0x04;      // s16 rectangle x0, z0, x1, z1
inline constexpr uint32_t kZ0 = 0x06;
inline constexpr uint32_t kX1 = 0x08;
inline constexpr uint32_t kZ1 = 0x0A;
inline constexpr uint32_t kBaseHeight = 0x0C;  // s16
inline constexpr uint32_t kAmplitudeX = 0x0E;  // s16
inline constexpr uint32_t kAmplitudeZ = 0x10;  // s16
inline constexpr uint32_t kTimeDivisorX = 0x14;   // f32
inline constexpr uint32_t kTimeDivisorZ = 0x18;   // f32
inline constexpr uint32_t kSpaceDivisorX = 0x1C;  // f32
inline constexpr uint32_t kSpaceDivisorZ = 0x20;  // f32
inline constexpr uint32_t kMode = 0x24;           // u8: 0 three cross-faded textures
inline constexpr uint32_t kTextureId = 0x26;      // s16
inline constexpr uint32_t kRenderMode1 = 0x28;    // u32
inline constexpr uint32_t kRenderMode2 = 0x2C;    // u32
inline constexpr uint32_t kZBuffer = 0x30;        // u8
inline constexpr uint32_t kPass = 0x31;           // u8: 0 or 1
constexpr uint32_t at(uint32_t row) { return gRippleSurfaceTable.address + row * kSize; }
static_assert(at(kCount) == gRippleTextureIds.address, "the texture ids follow the three rows");
}  // namespace RippleSurfaceRow

// One row of gDriftQuadLevels, 34 bytes.
namespace DriftQuadLevel {
inline constexpr uint32_t kSize = 34;
inline constexpr uint32_t kCount = 4;
inline constexpr uint32_t kLevel = 0x00;  // u8
inline constexpr uint32_t kXMin = 0x02;   // s16 rectangle
inline constexpr uint32_t kZMin = 0x04;
inline constexpr uint32_t kXMax = 0x06;
inline constexpr uint32_t kZMax = 0x08;
inline constexpr uint32_t kHeightMin = 0x0A;  // s16
inline constexpr uint32_t kHeightMax = 0x0C;
inline constexpr uint32_t kQuadCount = 0x0E;  // u8, at most 12
inline constexpr uint32_t kSpeedMin = 0x10;   // s16
inline constexpr uint32_t kSpeedMax = 0x12;
inline constexpr uint32_t kTextureId = 0x14;  // s16
inline constexpr uint32_t kTextureWidth = 0x16;   // u8
inline constexpr uint32_t kTextureHeight = 0x17;  // u8
inline constexpr uint32_t kWidthMin = 0x18;  // s16
inline constexpr uint32_t kWidthMax = 0x1A;
inline constexpr uint32_t kDepthMin = 0x1C;
inline constexpr uint32_t kDepthMax = 0x1E;
inline constexpr uint32_t kAlpha = 0x20;  // u8
constexpr uint32_t at(uint32_t row) { return gDriftQuadLevels.address + row * kSize; }
}  // namespace DriftQuadLevel

// One drifting quad, 12 bytes, 12 slots from gDriftQuads.
namespace DriftQuad {
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kRoom = 12;
inline constexpr uint32_t kSpeed = 0x0;  // s16
inline constexpr uint32_t kX = 0x2;      // s16 centre x, z
inline constexpr uint32_t kZ = 0x4;
inline constexpr uint32_t kHalfWidth = 0x6;  // s16
inline constexpr uint32_t kHalfDepth = 0x8;  // s16
inline constexpr uint32_t kHeading = 0xA;    // s16, 12-bit angle
inline constexpr uint32_t kVertexBankSize = 768;  // Vtx[4] per quad, per draw buffer
constexpr uint32_t at(uint32_t index) { return gDriftQuads.address + index * kSize; }
static_assert(at(kRoom) == gDriftQuadVertices.address, "the vertex banks follow the slots");
}  // namespace DriftQuad

// A closed spline path of the game's data, 132 bytes, from gMotionPaths.
namespace MotionPath {
inline constexpr uint32_t kSize = 132;
inline constexpr uint32_t kPoints = 0x00;  // MotionPathPoint[10]
inline constexpr uint32_t kPointRoom = 10;
inline constexpr uint32_t kPointCount = 0x78;  // s32
inline constexpr uint32_t kTension = 0x7C;     // f32
inline constexpr uint32_t kSpeed = 0x80;       // u8
inline constexpr uint32_t kWater = 0x81;       // u8
constexpr uint32_t at(uint32_t path) { return gMotionPaths.address + path * kSize; }
}  // namespace MotionPath

// One point of a MotionPath, 12 bytes.
namespace MotionPathPoint {
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kX = 0;  // s16 x, y, z, level units from the home position
inline constexpr uint32_t kY = 2;
inline constexpr uint32_t kZ = 4;
inline constexpr uint32_t kAngleX = 6;  // s16 degrees
inline constexpr uint32_t kAngleY = 8;
inline constexpr uint32_t kAngleZ = 10;
static_assert(MotionPath::kPoints + MotionPath::kPointRoom * kSize == MotionPath::kPointCount);
}  // namespace MotionPathPoint

// A waypoint of the roamers, 8 bytes, 102 in gRoamWaypoints.
namespace RoamWaypoint {
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kCount = 102;
inline constexpr uint32_t kLevel = 0;  // u8
inline constexpr uint32_t kX = 2;      // s16 x, z, level units
inline constexpr uint32_t kZ = 4;
inline constexpr uint32_t kExits = 6;  // u8: 1 +z, 2 -z, 4 +x, 8 -x
constexpr uint32_t at(uint32_t index) { return gRoamWaypoints.address + index * kSize; }
}  // namespace RoamWaypoint

// One explosive box, 72 bytes, 20 from gExplosiveBoxes.
namespace ExplosiveBoxRecord {
inline constexpr uint32_t kSize = 72;
inline constexpr uint32_t kRoom = 20;
inline constexpr uint32_t kX = 0x00;  // s32 x, y, z, world units
inline constexpr uint32_t kY = 0x04;
inline constexpr uint32_t kZ = 0x08;
inline constexpr uint32_t kHeading = 0x0C;      // s16
inline constexpr uint32_t kKind = 0x0E;         // u8
inline constexpr uint32_t kFuse = 0x10;         // s16 frames left
inline constexpr uint32_t kFuseLength = 0x12;   // s16
inline constexpr uint32_t kArmed = 0x14;        // s32: gModeFrames when armed, 0 not armed
inline constexpr uint32_t kActive = 0x18;       // u8
inline constexpr uint32_t kBurstCountdown = 0x19;  // u8
inline constexpr uint32_t kBurstRadius = 0x1A;  // s16, units of 32
inline constexpr uint32_t kBurstDamage = 0x1C;  // s16
inline constexpr uint32_t kPushSpeed = 0x1E;    // s16
inline constexpr uint32_t kFlash = 0x20;        // s16 0..255
inline constexpr uint32_t kFlashFalling = 0x22; // u8
inline constexpr uint32_t kFloorOwner = 0x23;   // u8
inline constexpr uint32_t kRiding = 0x24;       // u8
inline constexpr uint32_t kSurfaceA = 0x26;     // s16
inline constexpr uint32_t kSurfaceB = 0x28;     // s16
inline constexpr uint32_t kDrawYaw = 0x2A;      // s16
inline constexpr uint32_t kSideTexture0 = 0x2C;  // u32 addresses
inline constexpr uint32_t kSideTexture1 = 0x30;
inline constexpr uint32_t kTopTexture0 = 0x34;
inline constexpr uint32_t kTopTexture1 = 0x38;
inline constexpr uint32_t kVertices = 0x3C;      // u32: 128-byte vertex block
inline constexpr uint32_t kArmedSound = 0x40;    // u32 handle word
inline constexpr uint32_t kSlideSound = 0x44;    // u32 handle word
constexpr uint32_t at(uint32_t index) { return gExplosiveBoxes.address + index * kSize; }
static_assert(at(kRoom) == gExplosiveBoxCount.address, "the count follows the 20 boxes");
static_assert(kSlideSound + 4 == kSize);
}  // namespace ExplosiveBoxRecord

// An explosive box of the level data, 12 bytes.
namespace ExplosiveBoxLevelEntry {
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kX = 0;  // s16 x, y, z, units of 32
inline constexpr uint32_t kY = 2;
inline constexpr uint32_t kZ = 4;
inline constexpr uint32_t kKind = 6;         // u8
inline constexpr uint32_t kFuseSeconds = 7;  // u8
inline constexpr uint32_t kBurstRadius = 8;  // s16
inline constexpr uint32_t kBurstDamage = 10; // s16
}  // namespace ExplosiveBoxLevelEntry

// An explosive box kind of the game's data, 24 bytes.
namespace ExplosiveBoxKind {
inline constexpr uint32_t kSize = 24;
inline constexpr uint32_t kXB = 0;  // s16 extents
inline constexpr uint32_t kXA = 2;
inline constexpr uint32_t kYA = 4;
inline constexpr uint32_t kYB = 6;
inline constexpr uint32_t kZA = 8;
inline constexpr uint32_t kZB = 10;
inline constexpr uint32_t kTextureIds = 12;  // s16 x 4: side 0, side 1, top 0, top 1
inline constexpr uint32_t kHitRadius = 20;   // s16, world units
inline constexpr uint32_t kPushedHitRadius = 22;
constexpr uint32_t at(uint32_t kind) { return gExplosiveBoxKinds.address + kind * kSize; }
}  // namespace ExplosiveBoxKind

// A refill box, 24 bytes, 15 from gRefillBoxes; the level load of the
// vehicle code fills them.
namespace RefillBoxRecord {
inline constexpr uint32_t kSize = 24;
inline constexpr uint32_t kRoom = 15;
inline constexpr uint32_t kX = 0x00;  // s16 x, y, z, units of 32
inline constexpr uint32_t kY = 0x02;
inline constexpr uint32_t kZ = 0x04;
inline constexpr uint32_t kKind = 0x06;       // u8
inline constexpr uint32_t kCollected = 0x07;  // u8
inline constexpr uint32_t kFade = 0x08;       // s16, 255 down to 0
inline constexpr uint32_t kSideTexture = 0x0C;  // u32
inline constexpr uint32_t kTopTexture = 0x10;   // u32
inline constexpr uint32_t kVertices = 0x14;     // u32: 128-byte vertex block
constexpr uint32_t at(uint32_t index) { return gRefillBoxes.address + index * kSize; }
static_assert(at(kRoom) == gRefillBoxCount.address, "the count follows the 15 boxes");
}  // namespace RefillBoxRecord

// A refill box kind of the game's data, 22 bytes.
namespace RefillBoxKind {
inline constexpr uint32_t kSize = 22;
inline constexpr uint32_t kExtents = 0;      // s16 x 6: x B, x A, y A, y B, z A, z B
inline constexpr uint32_t kTextureIds = 12;  // s16 x 2: side, top
inline constexpr uint32_t kObstacleRadius = 16;  // s16, world units
inline constexpr uint32_t kPickupDistance = 18;  // s16, units of 32
inline constexpr uint32_t kVehicleType = 20;     // u8
constexpr uint32_t at(uint32_t kind) { return gRefillBoxKinds.address + kind * kSize; }
}  // namespace RefillBoxKind

// A push block, 56 bytes, 8 from gPushBlocks.
namespace PushBlock {
inline constexpr uint32_t kSize = 56;
inline constexpr uint32_t kRoom = 8;
inline constexpr uint32_t kX = 0x00;  // s32 x, y, z, world units
inline constexpr uint32_t kY = 0x04;
inline constexpr uint32_t kZ = 0x08;
inline constexpr uint32_t kSpeed = 0x0C;    // s16
inline constexpr uint32_t kHeading = 0x0E;  // s16
inline constexpr uint32_t kKind = 0x10;     // u8
inline constexpr uint32_t kSettled = 0x11;  // u8
inline constexpr uint32_t kCaptured = 0x12; // u8
inline constexpr uint32_t kTarget = 0x13;   // u8
inline constexpr uint32_t kDropVelocity = 0x14;  // s32
inline constexpr uint32_t kDropFrame = 0x18;     // s32
inline constexpr uint32_t kDropBase = 0x1C;      // s32
inline constexpr uint32_t kReserved = 0x20;      // u8
inline constexpr uint32_t kApproach = 0x24;      // s32
inline constexpr uint32_t kSurfaceOwner = 0x28;  // u8
inline constexpr uint32_t kRiding = 0x29;        // u8
inline constexpr uint32_t kSurfaceA = 0x2A;      // s16
inline constexpr uint32_t kSurfaceB = 0x2C;      // s16
inline constexpr uint32_t kTexture = 0x30;       // u32
inline constexpr uint32_t kSlideSound = 0x34;    // u32 handle word
constexpr uint32_t at(uint32_t index) { return gPushBlocks.address + index * kSize; }
static_assert(at(kRoom) == gPushBlockCount.address, "the blocks end at their count");
}  // namespace PushBlock

// A push block target, 28 bytes, 8 from gPushBlockTargets.
namespace PushBlockTarget {
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kRoom = 8;
inline constexpr uint32_t kX = 0x00;  // s32 centre x, rim y, z
inline constexpr uint32_t kY = 0x04;
inline constexpr uint32_t kZ = 0x08;
inline constexpr uint32_t kBottom = 0x0C;     // s32
inline constexpr uint32_t kKind = 0x10;       // u8
inline constexpr uint32_t kOccupied = 0x11;   // u8
inline constexpr uint32_t kFirstStructure = 0x14;  // u32
inline constexpr uint32_t kStructureEnd = 0x18;    // u32
constexpr uint32_t at(uint32_t index) { return gPushBlockTargets.address + index * kSize; }
static_assert(at(kRoom) == gPushBlockTargetCount.address, "the targets end at their count");
}  // namespace PushBlockTarget

// A push block target's marker: the vehicle code's ObjectiveRecord.
namespace PushBlockMarker = ObjectiveRecord;
static_assert(PushBlockMarker::kDone == 0x26 && PushBlockMarker::kData == 0x0C && PushBlockMarker::kTarget == 0x27,
              "filled byte, target byte and marker quad");
static_assert(PushBlockMarker::kFirst == gPushBlockMarkers.address &&
                  PushBlockMarker::kCountByte == gPushBlockMarkerCount.address,
              "one table of markers, its count byte behind the eighth");

// A push block kind of the game's data, 656 bytes.
namespace PushBlockKind {
inline constexpr uint32_t kSize = 656;
inline constexpr uint32_t kModel = 0x000;         // display list
inline constexpr uint32_t kTextureId = 0x280;     // s16
inline constexpr uint32_t kTextureWidth = 0x282;  // u8
inline constexpr uint32_t kTextureHeight = 0x283; // u8
inline constexpr uint32_t kRadius = 0x284;        // s16, world units
inline constexpr uint32_t kCaptureDistance = 0x286;  // s16, level units
inline constexpr uint32_t kHoleDepth = 0x288;     // s32, world units
constexpr uint32_t at(uint32_t kind) { return gPushBlockKinds.address + kind * kSize; }
}  // namespace PushBlockKind

// A projectile of vehicle type 10, 44 bytes, 4 from gProjectiles.
namespace Projectile {
inline constexpr uint32_t kSize = 44;
inline constexpr uint32_t kRoom = 4;
inline constexpr uint32_t kX = 0x00;  // s32 x, y, z, world units
inline constexpr uint32_t kY = 0x04;
inline constexpr uint32_t kZ = 0x08;
inline constexpr uint32_t kPrevY = 0x0C;     // s32
inline constexpr uint32_t kVx = 0x10;        // s16
inline constexpr uint32_t kVz = 0x12;        // s16
inline constexpr uint32_t kHeading = 0x14;   // s16
inline constexpr uint32_t kPitch = 0x16;     // s16
inline constexpr uint32_t kKind = 0x18;      // u8
inline constexpr uint32_t kStrength = 0x1A;  // s16
inline constexpr uint32_t kLaunchHeight = 0x1C;  // s32
inline constexpr uint32_t kVy = 0x20;        // s32
inline constexpr uint32_t kFrames = 0x24;    // s32
inline constexpr uint32_t kInUse = 0x28;     // u8
inline constexpr uint32_t kFlicker = 0x29;   // u8
constexpr uint32_t at(uint32_t index) { return gProjectiles.address + index * kSize; }
static_assert(at(kRoom) == gObjectSplineBasis.address, "the spline state follows the four projectiles");
}  // namespace Projectile

// A projectile kind of the game's data, 1464 bytes.
namespace ProjectileKind {
inline constexpr uint32_t kSize = 1464;
inline constexpr uint32_t kModel = 0x000;         // display list
inline constexpr uint32_t kRadius = 0x5A0;        // s16
inline constexpr uint32_t kImpactArgument = 0x5A4;  // s32
inline constexpr uint32_t kImpactEffect = 0x5A8;    // u8
inline constexpr uint32_t kTrail = 0x5A9;           // u8
inline constexpr uint32_t kTrailArgument = 0x5AC;   // s32
inline constexpr uint32_t kTrailEffect = 0x5B0;     // u8
constexpr uint32_t at(uint32_t kind) { return gProjectileKinds.address + kind * kSize; }
}  // namespace ProjectileKind

// A particle burst kind of the game's data.
namespace BurstKind {
inline constexpr uint32_t kAppear = 0x00;  // u32 BurstAnim addresses
inline constexpr uint32_t kLoop = 0x04;
inline constexpr uint32_t kVanish = 0x08;
inline constexpr uint32_t kHalfSize = 0x0C;     // s32
inline constexpr uint32_t kSpeed = 0x10;        // s16
inline constexpr uint32_t kSpeedSpread = 0x12;  // s16
inline constexpr uint32_t kLifetime = 0x14;     // u8
inline constexpr uint32_t kLifetimeSpread = 0x15;
inline constexpr uint32_t kTextureWidth = 0x16;
inline constexpr uint32_t kTextureHeight = 0x17;
inline constexpr uint32_t kGravity = 0x18;      // s8
inline constexpr uint32_t kPerFrame = 0x19;     // u8
inline constexpr uint32_t kFrames = 0x1A;       // u8
inline constexpr uint32_t kTilt = 0x1B;         // u8 degrees
inline constexpr uint32_t kBounceDivisor = 0x1C;
inline constexpr uint32_t kColor = 0x1D;        // u8 r, g, b, a
inline constexpr uint32_t kFormat = 0x21;       // u8
inline constexpr uint32_t kTexelSize = 0x22;    // u8
inline constexpr uint32_t kKindCount = 5;
}  // namespace BurstKind

// A texture animation of a burst kind: s16 frame count n, then n s16 asset numbers.
namespace BurstAnim {
inline constexpr uint32_t kCount = 0;
inline constexpr uint32_t kFrames = 2;
}  // namespace BurstAnim

// One particle, 32 bytes, 50 from gBurstParticles.
namespace BurstParticle {
inline constexpr uint32_t kSize = 32;
inline constexpr uint32_t kRoom = 50;
inline constexpr uint32_t kActive = 0x00;  // u8
inline constexpr uint32_t kX = 0x04;       // s32 x, y, z, world units
inline constexpr uint32_t kY = 0x08;
inline constexpr uint32_t kZ = 0x0C;
inline constexpr uint32_t kSpeedX = 0x10;  // s16
inline constexpr uint32_t kSpeedY = 0x12;
inline constexpr uint32_t kSpeedZ = 0x14;
inline constexpr uint32_t kPhase = 0x16;     // u8: 0 appear, 1 loop, 3 vanish
inline constexpr uint32_t kLifetime = 0x17;  // u8
inline constexpr uint32_t kAnimFrame = 0x18; // s16
inline constexpr uint32_t kFlight = 0x1A;    // s16
inline constexpr uint32_t kAge = 0x1C;       // s16
inline constexpr uint32_t kMatrixBankSize = 50 * 64;
constexpr uint32_t at(uint32_t index) { return gBurstParticles.address + index * kSize; }
static_assert(at(kRoom) == gBurstMatrices.address, "the matrix banks follow the particles");
static_assert(gBurstMatrices.address + 2 * kMatrixBankSize == gBurstOriginX.address);
}  // namespace BurstParticle

// One ghost sample, 20 bytes; 3276 fit in each 64 KiB buffer.
namespace GhostSample {
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kX = 0x00;  // s32 x, y, z
inline constexpr uint32_t kY = 0x04;
inline constexpr uint32_t kZ = 0x08;
inline constexpr uint32_t kAngles = 0x0C;  // s16 x 3
inline constexpr uint32_t kTime = 0x12;    // s16: vertical blanks since the start
inline constexpr uint32_t kReplayBuffer = 0x80055400;
inline constexpr uint32_t kRecordBuffer = 0x80065400;
inline constexpr uint32_t kBufferSize = 0x10000;
inline constexpr uint32_t kRoom = 3276;
static_assert(kReplayBuffer + kBufferSize == kRecordBuffer && kRoom * kSize <= kBufferSize);
}  // namespace GhostSample

// The particle bursts' phases and the room of their texture cache: twelve
// asset ids, and textures of gBurstTexSize bytes each in a block of 0x1400.
namespace BurstPhase {
inline constexpr uint8_t kAppear = 0;
inline constexpr uint8_t kLoop = 1;
inline constexpr uint8_t kVanish = 3;
}  // namespace BurstPhase
namespace BurstTextureCache {
inline constexpr uint32_t kRoomIds = 12;
inline constexpr uint32_t kRoomBytes = 0x1400;
static_assert(gBurstTexIds.at(kRoomIds) == gBurstTexCount.address, "the count follows the twelve ids");
}  // namespace BurstTextureCache
