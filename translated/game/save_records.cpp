// The save records moved between guest memory and the save device: a slot's
// 256-byte record, a level's 32-byte times record, the 64-byte course record,
// the EEPROM's per-level time entries and the 8-byte marker that says whether
// a slot's data is complete. Each record carries a 4-byte checksum made of
// the Controller Pak data CRCs of its 32-byte chunks.
//
// The device is the slot's 3584-byte note on the Controller Pak or, when no
// Pak answered at start, the cartridge EEPROM together with a RAM image laid
// out like a note that stands in for what the EEPROM cannot hold.
#include <array>

#include "core/guest/guest_toolkit.h"
#include "core/guest/save_markers.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

constexpr uint32_t gSaveImage = 0x8039B6B0;       // 3584 bytes laid out like a note
constexpr uint32_t gSaveRecordCopy = 0x8020BEE0;  // 256 bytes, kept when no EEPROM answered

constexpr uint32_t kSlotRecordByteFormat = 0x8020F268;
constexpr uint32_t kSlotRecordFormat = 0x8020F270;
constexpr uint32_t kTimesFormat = 0x8020F2C8;
constexpr uint32_t kEepromTimeWriteFormat = 0x8020F330;
constexpr uint32_t kEepromTimeReadFormat = 0x8020F348;
constexpr uint32_t kMarkerWriteFormat = 0x8020F35C;
constexpr uint32_t kMarkerReadFormat = 0x8020F374;

constexpr uint32_t kEepromMarkerBlock = 63;
constexpr uint16_t kTimeCheck = 0x55AA;
constexpr uint32_t kTimeEntriesShown = 14;
constexpr uint32_t kFindAttempts = 3;
using LevelMission::kCourseKind;
constexpr uint32_t kInvalid = 5;
constexpr uint32_t kRead = 0;
constexpr uint32_t kWrite = 1;

bool eeprom_mode(const uint8_t* rdram) { return gSaveToEeprom.get(rdram) != 0; }

// The slot record and the marker write also use the EEPROM in the state that
// START held at boot without a Pak leads to.
bool slot_on_eeprom(const uint8_t* rdram) {
    return eeprom_mode(rdram) || gGameState.get(rdram) == state_hi(0x400000);
}

bool progress_has_time(const uint8_t* rdram, uint32_t slot, uint32_t level) {
    return SaveSlotRecord::level_recorded(rdram, slot, static_cast<int32_t>(level));
}

// The halfword of a slot's times record that holds a level's time entry.
uint32_t time_entry_address(const uint8_t* rdram, uint32_t slot, uint32_t level) {
    const uint8_t entry = qv::read_u8(rdram, SaveSlotRecord::at(slot) + SaveSlotRecord::kRecordVehicle + level);
    return LevelTimes::entry(rdram, slot, entry);
}

// The byte-wise copy between a record and its place in the RAM image.
void copy_with_image(uint8_t* rdram, uint32_t record, uint32_t offset, uint32_t size, uint32_t write) {
    if (write != 0) {
        qv::copy_guest_bytes(rdram, gSaveImage + offset, record, size);
    } else {
        qv::copy_guest_bytes(rdram, record, gSaveImage + offset, size);
    }
}

// The four checksum bytes of a buffer, with its own checksum bytes cleared:
// the CRC of chunk c adds into byte c mod 4.
std::array<uint8_t, 4> checksum_of(uint8_t* rdram, GuestCpuContext* ctx, uint32_t buffer, uint32_t size) {
    qv::fill_guest(rdram, buffer + size - 4, 0, 4);
    std::array<uint8_t, 4> sums{};
    for (uint32_t chunk = 0; 32 * chunk < size; ++chunk) {
        qv::call_guest(rdram, ctx, __osContDataCrc, buffer + 32 * chunk);
        sums[chunk % 4] = static_cast<uint8_t>(sums[chunk % 4] + qv::result_u32(ctx));
    }
    return sums;
}

// Calls of the Pak routines on the slot's note.
class SaveNoteAccess {
public:
    SaveNoteAccess(uint8_t* rdram, GuestCpuContext* ctx, uint32_t slot)
        : rdram_(rdram), ctx_(ctx), slot_(slot), frame_(rdram, ctx, 0x20) {}

