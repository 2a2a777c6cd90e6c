// The layouts of the game's guest records, each once: one namespace per
// record with its size, its field offsets and the guest address of instance
// i. Records are read and written field by field through guest memory
// (qv::read_u32(rdram, FrameRecord::at(1) + FrameRecord::kMainDisplayList)).
// What the game relies on about their room is checked at compile time.
#pragma once

#include <cstdint>

#include "core/guest/guest_memory.h"
#include "core/guest/os_records.h"
#include "core/guest/save_markers.h"
#include "translated/game/game_globals.h"

// One save slot's 256-byte record; four slots, the current one is gSaveSlot.
namespace SaveSlotRecord {
inline constexpr uint32_t kFirst = 0x80364AF0;
inline constexpr uint32_t kSize = 256;
inline constexpr uint32_t kCount = 4;
inline constexpr uint32_t kName = 0x00;             // char[8]
inline constexpr uint32_t kLastLevel = 0x08;        // byte: level in which the slot was last saved
inline constexpr uint32_t kProgressPoints = 0x0A;   // u16
inline constexpr uint32_t kRank = 0x0C;             // byte
inline constexpr uint32_t kVehiclesBoarded = 0x10;  // u32: bit (type & 31) per vehicle type boarded
inline constexpr uint32_t kNewSlotVehicles = 0x1063E;  // its value in a slot just created
inline constexpr uint32_t kMoneyTarget = 0x14;      // u32: gMoneyTally after a level of kind 1
inline constexpr uint32_t kLevelGrade = 0x18;       // byte per level: 1..5 completed, 6 and above none
inline constexpr uint32_t kLevel50Grade = kLevelGrade + 50;  // the grade the game core tests by itself
inline constexpr uint32_t kPickups = 0x54;          // byte per level: bit n - 1 for pickup n
inline constexpr uint32_t kMessageCounts = 0x88;    // byte per one-time message id
inline constexpr uint32_t kOverlayFlags = 0x90;     // byte
inline constexpr uint32_t kStoryStep = 0x91;        // byte, 0..13
inline constexpr uint32_t kRecordVehicle = 0x92;    // byte per level
inline constexpr uint32_t kSequenceBits = 0xEE;     // byte
inline constexpr uint32_t kControlModes = 0xF0;     // u32: bit (type & 31) per vehicle type
inline constexpr uint32_t kChecksum = 0xFC;         // u32
constexpr uint32_t at(uint32_t slot) { return kFirst + slot * kSize; }

// The slot has played the level through: its grade is 1 to 5.
inline bool level_recorded(const uint8_t* rdram, uint32_t slot, int32_t level) {
    uint8_t grade = qv::read_u8(rdram, at(slot) + kLevelGrade + static_cast<uint32_t>(level));
    return grade >= 1 && grade <= 5;
}
// The same for the current slot and level.
inline bool current_level_recorded(const uint8_t* rdram) {
    return level_recorded(rdram, gSaveSlot.get(rdram), gCurrentLevel.get(rdram));
}
// The record of the current slot.
inline uint32_t current(const uint8_t* rdram) { return at(gSaveSlot.get(rdram)); }
// Whether the vehicle type (0 on foot) uses control mode 1 in the current slot.
inline bool uses_control_mode_1(const uint8_t* rdram, uint32_t type) {
    return (qv::read_u32(rdram, current(rdram) + kControlModes) >> (type & 31) & 1) != 0;
}
static_assert(at(kCount) == 0x80364EF0, "the slots' record times follow the four slot records");
static_assert(kLevel50Grade == 0x4A && kMessageCounts + 70 == 0xCE && kMessageCounts + 87 == 0xDF,
              "fields that other code reaches by offset");
static_assert(kChecksum + 4 == kSize, "the checksum ends the record");
}  // namespace SaveSlotRecord

// A level's 68-byte mission record in a table of the game's data (which the
// front end rewrites in part), indexed by level number. Course and area
// corners, the floor and the camera values are in units of 32 world units.
namespace LevelMission {
inline constexpr uint32_t kFirst = 0x802E8F94;
inline constexpr uint32_t kSize = 68;
inline constexpr uint32_t kCount = 60;
inline constexpr uint32_t kKind = 0x00;            // byte: the objective kind, one bit set (gLevelKind)
inline constexpr uint8_t kCourseKind = 0x01;       // the kind of a lap course
inline constexpr uint32_t kStoryStep = 0x01;       // byte: the story step the level needs
inline constexpr uint32_t kCourseX0 = 0x02;        // u16: lap course rectangle, first corner
inline constexpr uint32_t kCourseZ0 = 0x04;        // u16
inline constexpr uint32_t kCourseX1 = 0x06;        // u16: second corner
inline constexpr uint32_t kCourseZ1 = 0x08;        // u16
inline constexpr uint32_t kStartMinX = 0x0A;       // u16: the lap start area
inline constexpr uint32_t kStartMinZ = 0x0C;       // u16
inline constexpr uint32_t kStartMaxX = 0x0E;       // u16
inline constexpr uint32_t kStartMaxZ = 0x10;       // u16
inline constexpr uint32_t kQuadrants = 0x12;       // byte[4]: the course quadrants in driving order
inline constexpr uint32_t kTarget = 0x18;          // u32: laps, buildings, money or RDUs to reach
inline constexpr uint32_t kViewValueA = 0x1C;      // s16, copied x 32 for a vehicle module
inline constexpr uint32_t kViewValueB = 0x1E;      // s16
inline constexpr uint32_t kFloor = 0x24;           // s16: the player fails below it
inline constexpr uint32_t kObjectPosition = 0x26;  // s16[3]: a level object module's position
inline constexpr uint32_t kVehicleMask = 0x2C;     // u32: bit t allows vehicle type t
inline constexpr uint32_t kRankScores = 0x30;      // u16[4]: scores of ranks 4, 3, 2 and 1
inline constexpr uint32_t kTimeLimit = 0x36;       // u16, tenths of a second: also the rank-1 score
inline constexpr uint32_t kReferenceTime = kTimeLimit;  // the name the game loop's result step reads it by
inline constexpr uint32_t kCameraCollide = 0x38;      // byte -> gCameraCollideEnabled
inline constexpr uint32_t kCameraHeightMax = 0x3C;    // u32, x 32
inline constexpr uint32_t kCameraHeightStep = 0x40;   // u16
inline constexpr uint32_t kCameraProbeHeight = 0x42;  // u16, x 32
constexpr uint32_t at(int32_t level) { return kFirst + static_cast<uint32_t>(level) * kSize; }
// The three levels that never hold a time or a course record, and are never regraded.
constexpr bool untimed(uint32_t level) { return level == 38 || level == 47 || level == 49; }
static_assert(kRankScores + 3 * 2 == kTimeLimit, "the rank-1 score is the time limit");
static_assert(kCameraProbeHeight + 2 == kSize, "the probe height ends the record");
}  // namespace LevelMission
// The names the front end and the game core know the same record and table by.
namespace LevelInfoRecord = LevelMission;
inline constexpr uint32_t gLevelTable = LevelMission::kFirst;
inline constexpr uint32_t gLevelInfoTable = LevelMission::kFirst;

