// Keeping the current slot's level records consistent: the levels that ranked
// levels lead to are opened, a slot's times record is cleared for a level it
// has no rank in, and, when a saved game is taken up, every level of the slot
// is walked once to read its best times and rewrite its records.
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/frontend/level_record_requests.h"
#include "translated/game/debug_check.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace requests = level_record_requests;

namespace {

using LevelMenuRecord::kLevels;
using LevelMenuRecord::kListEnd;
constexpr uint32_t kTimeKinds = 16;
using LevelMission::kCourseKind;

// The check that the front-end segment is in memory.
constexpr uint32_t kCheckFile = 0x8020FF34, kCheckCondition = 0x8020FF60, kCheckMessage = 0x8020FF70;
constexpr uint32_t kCheckLine = 279;

constexpr uint32_t kPassFormat = 0x80210670;

bool ranked(uint8_t state) { return state >= 1 && state <= 5; }

}  // namespace

// a0 = the state newly opened levels get (low byte; the callers pass 8).
// Opens the neighbours of every ranked level that are not locked, and the
// levels its collected bonuses lead to; a level already opened keeps its state.
QV_GUEST_FUNCTION(0x801FE018, func_801FE018) {
    const uint8_t opened = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    const uint32_t record = SaveSlotRecord::current(rdram);
    gCurrentSlotRecord.set(rdram, record);
    auto state = [record](uint32_t level) { return record + SaveSlotRecord::kLevelGrade + level; };
    for (uint32_t level = 0; level < kLevels; ++level) {
        if (!ranked(qv::read_u8(rdram, state(level)))) continue;
        const uint32_t menu = LevelMenuRecord::at(level);
        for (uint32_t j = 0; j < LevelMenuRecord::kNeighbourCount; ++j) {
            const int8_t next = qv::read_s8(rdram, menu + LevelMenuRecord::kNeighbours + j);
            if (next == kListEnd) break;
            const auto k = static_cast<uint8_t>(next);
            if (qv::read_u8(rdram, state(k)) != 0) continue;
            qv::call_guest(rdram, ctx, func_801FE760, uint32_t{k});
            if (qv::result_u32(ctx) == 0) qv::write_u8(rdram, state(k), opened);
        }
        const uint8_t bonuses = qv::read_u8(rdram, record + SaveSlotRecord::kPickups + level);
        for (uint32_t j = 0; j < LevelMenuRecord::kBonusLevelCount; ++j) {
            const int8_t next = qv::read_s8(rdram, menu + LevelMenuRecord::kBonusLevels + j);
            if (next == kListEnd) break;
            const auto k = static_cast<uint8_t>(next);
            if ((bonuses >> j & 1) != 0 && qv::read_u8(rdram, state(k)) == 0) qv::write_u8(rdram, state(k), opened);
        }
    }
}

// a0 = slot (low byte). Clears the slot's times record unless the slot has a
// rank in the current level.
QV_GUEST_FUNCTION(0x801F8354, func_801F8354) {
    const uint32_t slot = ctx->u32(qv::reg::a0) & 0xFF;
    if (gFrontEndLoaded.get(rdram) == 0)
        debug_check(rdram, ctx, kCheckFile, kCheckCondition, kCheckMessage, kCheckLine);
    if (SaveSlotRecord::level_recorded(rdram, slot, gCurrentLevel.get(rdram))) return;
    for (uint32_t kind = 0; kind < kTimeKinds; ++kind) qv::write_u16(rdram, LevelTimes::entry(rdram, slot, kind), 0);
}

// The pass over the current slot when a saved game is taken up: the best-time
// words of each pair of levels are read (request 10); each ranked level but
// the three untimed ones gets its course record rewritten when it has one
// (with the snapshot markers in front), its times record cleared, its best
// time put in place and the times record written. v0 = 0, or the first
// non-zero answer to a request 10, which ends the pass there.
QV_GUEST_FUNCTION(0x80201E80, func_80201E80) {
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    const uint32_t reply = frame.at(0x18);
    qv::call_guest(rdram, ctx, func_8029A7E4, kPassFormat);
    uint32_t result = 0;
    for (uint32_t level = 0; level < kLevels && result == 0; ++level) {
        const uint32_t slot = gSaveSlot.get(rdram);
        if (level % 2 == 0) result = requests::ask(rdram, ctx, requests::kReadTimeEntries, slot, level, reply);
        if (result != 0 || !SaveSlotRecord::level_recorded(rdram, slot, static_cast<int32_t>(level)) ||
            LevelMission::untimed(level)) {
            continue;
        }
        if (qv::read_u8(rdram, LevelInfoRecord::at(static_cast<int32_t>(level)) + LevelInfoRecord::kKind) ==
            kCourseKind) {
            CourseRecord::write_snapshot_markers(rdram);
            requests::ask(rdram, ctx, requests::kWriteCourse, slot, level, reply);
        }
        qv::call_guest(rdram, ctx, func_801F8354, uint32_t{gSaveSlot.get(rdram)});
        const uint8_t vehicle = qv::read_u8(rdram, SaveSlotRecord::at(slot) + SaveSlotRecord::kRecordVehicle + level);
        qv::write_u16(rdram, LevelTimes::entry(rdram, slot, vehicle),
                      qv::read_u16(rdram, gEepromTimeEntries.at(level)));
        requests::ask(rdram, ctx, requests::kWriteTimes, slot, level, reply);
    }
    qv::return_u32(ctx, result);
}