    int32_t find() {
        qv::call_guest(rdram_, ctx_, osPfsFindFile, SaveNote::kPakFs, SaveNote::kCompanyCode, SaveNote::kGameCode,
                       SaveNote::kGameName, SaveNote::kExtName, gPakFileNo.at(slot_));
        return qv::result_s32(ctx_);
    }
    int32_t transfer(uint32_t write, uint32_t offset, uint32_t size, uint32_t buffer) {
        qv::call_guest(rdram_, ctx_, osPfsReadWriteFile, SaveNote::kPakFs, qv::read_u32(rdram_, gPakFileNo.at(slot_)), write,
                       offset, size, buffer);
        return qv::result_s32(ctx_);
    }

private:
    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t slot_;
    qv::GuestStackFrame frame_;  // the outgoing argument words
};

// The 32-byte marker block in the routine's own frame (above its outgoing
// argument words), cleared.
class MarkerBlock {
public:
    MarkerBlock(uint8_t* rdram, GuestCpuContext* ctx) : frame_(rdram, ctx, 0x40) {
        qv::fill_guest(rdram, address(), 0, SaveNote::kMarkerBlockSize);
    }
    uint32_t address() const { return frame_.at(0x20); }

private:
    qv::GuestStackFrame frame_;
};

int32_t verify(uint8_t* rdram, GuestCpuContext* ctx, uint32_t buffer, uint32_t size) {
    qv::call_guest(rdram, ctx, func_801F76E4, buffer, size);
    return qv::result_s32(ctx);
}

void store_checksum(uint8_t* rdram, GuestCpuContext* ctx, uint32_t buffer, uint32_t size) {
    qv::call_guest(rdram, ctx, func_801F75A4, buffer, size);
}

// A slot above 3 names no record (and its note number, times record and
// slot record would lie outside their tables): the handler answers 5.
bool refuse_slot(GuestCpuContext* ctx, uint32_t slot) {
    if (slot < SaveNote::kSlotCount) return false;
    qv::return_u32(ctx, kInvalid);
    return true;
}

// Moves a record between guest memory and its place in the slot's note: on
// the Pak after one find, in EEPROM mode in the RAM image.
int32_t move_note_record(uint8_t* rdram, GuestCpuContext* ctx, uint32_t slot, uint32_t write, uint32_t offset,
                         uint32_t buffer, uint32_t size) {
    if (eeprom_mode(rdram)) {
        copy_with_image(rdram, buffer, offset, size, write);
        return 0;
    }
    SaveNoteAccess note(rdram, ctx, slot);
    const int32_t result = note.find();
    return result == 0 ? note.transfer(write, offset, size, buffer) : result;
}

}  // namespace

// Reads or writes the 256-byte record of a slot. A read succeeds only when
// the checksum matches and the slot holds the completion marker.
QV_GUEST_FUNCTION(0x801F6264, func_801F6264) {
    const uint32_t slot = ctx->u32(qv::reg::a0);
    const uint32_t write = ctx->u32(qv::reg::a1);
    if (refuse_slot(ctx, slot)) return;
    constexpr uint32_t kMarker = 0x18;  // 8 bytes
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    const uint32_t buffer = SaveSlotRecord::at(slot);
    if (write != 0) {
        for (uint32_t i = 0; i < SaveSlotRecord::kSize; ++i) {
            qv::call_guest(rdram, ctx, func_8029A7E4, kSlotRecordByteFormat, i, uint32_t{qv::read_u8(rdram, buffer + i)});
        }
    }
    qv::call_guest(rdram, ctx, func_8029A7E4, kSlotRecordFormat, slot, write);
    if (write != 0) store_checksum(rdram, ctx, buffer, SaveSlotRecord::kSize);

    int32_t result = 0;
    if (slot_on_eeprom(rdram)) {
        if (gEepromPresent.get(rdram) != 0 && gDebugControlsEnabled.get(rdram) == 0) {
            qv::call_guest(rdram, ctx, write != 0 ? osEepromLongWrite : osEepromLongRead, GameQueues::kController, 0u,
                           buffer, SaveSlotRecord::kSize);
        } else if (write != 0) {  // nothing answered: the record stays in RAM
            copy_with_image(rdram, buffer, SaveNote::kSlotRecord, SaveSlotRecord::kSize, kWrite);
            qv::copy_guest_bytes(rdram, gSaveRecordCopy, buffer, SaveSlotRecord::kSize);
        } else {
            qv::copy_guest_bytes(rdram, gSaveImage + SaveNote::kSlotRecord, gSaveRecordCopy, SaveSlotRecord::kSize);
            copy_with_image(rdram, buffer, SaveNote::kSlotRecord, SaveSlotRecord::kSize, kRead);
        }
    } else {
        SaveNoteAccess note(rdram, ctx, slot);
        for (uint32_t i = 0; i < kFindAttempts; ++i) {
            result = note.find();
            if (result == 0) break;
        }
        if (result == 0) {
            for (uint32_t i = 0; i < kFindAttempts; ++i) {
                result = note.transfer(write, SaveNote::kSlotRecord, SaveSlotRecord::kSize, buffer);
                if (result == 0) break;
            }
        }
    }
    if (write == 0 && result == 0) result = verify(rdram, ctx, buffer, SaveSlotRecord::kSize);
    if (write == 0 && result == 0) {
        qv::write_u32(rdram, frame.at(kMarker), 0);
        qv::write_u32(rdram, frame.at(kMarker + 4), 0);
        qv::call_guest(rdram, ctx, func_801F6BD0, slot, frame.at(kMarker));
        if (qv::read_u32(rdram, frame.at(kMarker)) != qv::kSaveCompletionMarkerWords.first ||
            qv::read_u32(rdram, frame.at(kMarker + 4)) != qv::kSaveCompletionMarkerWords.second) {
            result = SaveThread::kDataCheckFailed;
        }
    }
    qv::return_s32(ctx, result);
}