// One frame's matrices, vertices and display lists; two of them, the one
// being built is gFrameIndex. Display-list segment 2 maps the current one.
namespace FrameRecord {
inline constexpr uint32_t kFirst = 0x803156F8;  // gFrameRecords
inline constexpr uint32_t kSize = 0x21498;
inline constexpr uint32_t kCount = 2;
// 64-byte fixed-point matrices.
inline constexpr uint32_t kProjection = 0x0080;     // perspective projection
inline constexpr uint32_t kScreenOrtho = 0x00C0;    // orthographic, 320 x 240
inline constexpr uint32_t kLargeOrtho = 0x0100;     // orthographic, 1280 x 960
inline constexpr uint32_t kReflectView = 0x0140;    // view with the reflection look-at
inline constexpr uint32_t kLookAtView = 0x0180;     // plain look-at view
inline constexpr uint32_t kIdentity = 0x01C0;       // identity model-view
inline constexpr uint32_t kSpecialShadowTranslation = 0x0240;  // world frames; kMessageModelProjection in the front end
inline constexpr uint32_t kSpecialShadowRotation = 0x0280;
inline constexpr uint32_t kShadowMatrices = 0x02C0;  // one per object-type record, 64 bytes apart
inline constexpr uint32_t kShadowMatrixRoom = 12;     // the object-type table's room
inline constexpr uint32_t kPickupMatrices = 0x11C0;  // matrix area of the pickups' draw
inline constexpr uint32_t kFailSpinPlayer = 0x1500;
inline constexpr uint32_t kFailSpinVehicle = 0x1540;
inline constexpr uint32_t kShadowVertices = 0x15C0;  // 16-byte vertices, four per shadow quad
inline constexpr uint32_t kShadowVertexRoom = 48;
inline constexpr uint32_t kSpecialShadowVertices = 0x18C0;
inline constexpr uint32_t kLookAt = 0x3C00;  // look-at record: X at +0, Y at +0x10
// The frame's display list, from kMainDisplayList up to kMainDisplayListEnd.
inline constexpr uint32_t kMainDisplayList = 0x48B0;
inline constexpr uint32_t kMainDisplayListEnd = 0xA3A0;
inline constexpr uint32_t kMainDisplayListRoom = 2910;  // commands
inline constexpr uint32_t kPickupLists = 0xA3A0;        // sub-list area of the pickups' draw
inline constexpr uint32_t kAlwaysDrawnList = 0xA4E0;    // the level's always-drawn sub-lists, per frame
// The world draws' rooms (offset, then room in records or bytes): the
// buildings pass, the tracker overlay, the ground tracks and shadow squares.
// Every room a world frame writes has bytes of its own; a pool stops where the
// next room begins.
inline constexpr uint32_t kEffectMatrices = 0x0000;  // two 64-byte matrices of the building effect records
inline constexpr uint32_t kEffectMatrixRoom = 2;
inline constexpr uint32_t kTrackerMatrix = 0x0200;   // the tracker marker's model-view
inline constexpr uint32_t kMovingBuildingMatrices = 0x0E00;  // 64-byte matrices of moving buildings
inline constexpr uint32_t kMovingBuildingMatrixRoom = 15;    // up to the pickups' matrices
inline constexpr uint32_t kTrackerVertices = 0x1900;  // 16-byte vertices, four per tracker sprite
inline constexpr uint32_t kTrackerVertexRoom = 80;    // up to the sprite vertices: one sprite per tracker slot
inline constexpr uint32_t kTrackVertices = 0x2000;    // ground-track vertices
inline constexpr uint32_t kTrackVertexRoom = 400;
inline constexpr uint32_t kShadowSquareVertices = 0x3900;  // four per ground shadow square
inline constexpr uint32_t kShadowSquareRoom = 12;          // squares
inline constexpr uint32_t kTrackSubLists = 0x3C30;         // ground-track sub-lists, up to kMainDisplayList
inline constexpr uint32_t kBuildingMainListA = 0xA580;     // called by the frame list
inline constexpr uint32_t kBuildingMainListB = 0xA918;
inline constexpr uint32_t kBuildingMainListBytes = 920;
inline constexpr uint32_t kBuildingSubListA = 0xACB0;      // reached only through the main lists
inline constexpr uint32_t kBuildingSubListABytes = 68000;
inline constexpr uint32_t kBuildingSubListB = 0x1B650;
inline constexpr uint32_t kBuildingSubListBBytes = 24000;
inline constexpr uint32_t kEffectListA = 0x21410;          // the building effect records' lists
inline constexpr uint32_t kEffectListABytes = 104;
inline constexpr uint32_t kEffectListB = 0x21478;
inline constexpr uint32_t kEffectListBBytes = 32;
// The level object modules' areas (offset, then room in records): the radar
// sweep matrix, the explosive boxes', push blocks' and projectiles' matrices,
// the pickups' matrices and sub-lists (56 bytes each), the ghost's and the
// target pointer's matrices, and the sprite vertex area of the arrows.
// The radar sweep and the slot ticker panel's translation share their bytes:
// the ticker draws only in front-end frames, the radar only in world frames.
inline constexpr uint32_t kRadarSweepMatrix = 0x05C0;
inline constexpr uint32_t kTickerTranslation = 0x05C0;
inline constexpr uint32_t kExplosiveBoxMatrices = 0x0600;
inline constexpr uint32_t kExplosiveBoxMatrixRoom = 20;
inline constexpr uint32_t kPushBlockMatrices = 0x0B00;
inline constexpr uint32_t kPushBlockMatrixRoom = 8;
inline constexpr uint32_t kProjectileMatrices = 0x0D00;
inline constexpr uint32_t kProjectileMatrixRoom = 4;
inline constexpr uint32_t kPickupMatrixRoom = 2;
inline constexpr uint32_t kGhostMatrix = 0x14C0;
inline constexpr uint32_t kTargetPointerMatrix = 0x1580;
// The sprite vertices: the windows' arrows take vertex slots 0..15, the
// target marker 16..31; the front end's quads use them too.
inline constexpr uint32_t kSpriteVertices = 0x1E00;
inline constexpr uint32_t kSpriteVertexRoom = 32;
inline constexpr uint32_t kPickupListSize = 56;
inline constexpr uint32_t kPickupListRoom = 2;
// The windows' matrices (64 bytes each), written in play and in the front
// end; the front end's 3D screens (the intro's pack, the award, the vehicle
// selection) keep their perspective, model translation, tilt and scale there.
inline constexpr uint32_t kWindowProjection = 0x1240;
inline constexpr uint32_t kWindowOptionScale = 0x1280;
inline constexpr uint32_t kWindowTurn = 0x12C0;
inline constexpr uint32_t kWindowFrameScale = 0x1300;
// The front end's message model's projection: the same bytes as
// kSpecialShadowTranslation, which only world frames write.
inline constexpr uint32_t kMessageModelProjection = 0x0240;
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
static_assert(at(1) == 0x80336B90, "the second record");
static_assert(at(kCount) <= 0x80358030, "the display-list dispatcher's tables follow the frame records");
static_assert(kMainDisplayList + 8 * kMainDisplayListRoom <= kMainDisplayListEnd, "the frame's list room");
static_assert(kShadowVertices + 16 * kShadowVertexRoom == kSpecialShadowVertices, "shadow vertices end there");
static_assert(kShadowMatrices + 64 * kShadowMatrixRoom == kRadarSweepMatrix, "shadow matrices end at the radar's");
static_assert(kMovingBuildingMatrices + 64 * kMovingBuildingMatrixRoom == kPickupMatrices,
              "the moving pool ends at the pickups' matrices");
static_assert(kSpecialShadowVertices + 64 == kTrackerVertices &&
                  kTrackerVertices + 16 * kTrackerVertexRoom == kSpriteVertices,
              "the tracker's vertices lie between the shadows' and the sprites'");
static_assert(kPickupMatrices + 64 * kPickupMatrixRoom == kWindowProjection && kWindowFrameScale + 64 <= kGhostMatrix,
              "the windows' matrices lie between the pickups' and the ghost's");
static_assert(kShadowSquareVertices + 64 * kShadowSquareRoom <= kLookAt, "the shadow squares end below the look-at");
static_assert(kEffectListB + kEffectListBBytes == kSize, "the effect lists end the block");
static_assert(kRadarSweepMatrix + 64 == kExplosiveBoxMatrices &&
                  kExplosiveBoxMatrices + 64 * kExplosiveBoxMatrixRoom == kPushBlockMatrices &&
                  kPushBlockMatrices + 64 * kPushBlockMatrixRoom == kProjectileMatrices &&
                  kProjectileMatrices + 64 * kProjectileMatrixRoom == kMovingBuildingMatrices,
              "the radar, box, block and projectile matrices follow each other up to the moving buildings'");
static_assert(kPickupMatrices + 64 * kPickupMatrixRoom <= kGhostMatrix && kGhostMatrix + 64 <= kFailSpinPlayer &&
                  kFailSpinVehicle + 64 <= kTargetPointerMatrix && kTargetPointerMatrix + 64 <= kShadowVertices,
              "the pickups', ghost's and target pointer's matrices sit between the fail-spin matrices");
static_assert(kSpecialShadowVertices < kSpriteVertices && kSpriteVertices + 16 * kSpriteVertexRoom == kTrackVertices,
              "the sprite vertex area ends at the ground-track vertices");
static_assert(kPickupLists + kPickupListSize * kPickupListRoom <= kAlwaysDrawnList, "the pickups' sub-lists");
}  // namespace FrameRecord

