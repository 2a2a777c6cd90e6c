// The layouts of the game's guest records, each once: one namespace per
// record with its size, its field offsets and the guest address of instance
// i. Records are read and written field by field through guest memory
// (qv::read_u32(rdram, FrameRecord::at(1) + FrameRecord::kMainDisplayList)).
// What the game relies on about their room is checked at compile time.
#pragma once

#include <cstdint>

#include "core/guest/guest_memory.h"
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
inline constexpr uint32_t kMoneyTarget = 0x14;      // u32
inline constexpr uint32_t kLevelGrade = 0x18;       // byte per level: 1..5 completed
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
static_assert(at(kCount) == 0x80364EF0, "the slots' record times follow the four slot records");
}  // namespace SaveSlotRecord

// A level's 68-byte descriptor in the table gLevelTable (game data), indexed by level number.
namespace LevelMission {
inline constexpr uint32_t kFirst = 0x802E8F94;  // gLevelTable
inline constexpr uint32_t kSize = 68;
inline constexpr uint32_t kKind = 0x00;           // byte: the level kind, one bit set (gLevelKind)
inline constexpr uint32_t kReferenceTime = 0x36;  // u16
constexpr uint32_t at(int32_t level) { return kFirst + static_cast<uint32_t>(level) * kSize; }
}  // namespace LevelMission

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
inline constexpr uint32_t kSpecialShadowTranslation = 0x0240;
inline constexpr uint32_t kSpecialShadowRotation = 0x0280;
inline constexpr uint32_t kShadowMatrices = 0x02C0;  // one per object-type record, 64 bytes apart
inline constexpr uint32_t kShadowMatrixRoom = 60;
inline constexpr uint32_t kBuffer0E00 = 0x0E00;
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
inline constexpr uint32_t kBuildingListA = 0xA580;      // sub-lists of the buildings pass
inline constexpr uint32_t kBuildingListB = 0xA918;
inline constexpr uint32_t kBufferACB0 = 0xACB0;
inline constexpr uint32_t kBuffer1B650 = 0x1B650;
inline constexpr uint32_t kBuildingListC = 0x21410;
inline constexpr uint32_t kBuildingListD = 0x21478;
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
static_assert(at(1) == 0x80336B90, "the second record");
static_assert(at(kCount) <= 0x80358030, "the display-list dispatcher's tables follow the frame records");
static_assert(kMainDisplayList + 8 * kMainDisplayListRoom <= kMainDisplayListEnd, "the frame's list room");
static_assert(kShadowVertices + 16 * kShadowVertexRoom == kSpecialShadowVertices, "shadow vertices end there");
static_assert(kShadowMatrices + 64 * kShadowMatrixRoom <= kPickupMatrices, "shadow matrices end below");
}  // namespace FrameRecord

// One vehicle of the level, 116 bytes; the list runs from kFirst up to gVehicleRecordsEnd.
namespace VehicleRecord {
inline constexpr uint32_t kFirst = 0x80364460;  // gVehicleRecords
inline constexpr uint32_t kSize = 116;
inline constexpr uint32_t kRoom = 12;
inline constexpr uint32_t kModelSegment = 0x00;  // base of segment 6 for the model
inline constexpr uint32_t kBufferOdd = 0x04;     // display-list buffer of odd frame indices
inline constexpr uint32_t kBufferEven = 0x08;    // of even ones
inline constexpr uint32_t kWord54 = 0x54;
inline constexpr uint32_t kWord58 = 0x58;
inline constexpr uint32_t kType = 0x5C;  // s32 vehicle type
inline constexpr uint32_t kWord60 = 0x60;
inline constexpr uint32_t kX = 0x64;
inline constexpr uint32_t kY = 0x68;
inline constexpr uint32_t kZ = 0x6C;
inline constexpr uint32_t kActive = 0x70;
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
static_assert(at(kRoom) == gVehicleRecordsEnd.address, "the end word directly follows the twelfth record");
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
}  // namespace WindowRecord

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

// The game's scheduler record: its queues and thread, task lists and retrace counts.
namespace Scheduler {
inline constexpr uint32_t kInstance = 0x80315440;
inline constexpr uint32_t kSize = 0x290;
inline constexpr uint32_t kUnpausedRetraces = 0x280;  // u32: retraces while not paused
inline constexpr uint32_t kRetraceCount = 0x284;      // u32: every retrace
inline constexpr uint32_t kReleaseTime = 0x288;       // u64
inline uint32_t retrace_count(const uint8_t* rdram) { return qv::read_u32(rdram, kInstance + kRetraceCount); }
inline uint32_t unpaused_retraces(const uint8_t* rdram) { return qv::read_u32(rdram, kInstance + kUnpausedRetraces); }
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
inline constexpr uint32_t kDisplayList = 0x1C;     // 8-byte commands, up to kDisplayListEnd
inline constexpr uint32_t kDisplayListEnd = 0x20;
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
constexpr uint32_t table_at(uint32_t index) { return kTable + index * kSize; }
constexpr uint32_t extra_at(uint32_t index) { return kExtraList + index * kSize; }
static_assert(extra_at(kExtraCount) <= kTable, "the extra boxes lie below the box table");
}  // namespace CollisionBox