// Reads or writes the 32-byte times record of a level for a slot.
QV_GUEST_FUNCTION(0x801F65C4, func_801F65C4) {
    const uint32_t slot = ctx->u32(qv::reg::a0);
    const uint32_t level = ctx->u32(qv::reg::a1);
    const uint32_t write = ctx->u32(qv::reg::a2);
    if (refuse_slot(ctx, slot)) return;
    const uint32_t buffer = LevelTimes::at(slot);
    const uint32_t offset = SaveNote::kTimes + LevelTimes::kSize * level;
    if (write != 0) store_checksum(rdram, ctx, buffer, LevelTimes::kSize);
    int32_t result = move_note_record(rdram, ctx, slot, write, offset, buffer, LevelTimes::kSize);
    if (!eeprom_mode(rdram)) {
        for (uint32_t i = 0; i < kTimeEntriesShown; ++i) {
            const uint32_t time = qv::read_u16(rdram, buffer + 2u * qv::read_u8(rdram, gTimeSlotTable.at(i)));
            qv::call_guest(rdram, ctx, func_8029A7E4, kTimesFormat, write, i, time);
        }
    }
    if (write == 0 && result == 0) result = verify(rdram, ctx, buffer, LevelTimes::kSize);
    qv::return_s32(ctx, result);
}

// EEPROM mode only: the per-level time entries, two to an EEPROM block.
QV_GUEST_FUNCTION(0x801F67E4, func_801F67E4) {
    const uint32_t slot = ctx->u32(qv::reg::a0);
    const uint32_t level = ctx->u32(qv::reg::a1);
    const uint32_t write = ctx->u32(qv::reg::a2);
    if (refuse_slot(ctx, slot)) return;
    if (!eeprom_mode(rdram)) {
        qv::return_u32(ctx, 0);
        return;
    }
    auto entry = [](uint32_t l) { return gEepromTimeEntries.address + 4 * l; };
    const uint32_t block = (4 * level + 256) / 8;
    const uint32_t block_image = gEepromTimeEntries.address + 8 * (level / 2);
    int32_t result = 0;
    if (write == 0) {
        qv::call_guest(rdram, ctx, osEepromRead, GameQueues::kController, block, block_image);
        for (uint32_t l = level; l <= level + 1; ++l) {
            if (!progress_has_time(rdram, slot, l) || LevelMission::untimed(l)) continue;
            const uint16_t time = qv::read_u16(rdram, entry(l));
            const uint16_t check = static_cast<uint16_t>(qv::read_u16(rdram, entry(l) + 2) ^ kTimeCheck);
            qv::write_u16(rdram, time_entry_address(rdram, slot, l), time);
            qv::call_guest(rdram, ctx, func_8029A7E4, kEepromTimeReadFormat, l, uint32_t{time}, uint32_t{check});
            if (check != time) result = SaveThread::kDataCheckFailed;
        }
    } else {
        const uint16_t time = qv::read_u16(rdram, time_entry_address(rdram, slot, level));
        qv::write_u16(rdram, entry(level), time);
        qv::write_u16(rdram, entry(level) + 2, static_cast<uint16_t>(time ^ kTimeCheck));
        qv::call_guest(rdram, ctx, func_8029A7E4, kEepromTimeWriteFormat, level, uint32_t{time});
        qv::call_guest(rdram, ctx, osEepromWrite, GameQueues::kController, block, block_image);
    }
    qv::return_s32(ctx, result);
}