// One vehicle of the level, 116 bytes; the list runs from kFirst up to gVehicleRecordsEnd.
namespace VehicleRecord {
inline constexpr uint32_t kFirst = 0x80364460;  // gVehicleRecords
inline constexpr uint32_t kSize = 116;
inline constexpr uint32_t kRoom = 12;
inline constexpr uint32_t kModelSegment = 0x00;  // base of segment 6 for the model
inline constexpr uint32_t kBufferOdd = 0x04;     // display-list buffer of odd frame indices
inline constexpr uint32_t kBufferEven = 0x08;    // of even ones
inline constexpr uint32_t kModelTables = 0x0C;   // 9 u32: model block + offset(0x24) .. offset(0x44)
inline constexpr uint32_t kCopyTables = 0x30;    // 9 u32: the same in the record's own copy
inline constexpr uint32_t kTableCount = 9;
inline constexpr uint32_t kWord54 = 0x54;
inline constexpr uint32_t kWord58 = 0x58;  // render-mode state
inline constexpr uint32_t kType = 0x5C;  // s32 vehicle type
inline constexpr uint32_t kWord60 = 0x60;
inline constexpr uint32_t kX = 0x64;
inline constexpr uint32_t kY = 0x68;
inline constexpr uint32_t kZ = 0x6C;
inline constexpr uint32_t kActive = 0x70;
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
static_assert(at(kRoom) == gVehicleRecordsEnd.address, "the end word directly follows the twelfth record");
// Where walks over the list stop: gVehicleRecordsEnd, but never past the list's room.
inline uint32_t list_end(const uint8_t* rdram) {
    const uint32_t end = gVehicleRecordsEnd.get(rdram);
    return end < at(kRoom) ? end : at(kRoom);
}
}  // namespace VehicleRecord

// One vehicle type of the level, 0x1040 bytes; the table starts at the
// address in gWord_803643C8 and ends at the write pointer gWord_803643CC.
namespace ObjectTypeRecord {
inline constexpr uint32_t kRoomFirst = 0x803580C0;  // where every mode switch puts the table
inline constexpr uint32_t kSize = 0x1040;
inline constexpr uint32_t kRoom = 12;
inline constexpr uint32_t kPicture = 0x0000;    // 64 x 64 8-bit pixels
inline constexpr uint32_t kSizeValue = 0x1000;  // f32
inline constexpr uint32_t kX = 0x1004;
inline constexpr uint32_t kPlacementHeight = 0x1008;
inline constexpr uint32_t kZ = 0x100C;
inline constexpr uint32_t kObjectHeight = 0x1010;
inline constexpr uint32_t kGroundHeight = 0x1014;
inline constexpr uint32_t kFirstParameter = 0x1018;   // s16
inline constexpr uint32_t kSecondParameter = 0x101A;  // s16
inline constexpr uint32_t kAngle1 = 0x101C;           // s16
inline constexpr uint32_t kAngle2 = 0x101E;
inline constexpr uint32_t kAngle3 = 0x1020;
inline constexpr uint32_t kType = 0x1022;           // byte: the vehicle type
inline constexpr uint32_t kPlacementKind = 0x1023;  // byte
constexpr uint32_t at(uint32_t table, uint32_t index) { return table + index * kSize; }
static_assert(at(kRoomFirst, kRoom) == 0x803643C0, "room for exactly twelve records below the table words");
}  // namespace ObjectTypeRecord

// One window of the window system, 28 bytes per window number (game data
// that the window routines also write).
namespace WindowRecord {
inline constexpr uint32_t kFirst = 0x802F8BDC;  // gWindowRecords
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kCount = 108;
inline constexpr uint32_t kWidth = 0;            // u16
inline constexpr uint32_t kHeight = 2;           // u16
inline constexpr uint32_t kX = 4;                // s16
inline constexpr uint32_t kY = 6;                // s16
inline constexpr uint32_t kFlags = 8;            // u32
inline constexpr uint32_t kCloseSeconds = 12;    // u16
inline constexpr uint32_t kFirstOption = 14;     // u16
inline constexpr uint32_t kOptionCount = 16;     // u16
inline constexpr uint32_t kOpenSound = 18;       // u16
inline constexpr uint32_t kCloseSound = 20;      // u16
inline constexpr uint32_t kMoveSound = 22;       // u16
inline constexpr uint32_t kCursor = 24;          // u16
inline constexpr uint32_t kConfirmEnabled = 26;  // byte
constexpr uint32_t at(uint32_t window) { return kFirst + window * kSize; }
static_assert(at(kCount) <= 0x802F9930, "the window data that follows the records");
// Window flags (kFlags).
inline constexpr uint32_t kFlagPauseRequest = 0x00000001, kFlagMusicOffAtOpen = 0x00000002;
inline constexpr uint32_t kFlagMusicOnAtClose = 0x00000004, kFlagScaled = 0x00000008, kFlagTurned = 0x00000010;
inline constexpr uint32_t kFlagInteractive = 0x00000020, kFlagHorizontal = 0x00000040, kFlagReveal = 0x00000080;
inline constexpr uint32_t kFlagRevealOnce = 0x00000100, kFlagNoFrame = 0x00000200, kFlagKeepCursor = 0x00000400;
inline constexpr uint32_t kFlagFrontEndOptions = 0x00000800, kFlagSprites = 0x00001000;
inline constexpr uint32_t kFlagMusicOffAtTimeOut = 0x00002000, kFlagScrolling = 0x00004000;
inline constexpr uint32_t kFlagDynamicOptions = 0x00008000, kFlagArrows = 0x00010000;
inline constexpr uint32_t kFlagScreenOrigin = 0x00020000, kFlagArrowsInset = 0x00040000;
inline constexpr uint32_t kFlagAutoScroll = 0x00100000, kFlagResumeAtClose = 0x00200000;
inline constexpr uint32_t kFlagTimeOutAfterReveal = 0x00400000, kFlagSlowScroll = 0x00800000;
inline constexpr uint32_t kFlagResumeAtEnd = 0x02000000, kFlagReplaceable = 0x08000000;
inline constexpr uint32_t kFlagConfirmAtOpen = 0x10000000, kFlagCancels = 0x20000000;
inline constexpr uint32_t kFlagResumeOnCancel = 0x40000000, kFlagStartConfirms = 0x80000000;
}  // namespace WindowRecord

// Byte tables of the game data indexed by the bit number of a level kind: the
// window of a level's messages outside play (the result states) and in play
// (state (0, 0x40)), and the picture of the level picture options.
namespace LevelKindTables {
inline constexpr uint32_t kWindowOutsidePlay = 0x802F4868;
inline constexpr uint32_t kWindowInPlay = 0x802F4870;
inline constexpr uint32_t kPicture = 0x802F4878;
}  // namespace LevelKindTables

