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

// One frame's matrices, vertex buffers and display list; two of them, the
// one being built is gFrameIndex.
namespace FrameRecord {
inline constexpr uint32_t kFirst = 0x803156F8;  // gFrameRecords
inline constexpr uint32_t kSize = 0x21498;
inline constexpr uint32_t kCount = 2;
inline constexpr uint32_t kBoxMatrixA = 0x80;  // two 64-byte matrices of the box display list
inline constexpr uint32_t kBoxMatrixB = 0x180;
inline constexpr uint32_t kBuffer0E00 = 0xE00;
inline constexpr uint32_t kMainDisplayList = 0x48B0;  // the frame's main display list
inline constexpr uint32_t kBufferA4E0 = 0xA4E0;
inline constexpr uint32_t kBufferA580 = 0xA580;
inline constexpr uint32_t kBufferA918 = 0xA918;
inline constexpr uint32_t kBufferACB0 = 0xACB0;
inline constexpr uint32_t kBuffer1B650 = 0x1B650;
inline constexpr uint32_t kBuffer21410 = 0x21410;
inline constexpr uint32_t kBuffer21478 = 0x21478;
constexpr uint32_t at(uint32_t index) { return kFirst + index * kSize; }
static_assert(at(kCount) <= 0x80358030, "the display-list dispatcher's tables follow the frame records");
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