// Reads or writes the 64-byte course record of a level for a slot; course
// levels are numbered among the levels of kind 1.
QV_GUEST_FUNCTION(0x801F6CA4, func_801F6CA4) {
    const uint32_t slot = ctx->u32(qv::reg::a0);
    const uint32_t level = ctx->u32(qv::reg::a1);
    const uint32_t write = ctx->u32(qv::reg::a2);
    if (refuse_slot(ctx, slot)) return;
    uint32_t course = 0;
    for (uint32_t l = 0; l < level; ++l) {
        const uint8_t kind = qv::read_u8(rdram, LevelMission::at(static_cast<int32_t>(l)) + LevelMission::kKind);
        if (kind == kCourseKind && !LevelMission::untimed(l)) ++course;
    }
    const uint32_t offset = SaveNote::kCourses + CourseRecord::kSize * course;
    if (write != 0) store_checksum(rdram, ctx, CourseRecord::kInstance, CourseRecord::kSize);
    int32_t result = move_note_record(rdram, ctx, slot, write, offset, CourseRecord::kInstance, CourseRecord::kSize);
    if (write == 0 && result == 0) result = verify(rdram, ctx, CourseRecord::kInstance, CourseRecord::kSize);
    qv::return_s32(ctx, result);
}

// Writes a slot's marker (a2 first word, a3 second; a1 is not read). On the
// Pak the slot's note is found first, by its identity, and only it is
// written: the note number left from an earlier request may name another
// note, or none.
QV_GUEST_FUNCTION(0x801F6AF4, func_801F6AF4) {
    const uint32_t slot = ctx->u32(qv::reg::a0);
    const uint32_t first = ctx->u32(qv::reg::a2);
    const uint32_t second = ctx->u32(qv::reg::a3);
    if (refuse_slot(ctx, slot)) return;
    const MarkerBlock block(rdram, ctx);
    qv::write_u32(rdram, block.address(), first);
    qv::write_u32(rdram, block.address() + 4, second);
    if (slot_on_eeprom(rdram)) {
        qv::call_guest(rdram, ctx, osEepromWrite, GameQueues::kController, kEepromMarkerBlock, block.address());
        qv::return_u32(ctx, 0);
        return;
    }
    qv::call_guest(rdram, ctx, func_8029A7E4, kMarkerWriteFormat, first, second);
    int32_t result = 0;
    {
        SaveNoteAccess note(rdram, ctx, slot);
        result = note.find();
        if (result == 0) result = note.transfer(kWrite, SaveNote::kMarkerBlock, SaveNote::kMarkerBlockSize, block.address());
    }
    qv::return_s32(ctx, result);
}

// Reads a slot's marker into 8 bytes at a1.
QV_GUEST_FUNCTION(0x801F6BD0, func_801F6BD0) {
    const uint32_t slot = ctx->u32(qv::reg::a0);
    const uint32_t destination = ctx->u32(qv::reg::a1);
    if (eeprom_mode(rdram)) {
        qv::call_guest(rdram, ctx, osEepromRead, GameQueues::kController, kEepromMarkerBlock, destination);
        qv::return_u32(ctx, 0);
        return;
    }
    const MarkerBlock block(rdram, ctx);
    int32_t result = 0;
    {
        SaveNoteAccess note(rdram, ctx, slot);
        result = note.transfer(kRead, SaveNote::kMarkerBlock, SaveNote::kMarkerBlockSize, block.address());
    }
    qv::copy_guest_bytes(rdram, destination, block.address(), 8);
    qv::call_guest(rdram, ctx, func_8029A7E4, kMarkerReadFormat, qv::read_u32(rdram, block.address()),
                   qv::read_u32(rdram, block.address() + 4));
    qv::return_s32(ctx, result);
}

// Stores the checksum of n bytes in their last 4.
QV_GUEST_FUNCTION(0x801F75A4, func_801F75A4) {
    const uint32_t buffer = ctx->u32(qv::reg::a0);
    const uint32_t size = ctx->u32(qv::reg::a1);
    const std::array<uint8_t, 4> sums = checksum_of(rdram, ctx, buffer, size);
    qv::copy_to_guest(rdram, buffer + size - 4, sums);
    qv::return_u32(ctx, 0);
}

// Checks the checksum of n bytes: 0, or 451458 on the first differing byte.
// The checksum bytes stay cleared.
QV_GUEST_FUNCTION(0x801F76E4, func_801F76E4) {
    const uint32_t buffer = ctx->u32(qv::reg::a0);
    const uint32_t size = ctx->u32(qv::reg::a1);
    std::array<uint8_t, 4> stored{};
    qv::copy_from_guest(rdram, buffer + size - 4, stored);
    const std::array<uint8_t, 4> sums = checksum_of(rdram, ctx, buffer, size);
    qv::return_s32(ctx, stored == sums ? 0 : SaveThread::kDataCheckFailed);
}