// The picture of a sprite option, 48 bytes per image number (game data; the
// window routines write only the loaded slot at kLoadedSlot).
namespace WindowImage {
inline constexpr uint32_t kFirst = 0x802F49F4;  // gWindowImages
inline constexpr uint32_t kSize = 48;
inline constexpr uint32_t kCount = 75;
inline constexpr uint32_t kX = 0;             // s16: x offset
inline constexpr uint32_t kY = 2;             // s16: y offset
inline constexpr uint32_t kSlotCount = 4;     // byte: sprite slots to fill (load parameter)
inline constexpr uint32_t kRomRange = 6;      // the ROM range description handed to the loader
inline constexpr uint32_t kFrameCount = 26;   // byte: frames of the animation
inline constexpr uint32_t kFrames = 27;       // byte per frame: image number, 0 nothing drawn
inline constexpr uint32_t kMode = 37;         // byte: draw mode of the sprite renderer
inline constexpr uint32_t kFramePeriod = 38;  // byte: ticks per frame
inline constexpr uint32_t kScale = 40;        // f32
inline constexpr uint32_t kPerSlot = 44;      // byte: images per slot (load parameter)
inline constexpr uint32_t kLoadFlags = 45;    // byte: flag bits of the load
inline constexpr uint32_t kLoadedSlot = 46;   // byte: first sprite slot loaded, kNotLoaded none
inline constexpr uint8_t kNotLoaded = 255;
constexpr uint32_t at(uint32_t image) { return kFirst + image * kSize; }
static_assert(kFrames + 10 <= kMode, "room for ten frames");
}  // namespace WindowImage

// The window colours, 8 bytes per index: RGBA of a text's top colour, then of
// its bottom colour (game data; indices 16..20 follow the highlight pulse).
namespace WindowColour {
inline constexpr uint32_t kFirst = 0x802F47B0;  // gWindowColours
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kTop = 0, kBottom = 4;  // R, G, B, A bytes each
inline constexpr uint32_t kFirstPulsed = 16, kLastPulsed = 20;
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
static_assert(at(kLastPulsed + 1) == 0x802F4858, "the pulsed colours end at 0x802F4857");
}  // namespace WindowColour

// A row of the one-time level messages (gLevelMessageTable, game data): the
// level it belongs to and up to 16 message ids, -1 ending the list.
namespace LevelMessageRow {
inline constexpr uint32_t kFirst = 0x802F48D0;  // gLevelMessageTable
inline constexpr uint32_t kSize = 34;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kLevel = 0;  // byte
inline constexpr uint32_t kIds = 2;    // s16 each
inline constexpr uint32_t kIdCount = 16;
constexpr uint32_t at(uint32_t row) { return kFirst + row * kSize; }
static_assert(kIds + 2 * kIdCount == kSize, "the ids fill the row");
}  // namespace LevelMessageRow

// A level's tally (money, time, counts), 16 bytes; four back to back.
namespace Tally {
inline constexpr uint32_t kFirst = 0x8036EA60;
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kAtStart = kFirst;       // gTallyAtStart
inline constexpr uint32_t kCurrent = kFirst + 16;  // gTally
inline constexpr uint32_t kCopyA = kFirst + 32;    // gTallyCopies
inline constexpr uint32_t kCopyB = kFirst + 48;
inline constexpr uint32_t kMoney = 0x0;               // u32
inline constexpr uint32_t kTime = 0x4;                // u32, tenths of a second
inline constexpr uint32_t kBuildingsDestroyed = 0x8;  // byte
inline constexpr uint32_t kTargets = 0x9;             // byte
inline constexpr uint32_t kGrade = 0xA;               // byte
inline constexpr uint32_t kRecordVehicle = 0xB;       // byte
inline constexpr uint32_t kRdusFound = 0xC;           // u16
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
}  // namespace Tally

// Controller 1's input as all game code reads it (gInputState): the button
// word and one flag byte per button, the sticks, their previous-frame copies
// and the input policy's own words.
namespace InputState {
inline constexpr uint32_t kInstance = 0x80370C10;  // gInputState
inline constexpr uint32_t kReadPending = 0x00;     // byte: a read was started and not yet taken
inline constexpr uint32_t kStickX = 0x01;          // s8: as read this frame
inline constexpr uint32_t kStickY = 0x02;
inline constexpr uint32_t kStickXPrev = 0x03;  // s8: of the previous frame
inline constexpr uint32_t kStickYPrev = 0x04;
inline constexpr uint32_t kButtonFlags = 0x05;     // 14 bytes, 1 held, in the order of kFlagButtons
inline constexpr uint32_t kAFlag = 0x0C;           // A held: also the boost button of the start banner
inline constexpr uint32_t kZFlag = 0x12;           // gPadZHeld, the last of the flags
inline constexpr uint32_t kBOrZ = 0x13;            // byte: B or Z held
inline constexpr uint32_t kCFlagsPrev = 0x14;      // 4 bytes: the C-left, C-down, C-up, C-right flags before
inline constexpr uint32_t kPadButtons = 0x18;      // u16 gPadButtons: read this frame, before the input policy
inline constexpr uint32_t kPadButtonsPrev = 0x1A;  // u16 gPadButtonsPrev
inline constexpr uint32_t kProcessedX = 0x1C;      // s8: the processed stick
inline constexpr uint32_t kProcessedY = 0x1D;
inline constexpr uint32_t kProcessedXPrev = 0x1E;  // s8: the processed stick of the previous frame
inline constexpr uint32_t kProcessedYPrev = 0x1F;
inline constexpr uint32_t kRecordedButtons = 0x20;      // u16: recorded input, filled by the playback routine
inline constexpr uint32_t kRecordedX = 0x22;            // s8
inline constexpr uint32_t kRecordedY = 0x23;            // s8
inline constexpr uint32_t kHeadingBoost = 0x24;         // byte: driving type 9 with 0x803F7C3F set
inline constexpr uint32_t kControlMode = 0x25;          // byte: this frame's control mode, 0 or 1
inline constexpr uint32_t kBHoldOff = 0x28;             // u32: B is removed until it is released
inline constexpr uint32_t kImpactFlag = 0x2C;           // byte gImpactFlag: set when an impact effect starts
inline constexpr uint32_t kRecordedControlMode = 0x30;  // u32: set by the recorded code 0x80, cleared by 0x40
inline constexpr uint32_t kSize = 0x34;
// The controller's button bits; 0x0080 and 0x0040 carry no button and serve
// as control codes in recorded input.
inline constexpr uint16_t kButtonA = 0x8000, kButtonB = 0x4000, kButtonZ = 0x2000, kButtonStart = 0x1000;
inline constexpr uint16_t kDpadUp = 0x0800, kDpadDown = 0x0400, kDpadLeft = 0x0200, kDpadRight = 0x0100;
inline constexpr uint16_t kButtonL = 0x0020, kButtonR = 0x0010;
inline constexpr uint16_t kButtonCUp = 0x0008, kButtonCDown = 0x0004, kButtonCLeft = 0x0002, kButtonCRight = 0x0001;
// The buttons of the flag bytes, in their order from kButtonFlags.
inline constexpr uint16_t kFlagButtons[14] = {kDpadLeft,    kDpadRight, kDpadUp,       kDpadDown, kButtonStart,
                                              kButtonL,     kButtonR,   kButtonA,      kButtonB,  kButtonCLeft,
                                              kButtonCDown, kButtonCUp, kButtonCRight, kButtonZ};
constexpr uint32_t field(uint32_t offset) { return kInstance + offset; }
inline uint16_t pad_buttons(const uint8_t* rdram) { return qv::read_u16(rdram, field(kPadButtons)); }
inline uint16_t pad_buttons_prev(const uint8_t* rdram) { return qv::read_u16(rdram, field(kPadButtonsPrev)); }
inline bool pad_z_held(const uint8_t* rdram) { return qv::read_u8(rdram, field(kZFlag)) != 0; }
static_assert(kButtonFlags + sizeof kFlagButtons / sizeof kFlagButtons[0] == kBOrZ, "one flag per button");
static_assert(kFlagButtons[kAFlag - kButtonFlags] == kButtonA, "the A flag");
static_assert(field(kSize) <= gVehicleHeading.address, "the heading state follows the input state");
}  // namespace InputState

// The HUD's message queue: a ring of 5 entries of 12 bytes holding at most 4
// messages, with its read and write indices behind it.
namespace HudMessage {
inline constexpr uint32_t kFirst = 0x80364A00;
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kCount = 5;
inline constexpr uint32_t kWord = 0;                 // u32: the message word
inline constexpr uint32_t kX = 4;                    // s16: screen x
inline constexpr uint32_t kY = 6;                    // s16: screen y
inline constexpr uint32_t kFlag = 8;                 // byte: 1 for x = 30, 0 for x = 250
inline constexpr uint32_t kTimer = 9;                // byte: frames left
inline constexpr uint32_t kReadIndex = 0x80364A3C;   // byte
inline constexpr uint32_t kWriteIndex = 0x80364A3D;  // byte; equal indices: empty
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
static_assert(at(kCount) <= kReadIndex, "the indices follow the ring");
}  // namespace HudMessage

// The game's scheduler record: its queues and thread, task lists and retrace counts.
namespace Scheduler {
inline constexpr uint32_t kInstance = 0x80315440;
inline constexpr uint32_t kSize = 0x290;
inline constexpr uint32_t kMainQueue = 0x000;   // OSMesgQueue: events and graphics tasks
inline constexpr uint32_t kMainSlots = 0x018;   // its 16 message words
inline constexpr uint32_t kAudioQueue = 0x058;  // OSMesgQueue: audio tasks
inline constexpr uint32_t kAudioSlots = 0x070;
inline constexpr uint32_t kQueueSlots = 16;
inline constexpr uint32_t kThread = 0x0B0;            // OSThread of the scheduler thread
inline constexpr uint32_t kClients = 0x260;           // u32: first SchedulerClient, 0 none
inline constexpr uint32_t kAudioHead = 0x264;         // u32: first listed audio GfxTask
inline constexpr uint32_t kGraphicsHead = 0x268;      // u32: first listed graphics GfxTask
inline constexpr uint32_t kAudioTail = 0x26C;         // u32: address of the last audio task's next word
inline constexpr uint32_t kGraphicsTail = 0x270;      // u32: the same for the graphics list
inline constexpr uint32_t kRunning = 0x274;           // u32: the task on the signal processor, 0 idle
inline constexpr uint32_t kDisplayTask = 0x278;       // u32: the task whose display part is outstanding
inline constexpr uint32_t kUnpausedRetraces = 0x280;  // u32: retraces while not paused
inline constexpr uint32_t kRetraceCount = 0x284;      // u32: every retrace
inline constexpr uint32_t kReleaseTime = 0x288;       // u64: when the display processor was last released
inline uint32_t retrace_count(const uint8_t* rdram) { return qv::read_u32(rdram, kInstance + kRetraceCount); }
inline uint32_t unpaused_retraces(const uint8_t* rdram) { return qv::read_u32(rdram, kInstance + kUnpausedRetraces); }
static_assert(kMainSlots + 4 * kQueueSlots == kAudioQueue, "the audio queue follows the main queue's slots");
static_assert(kAudioSlots + 4 * kQueueSlots == kThread, "the thread record follows the audio queue's slots");
static_assert(kInstance + kSize <= 0x803156D8, "the graphics client follows the scheduler");
}  // namespace Scheduler

// The level's data block, read from the ROM into the level heap (gLevelData):
// a 200-byte header, then its sections. A header "offset" is a u32 byte
// offset from the block's start; section N runs from offset(N) to offset(N + 4).
namespace LevelBlock {
inline constexpr uint32_t kGridA = 0x00;  // each grid: four u16, width and height in cells, cell size x and z
inline constexpr uint32_t kGridB = 0x08;
inline constexpr uint32_t kGridC = 0x10;
inline constexpr uint32_t kGridWidth = 0, kGridHeight = 2, kGridCellX = 4, kGridCellZ = 6;
inline constexpr uint32_t kFloatSource = 0x18;       // s32, kept as a float
inline constexpr uint32_t kByteSource = 0x1C;        // u32, its low byte kept
inline constexpr uint32_t kHeadingSection = 0x20;    // the heading module's section, up to 0x24
inline constexpr uint32_t kSurfaceTriangles = 0x24;  // up to 0x28
inline constexpr uint32_t kPickups = 0x28;           // up to 0x2C
inline constexpr uint32_t kTextureAnimations = 0x2C;  // TextureAnimation records, up to 0x30
inline constexpr uint32_t kGridBChain = 0x30;
inline constexpr uint32_t kBeacons = 0x34;           // up to 0x38
inline constexpr uint32_t kStructureListA = 0x38;    // up to 0x3C
inline constexpr uint32_t kStructureListB = 0x3C;    // up to 0x40
inline constexpr uint32_t kCameraZones = 0x40;       // up to 0x44
inline constexpr uint32_t kObjectZones = 0x44;       // up to 0x48
inline constexpr uint32_t kBounds = 0x4C;            // s16 minimum x, minimum z, maximum x, maximum z
inline constexpr uint32_t kVehiclePlacements = 0x50;  // 9-byte entries, up to 0x54
inline constexpr uint32_t kLevelObjects = 0x54;
inline constexpr uint32_t kMessageTriggers = 0x58;    // up to 0x5C
inline constexpr uint32_t kBuildingPlacements = 0x5C;  // 14-byte entries, up to 0x60
inline constexpr uint32_t kTriggerVolumes = 0x60;
inline constexpr uint32_t kFaceGroups = 0x64;
inline constexpr uint32_t kShapedRecords = 0x68;
inline constexpr uint32_t kCellFacesA = 0x6C;
inline constexpr uint32_t kCellFacesB = 0x70;
inline constexpr uint32_t kMatrixBanks = 0x74;
inline constexpr uint32_t kDisplayLists = 0x78;       // the level's display-list section, up to 0x84
inline constexpr uint32_t kAlwaysDrawn = 0x7C;        // up to 0x80
inline constexpr uint32_t kDisplayListsEnd = 0x84;
inline constexpr uint32_t kLayerPrologue = 0x88;      // up to 0x8C
inline constexpr uint32_t kEntryLists = 0x90;         // four offsets: the level's entry display lists
inline constexpr uint32_t kCellChunks = 0xA0;         // five layer boundaries
inline constexpr uint32_t kSpanChunks = 0xB0;         // five layer boundaries
inline constexpr uint32_t kHeaderSize = 0xC8;

// The guest address a header offset names.
inline uint32_t section(const uint8_t* rdram, uint32_t block, uint32_t field) {
    return block + qv::read_u32(rdram, block + field);
}
}  // namespace LevelBlock

// The run-time descriptors of grids A, B and C, made from the level header.
namespace GridInfo {
inline constexpr uint32_t kFirst = 0x803BE70C;
inline constexpr uint32_t kSize = 12;
inline constexpr uint32_t kCount = 3;
inline constexpr uint32_t kCellX = 0;   // s32, the header's u16 x 32
inline constexpr uint32_t kCellZ = 4;   // s32
inline constexpr uint32_t kWidth = 8;   // u16, in cells
inline constexpr uint32_t kHeight = 10;  // u16
constexpr uint32_t at(uint32_t grid) { return kFirst + grid * kSize; }
static_assert(at(kCount) == 0x803BE730, "the level bounds follow the grids");
}  // namespace GridInfo

// One entry of the ROM item store's index, big-endian in the ROM and in its
// heap copy. The store begins at ROM offset kStoreBase with kIndexSize bytes of
// index; item i spans [kStoreBase + start(i), kStoreBase + start(i + 1)).
namespace RomIndexEntry {
inline constexpr uint32_t kStoreBase = 0x4CE0;
inline constexpr uint32_t kIndexSize = 0x8000;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kStart = 0;         // u32, from kStoreBase
inline constexpr uint32_t kPackedLength = 4;  // u16, the bytes the decoder reads
inline constexpr uint32_t kMethod = 6;        // u16, 0 to 6
}  // namespace RomIndexEntry

// The item decoder's argument.
namespace DecodeDescriptor {
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kAddress = 0;       // packed bytes in, decoded bytes out
inline constexpr uint32_t kPackedLength = 4;
inline constexpr uint32_t kMethod = 8;
inline constexpr uint32_t kColourTable = 12;  // read by methods 4 and 5
}  // namespace DecodeDescriptor

// A model section (vehicle, level object, building model) unpacked into the
// heap: a header of u32 offsets from the section's own start.
namespace ModelSection {
inline constexpr uint32_t kModel = 0x14;           // vehicle models: the model's base; overlay and rider models: vertices
inline constexpr uint32_t kModelEnd = 0x18;        // overlay model: end of its vertices; rider: its matrix data
inline constexpr uint32_t kDisplayList = 0x1C;     // 8-byte commands, up to kDisplayListEnd
inline constexpr uint32_t kDisplayListEnd = 0x20;
inline constexpr uint32_t kTables = 0x24;          // vehicle models: nine display lists and tables, to 0x44
inline constexpr uint32_t kTable28 = 0x28;
inline constexpr uint32_t kTable48 = 0x48;
// Vehicle models as the front end shows them: display list B, and the block
// whose word at +4 is the offset of the turntable matrix in a work buffer.
inline constexpr uint32_t kDisplayListB = 0x2C;
inline constexpr uint32_t kTurnBlock = 0x18;
inline constexpr uint32_t kTurnMatrixOffset = 0x04;
// The guest address that the offset word at `field` names.
inline uint32_t section(const uint8_t* rdram, uint32_t model, uint32_t field) {
    return model + qv::read_u32(rdram, model + field);
}
inline constexpr uint32_t kItemTable = 0x28;       // a building model's ModelItemRecords, up to kItemTableEnd
inline constexpr uint32_t kItemTableEnd = 0x2C;
}  // namespace ModelSection

// A texture animation of the level block: 8 + 4 x count bytes.
namespace TextureAnimation {
inline constexpr uint32_t kMaterial = 0x00;        // u32
inline constexpr uint32_t kCount = 0x04;           // byte: frames, frame 0 included
inline constexpr uint32_t kFrame = 0x05;           // byte
inline constexpr uint32_t kCrossFade = 0x06;       // byte
inline constexpr uint32_t kCrossFadeLevel = 0x07;  // byte
inline constexpr uint32_t kPeriod = 0x08;          // u16
inline constexpr uint32_t kTick = 0x0A;            // u16
inline constexpr uint32_t kImages = 0x0C;          // u32 per frame 1 .. count - 1
constexpr uint32_t size(uint32_t count) { return 8 + 4 * count; }
}  // namespace TextureAnimation

// A record of a building model's item table: 12 + 4 x count bytes.
namespace ModelItemRecord {
inline constexpr uint32_t kFirstItem = 0x00;  // u32 item
inline constexpr uint32_t kCount = 0x04;      // byte
inline constexpr uint32_t kItems = 0x10;      // u32 per item 2 .. count
constexpr uint32_t size(uint32_t count) { return 12 + 4 * count; }
}  // namespace ModelItemRecord

// A collision sphere, 20 bytes, in the box table (one per vehicle type) or
// the extra-box list (damage boxes, ended by an active byte of -1).
namespace CollisionBox {
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kCentre = 0x00;  // s32 x, y, z
inline constexpr uint32_t kRadius = 0x0C;  // s32
inline constexpr uint32_t kTable = 0x803A7300;
inline constexpr uint32_t kTableCount = 12;
inline constexpr uint32_t kType = 0x10;     // byte, box table
inline constexpr uint32_t kEnabled = 0x11;  // byte, box table: 0xFF when unused
inline constexpr uint32_t kExtraList = 0x803A6B30;
inline constexpr uint32_t kExtraCount = 100;
inline constexpr uint32_t kDamage = 0x10;  // u16, extra list
inline constexpr uint32_t kOwner = 0x12;   // byte, extra list
inline constexpr uint32_t kActive = 0x13;  // s8, extra list: -1 ends the list
inline constexpr int8_t kEnd = -1;          // +17 of a main record, +19 of an extra record: the end record
// A level keeps one end record behind its boxes: at most 11 main and 99 extra boxes.
inline constexpr uint32_t kTableRoom = kTableCount - 1;
inline constexpr uint32_t kExtraRoom = kExtraCount - 1;
constexpr uint32_t table_at(uint32_t index) { return kTable + index * kSize; }
constexpr uint32_t extra_at(uint32_t index) { return kExtraList + index * kSize; }
static_assert(extra_at(kExtraCount) <= kTable, "the extra boxes lie below the box table");
}  // namespace CollisionBox

// A destructible building of the loaded level, 252 bytes; the list runs from
// kFirst up to the end word 0x803F7654 (gWord_803F7654). Parts are numbered
// from 1; positions are s32 in 1/32 world unit.
namespace BuildingRecord {
inline constexpr uint32_t kFirst = 0x803F4030;
inline constexpr uint32_t kSize = 252;
inline constexpr uint32_t kRoom = 55;
inline constexpr uint32_t kMaxParts = 16;
inline constexpr uint32_t kType = 0x00;        // u32: its BuildingType block
inline constexpr uint32_t kFacesStart = 0x04;  // u32: first StructureRecord of its faces
inline constexpr uint32_t kFacesEnd = 0x08;    // u32: one past the last
inline constexpr uint32_t kRadius = 0x0C;      // s32: collision sphere
inline constexpr uint32_t kX = 0x10;           // s32 position, the sphere's centre
inline constexpr uint32_t kY = 0x14;
inline constexpr uint32_t kZ = 0x18;
inline constexpr uint32_t kBaseX = 0x1C;  // s32 rest position of a moving building
inline constexpr uint32_t kBaseY = 0x20;
inline constexpr uint32_t kBaseZ = 0x24;
inline constexpr uint32_t kCentreX = 0x28;  // s32: the middle of the model's corners
inline constexpr uint32_t kCentreZ = 0x2C;
inline constexpr uint32_t kKind = 0x30;             // s32: 56 special, takes no damage
inline constexpr uint32_t kMotionParameter = 0x34;  // s32
inline constexpr uint32_t kMotionState = 0x38;      // words
inline constexpr uint32_t kFloorHeight = 0x44;      // s32: ground under the building (models 0xBA..0xBC)
inline constexpr uint32_t kFalling = 0x48;          // u16 per part: non-zero while it falls
inline constexpr uint32_t kFallFrames = 0x68;       // u16 per part
inline constexpr uint32_t kSpinX = 0x88;            // s16 per part
inline constexpr uint32_t kSpinY = 0xA8;            // u16 per part
inline constexpr uint32_t kSpinZ = 0xC8;            // u16 per part
inline constexpr uint32_t kCell = 0xE8;             // byte: visibility cell
inline constexpr uint32_t kPartCount = 0xE9;        // byte: at most 16
inline constexpr uint32_t kDestroyed = 0xEA;        // byte: 1 once it counts as destroyed
inline constexpr uint32_t kTarget = 0xEB;           // byte: the level requires its destruction
inline constexpr uint32_t kDamage = 0xEC;           // byte per part: 0..100, 100 wrecked
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
// A building's number, from 1.
constexpr uint32_t number(uint32_t record) { return (record - kFirst) / kSize + 1; }
// The half of part p (1-based) in one of the per-part half arrays, and its damage byte.
constexpr uint32_t part_half(uint32_t record, uint32_t array, uint32_t part) { return record + array + 2 * (part - 1); }
constexpr uint32_t part_damage(uint32_t record, uint32_t part) { return record + kDamage + (part - 1); }
static_assert(kDamage + kMaxParts == kSize, "the damage of part 16 is the record's last byte");
static_assert(kFallFrames - kFalling == 2 * kMaxParts && kSpinZ + 2 * kMaxParts == kCell);
}  // namespace BuildingRecord

// One collision face of a building, 96 bytes; a building's faces run from its
// +0x04 to its +0x08, the level's from kFirst. Coordinates in 1/8 world unit.
namespace StructureRecord {
inline constexpr uint32_t kFirst = 0x803B9890;
inline constexpr uint32_t kSize = 96;
inline constexpr uint32_t kPlaneA = 0x00;  // s64 a, b, c, d: a x + b y + c z + d = 0
inline constexpr uint32_t kPlaneB = 0x08;
inline constexpr uint32_t kPlaneC = 0x10;
inline constexpr uint32_t kPlaneD = 0x18;
inline constexpr uint32_t kNormalLength = 0x20;         // f32 length of (a, b, c)
inline constexpr uint32_t kNormalLengthSquared = 0x24;  // f32
inline constexpr uint32_t kVertices = 0x28;             // 9 s32: x1 y1 z1 x2 y2 z2 x3 y3 z3
inline constexpr uint32_t kFacingAngle = 0x4C;          // u16, 12-bit: the source face's +0x12
inline constexpr uint32_t kDominantAxis = 0x4E;         // byte: 0 z, 1 y, 2 x
inline constexpr uint32_t kGroup = 0x4F;                // byte: group, 0 none (a building face: placement +12)
inline constexpr uint32_t kFaceId = 0x50;               // byte: face id within the group (the builder's v0)
inline constexpr uint32_t kActive = 0x51;               // byte: 0 no longer collides
inline constexpr uint32_t kPart = 0x52;                 // u16
inline constexpr uint32_t kGateSide = 0x54;             // byte: 0 unseen, 1 seen from the origin side, 2 the far side
inline constexpr uint32_t kTwoSided = 0x55;             // byte: 1 deflects from either side
inline constexpr uint32_t kDeflectSide = 0x56;          // byte: one-sided faces, non-zero origin side counts, 0 far side
inline constexpr uint32_t kExposedBy = 0x57;            // byte: part whose loss makes the face active
inline constexpr uint32_t kDeflects = 0x58;             // byte
inline constexpr uint32_t kContactTrigger = 0x59;       // byte: a cell face's source +0x15, else 0; to gCollisionStop
                                                        // when the face narrows a range
// The structure array that level object modules fill at run time: room for
// kArrayRoom records up to its end pointer word gStructureArrayEnd.
inline constexpr uint32_t kArray = 0x803F9330;
inline constexpr uint32_t kArrayRoom = 100;
constexpr uint32_t vertex(uint32_t face, uint32_t v) { return face + kVertices + 12 * v; }
static_assert(kVertices + 9 * 4 == kFacingAngle);
}  // namespace StructureRecord
// A client of the scheduler, 16 bytes: a thread that gets done messages or retraces.
namespace SchedulerClient {
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kNext = 0x0;    // u32: next client, 0 last
inline constexpr uint32_t kQueue = 0x4;   // u32: the client's message queue
inline constexpr uint32_t kPeriod = 0x8;  // u32: audio tasks are accepted on retrace counts divisible by it
inline constexpr uint32_t kKind = 0xC;    // u32: 1 graphics, 2 audio, 3 every retrace
inline constexpr uint32_t kKindGraphics = 1;
inline constexpr uint32_t kKindAudio = 2;
inline constexpr uint32_t kKindRetraces = 3;
inline constexpr uint32_t kGraphics = 0x803156D8;       // the game thread's graphics client
inline constexpr uint32_t kGraphicsQueue = 0x803153D8;  // its done queue, 16 slots at 0x803153F8
static_assert(kGraphics + kSize <= FrameRecord::kFirst, "the frame records follow the graphics client");
}  // namespace SchedulerClient

// One task of the scheduler, 96 bytes, around the console's OSTask; the
// frame tasks live in a table indexed by kind (0..3) and frame index.
namespace GfxTask {
inline constexpr uint32_t kSize = 96;
inline constexpr uint32_t kNext = 0x00;         // u32: next task of its list
inline constexpr uint32_t kState = 0x04;        // u32: 1 running, 2 waiting or finished, 3 yield requested
inline constexpr uint32_t kFlags = 0x08;        // u32: the kFlag bits
inline constexpr uint32_t kFramebuffer = 0x0C;  // u32: shown when the task completes
inline constexpr uint32_t kTask = 0x10;         // the OSTask
inline constexpr uint32_t kClient = 0x50;       // u32: its owner's SchedulerClient
inline constexpr uint32_t kDoneQueue = 0x54;    // u32: 0 = no done message
inline constexpr uint32_t kDoneMessage = 0x58;  // u32
inline constexpr uint32_t kStateRunning = 1;
inline constexpr uint32_t kStateWaiting = 2;
inline constexpr uint32_t kStateYield = 3;
inline constexpr uint32_t kFlagNeedsSp = 0x01;
inline constexpr uint32_t kFlagNeedsDp = 0x02;
inline constexpr uint32_t kFlagSpDone = 0x04;
inline constexpr uint32_t kFlagDpDone = 0x08;
inline constexpr uint32_t kFlagSwap = 0x40;
inline constexpr uint32_t kTable = 0x80374A98;
inline constexpr uint32_t kKinds = 4;
constexpr uint32_t at(uint32_t kind, uint32_t frame) { return kTable + kind * 2 * kSize + frame * kSize; }
static_assert(kTask + qv::os_task::kSize == kClient, "the owner follows the console task");
}  // namespace GfxTask

// The cell visibility's box test task (gVisTestTask, a GfxTask): it runs on
// the microcode variant that writes its display-processor output to the
// task's output buffer (gVisTestOutput), never to the display processor.
namespace VisTestTask {
inline constexpr uint32_t kMicrocode = 0x802E77B0;
inline constexpr uint32_t kMicrocodeData = 0x8030EE60;
inline constexpr uint32_t kDoneMessage = 0x4D3;  // on SchedulerClient::kGraphicsQueue
}  // namespace VisTestTask

// Message queues the game start-up creates for the ROM loads, and the controller queue.
namespace GameQueues {
inline constexpr uint32_t kRomDma = 0x803150A0;     // each DMA piece of the ROM loader and the level sections, 50 slots
inline constexpr uint32_t kRomStream = 0x80315180;  // the ROM streaming loads and the item loads, 144 slots
inline constexpr uint32_t kController = 0x80370BF8;  // gContQueue: serial-interface completions, 1 slot
}  // namespace GameQueues

// The game's own guest threads.
namespace GameThreads {
inline constexpr uint32_t kMain = 0x80310BD0;  // gMainThread, the game thread (id 3, priority 10)
}  // namespace GameThreads

// The save thread's records in the front-end segment.
namespace SaveThread {
inline constexpr uint32_t kThread = 0x80218D30;  // gSaveThread
inline constexpr uint32_t kId = 2;
inline constexpr uint32_t kPriority = 11;
inline constexpr uint32_t kStackTop = 0x80219EF8;            // 4 KiB stack below it
inline constexpr uint32_t kClient = 0x80218EE0;              // its SchedulerClient (kind 3)
inline constexpr uint32_t kRequestQueue = 0x80219EF8;        // gSaveRequestQueue, 8 slots
inline constexpr uint32_t kRequestSlots = 0x80219F10;
inline constexpr uint32_t kRetraceQueue = 0x80219F30;        // gSaveRetraceQueue, 1 slot: one message per retrace
inline constexpr uint32_t kRetraceSlots = 0x80219F48;
inline constexpr uint32_t kReplyQueue = 0x80219F50;          // gSaveReplyQueue, 8 slots
inline constexpr uint32_t kReplySlots = 0x80219F68;
inline constexpr uint32_t kFatalWindow = 0x80219F88;         // gSaveFatalWindow: u32, 92 or 93
inline constexpr uint32_t kWindowShown = 0x80218D24;         // gSaveWindowShown: u32
// A request word: code in bits 0-7, second argument 8-15, first argument
// 16-23, reply flag 24-31.
constexpr uint32_t request(uint32_t code, uint32_t first, uint32_t second, uint32_t reply) {
    return (code & 0xFF) | (second & 0xFF) << 8 | (first & 0xFF) << 16 | reply << 24;
}
inline constexpr uint32_t kReplyFlag = 0x01000000;
inline constexpr int32_t kDataCheckFailed = 451458;  // a checksum or the slot's marker did not match
static_assert(kStackTop - 4096 >= kClient + SchedulerClient::kSize, "the stack follows the client");
}  // namespace SaveThread

// The game's save note on the Controller Pak: its identity and layout. The
// note name and extension are front-end data, converted to Pak character
// codes each time the save thread starts.
namespace SaveNote {
inline constexpr uint32_t kPakFs = 0x8039B630;      // gPakFs: the OSPfs record of channel 0, 104 bytes
inline constexpr uint32_t kGameName = 0x8020C000;   // gPakGameName: 16 bytes
inline constexpr uint32_t kExtName = 0x8020C014;    // gPakExtName: 4 bytes, the first one slot + 0x11
inline constexpr uint32_t kCharTable = 0x8020C01C;  // gPakCharTable: the ASCII character of Pak codes 0..68
inline constexpr uint32_t kCharCount = 69;
inline constexpr uint32_t kCompanyCode = 0x3031;  // "01"
inline constexpr uint32_t kGameCode = 0x4E515645;  // "NQVE"
inline constexpr uint32_t kSize = 3584;
inline constexpr uint32_t kSlotRecord = 0;     // 256 bytes
inline constexpr uint32_t kTimes = 256;        // 32 bytes per level
inline constexpr uint32_t kCourses = 2176;     // 64 bytes per course level
inline constexpr uint32_t kMarkerBlock = 3552;  // 32 bytes, the marker in the first 8
inline constexpr uint32_t kMarkerBlockSize = 32;
inline constexpr uint32_t kSlotCount = 4;
static_assert(kMarkerBlock + kMarkerBlockSize == kSize);
}  // namespace SaveNote

// The Pak library's OSPfsState: one note's state, 32 bytes.
namespace OSPfsState {
inline constexpr uint32_t kFileSize = 0x00;     // u32
inline constexpr uint32_t kGameCode = 0x04;     // u32
inline constexpr uint32_t kCompanyCode = 0x08;  // u16
inline constexpr uint32_t kExtName = 0x0A;      // 4 bytes
inline constexpr uint32_t kGameName = 0x0E;     // 16 bytes
inline constexpr uint32_t kSize = 32;
}  // namespace OSPfsState

// A slot's times record, 32 bytes: 16 halfwords of times in hundredths of a
// second, the last 4 bytes the checksum; four of them (gLevelTimes).
namespace LevelTimes {
inline constexpr uint32_t kFirst = 0x80364EF0;
inline constexpr uint32_t kSize = 32;
constexpr uint32_t at(uint32_t slot) { return kFirst + slot * kSize; }
// The halfword of a slot's times record that holds the time made with a
// vehicle type (gTimeSlotTable gives its position).
inline uint32_t entry(const uint8_t* rdram, uint32_t slot, uint32_t vehicle_type) {
    return at(slot) + 2u * qv::read_u8(rdram, gTimeSlotTable.at(vehicle_type));
}
static_assert(kFirst == SaveSlotRecord::at(SaveSlotRecord::kCount));
}  // namespace LevelTimes

// The course record of the level being played or saved (gCourseRecord), the last 4 bytes the checksum.
// It holds a world snapshot when its first two words are the marker pair,
// which the front end writes when it starts a saved game and the level
// (re)start flow tests.
namespace CourseRecord {
inline constexpr uint32_t kInstance = 0x8039C4B8;
inline constexpr uint32_t kSize = 64;
inline constexpr uint32_t kMarker = 0x0;  // u32[2]
inline constexpr qv::SaveMarkerWords kSnapshotMarkers{0x574F524C, 0x44534156};  // "WORLDSAV"
inline bool has_snapshot_markers(const uint8_t* rdram) {
    return qv::read_u32(rdram, kInstance + kMarker) == kSnapshotMarkers.first &&
           qv::read_u32(rdram, kInstance + kMarker + 4) == kSnapshotMarkers.second;
}
inline void write_snapshot_markers(uint8_t* rdram) {
    qv::write_u32(rdram, kInstance + kMarker, kSnapshotMarkers.first);
    qv::write_u32(rdram, kInstance + kMarker + 4, kSnapshotMarkers.second);
}
}  // namespace CourseRecord

// One option (row) of a window's option table, 28 bytes (game data that the
// window routines and several screens also write). The window shows the
// options first .. first + count - 1 of the table its record chooses.
namespace WindowOption {
inline constexpr uint32_t kMainTable = 0x802F5804;      // the main option table
inline constexpr uint32_t kFrontEndTable = 0x8020C070;  // gFrontEndOptions: windows with record flag 0x800
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kFlags = 0x00;         // u16, the kFlag bits below
inline constexpr uint32_t kX = 0x02;             // s16: x from the window's left edge
inline constexpr uint32_t kY = 0x04;             // s16: y from the window's top edge
inline constexpr uint32_t kTextWidth = 0x06;     // u16: width field of the text routines
inline constexpr uint32_t kRowHeight = 0x08;     // u16: row and text height
inline constexpr uint32_t kText = 0x0C;          // u32: 8-bit text, 0 none
inline constexpr uint32_t kWideText = 0x10;      // u32: 16-bit text
inline constexpr uint32_t kImage = 0x14;         // byte: WindowImage number (sprite options)
inline constexpr uint32_t kConfirmSound = 0x16;  // u16: sound when confirmed, 0 none
inline constexpr uint32_t kColour = 0x18;        // byte: WindowColour index off the cursor
inline constexpr uint32_t kCursorColour = 0x19;  // byte: under the cursor
inline constexpr uint32_t kFirstImage = 0x1A;    // byte: first sprite slot of the option's frame run
inline constexpr uint16_t kFlagSelectable = 0x0001, kFlagBlinks = 0x0004, kFlagTextStyle = 0x0008;
inline constexpr uint16_t kFlagResumes = 0x0010, kFlagCentred = 0x0020, kFlagCursorBlinks = 0x0040;
inline constexpr uint16_t kFlagShadow = 0x0080, kFlagRevealTarget = 0x0100, kFlagAfterReveal = 0x0300;
inline constexpr uint16_t kFlagSprite = 0x0400, kFlagHidden = 0x0800, kFlagScrolls = 0x1000;
inline constexpr uint16_t kFlagNoRevealCursor = 0x4000;
constexpr uint32_t at(uint32_t table, uint32_t index) { return table + index * kSize; }
static_assert(kFirstImage + 1 <= kSize, "the fields fit the option");
}  // namespace WindowOption

// One vertex of the slot ticker's panel mesh (game data; the panel's alphas
// and, for the port's widescreen patch, its x values are rewritten at run time).
namespace TickerPanelVertex {
inline constexpr uint32_t kFirst = 0x80208380;  // gTickerPanelVtx
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kX = 0x00;      // s16
inline constexpr uint32_t kAlpha = 0x0F;  // byte, after r, g, b
constexpr uint32_t at(uint32_t vertex) { return kFirst + vertex * kSize; }
static_assert(at(kCount) == 0x80208400, "the panel's display list follows its vertices");
}  // namespace TickerPanelVertex

// One of the six hidden items, 8 bytes (game data): the level that holds it.
// A save slot's byte SaveSlotRecord::kOverlayFlags has bit k set once item k
// is collected.
namespace HiddenItemRecord {
inline constexpr uint32_t kFirst = 0x802E8F38;
inline constexpr uint32_t kSize = 8;
inline constexpr uint32_t kCount = 6;
inline constexpr uint32_t kLevel = 0x00;  // byte
inline constexpr uint32_t kX = 0x02;      // s16: the item's place in the level
inline constexpr uint32_t kY = 0x04;      // s16
inline constexpr uint32_t kZ = 0x06;      // s16
constexpr uint32_t at(uint32_t item) { return kFirst + item * kSize; }
static_assert(kZ + 2 == kSize, "the position ends the record");
}  // namespace HiddenItemRecord
