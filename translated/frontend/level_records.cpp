// The per-level results of the slot in use: the game state a chosen level
// starts in, the rank a score earns, the bonus items of the current level,
// the level kinds rewritten for the level select, the requests that load a
// chosen level's records, and the flush that writes the pending results.
#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_records.h"
#include "translated/frontend/level_record_requests.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace requests = level_record_requests;

namespace {

using LevelMenuRecord::kLevels;
using LevelMenuRecord::kListEnd;
constexpr uint32_t kCountedBonuses = 2;

using LevelMission::kCourseKind;
constexpr uint8_t kLockedKinds = 0x81, kKindShownAsDone = 0x80;
constexpr uint8_t kRank4Stage = 12;
constexpr uint8_t kLateStage = 11;

constexpr uint32_t kStateRanked = 0x80, kStateMessage = 0x800, kStateVehicleSelection = 0x20000000;

constexpr uint32_t kFlushFormat = 0x8020EBBC;

}  // namespace

// a0 = level (low byte): the game state the level starts in, as a pair:
// v0 = 0, v1 = 0x80 when the slot has a rank in it, else 0x800 for a level
// of kind bit 0x80 or 0x01, else the vehicle selection (0x20000000).
QV_GUEST_FUNCTION(0x801ECA50, func_801ECA50) {
    const int32_t level = static_cast<int32_t>(ctx->u32(qv::reg::a0) & 0xFF);
    uint32_t state = kStateVehicleSelection;
    if (SaveSlotRecord::level_recorded(rdram, gSaveSlot.get(rdram), level)) {
        state = kStateRanked;
    } else if ((qv::read_u8(rdram, LevelInfoRecord::at(level) + LevelInfoRecord::kKind) & kLockedKinds) != 0) {
        state = kStateMessage;
    }
    ctx->set_u32(qv::reg::v0, 0);
    ctx->set_u32(qv::reg::v1, state);
}

// The requests for the level just chosen on the level select (gCurrentLevel):
// a ranked level's course record (kind 1 only) and times record are read, an
// unranked one's times record cleared. The reply asked for is left for the
// next receiver on the reply queue.
QV_GUEST_FUNCTION(0x801ECB18, func_801ECB18) {
    qv::call_guest(rdram, ctx, func_801FE018, 8u);
    gSaveFlags.set(rdram, 0);
    gByte_803643D5.set(rdram, 0);
    const uint32_t slot = gSaveSlot.get(rdram);
    const int32_t level = gCurrentLevel.get(rdram);
    const auto level_byte = static_cast<uint32_t>(level);
    if (SaveSlotRecord::level_recorded(rdram, slot, level)) {
        if (qv::read_u8(rdram, LevelInfoRecord::at(level) + LevelInfoRecord::kKind) == kCourseKind) {
            requests::post(rdram, ctx, requests::kReadCourse, slot, level_byte, false);
        }
        requests::post(rdram, ctx, requests::kReadTimes, slot, level_byte, true);
        return;
    }
    requests::post(rdram, ctx, requests::kNothing, slot, level_byte, true);
    qv::call_guest(rdram, ctx, func_801F8354, uint32_t{gSaveSlot.get(rdram)});
}

// Writes the results of every slot that has a level pending, slot 0 first,
// each group of writes between a start and an end marker; the music is
// silenced before the first. A slot whose end marker fails keeps its pending
// level, so that the next flush writes its results again.
QV_GUEST_FUNCTION(0x801ECC8C, func_801ECC8C) {
    qv::GuestStackFrame frame(rdram, ctx, 0x28);
    const uint32_t reply = frame.at(0x20);
    bool silenced = false;
    for (uint32_t slot = 0; slot < SaveSlotRecord::kCount; ++slot) {
        const uint8_t pending = qv::read_u8(rdram, gByte_8039C53C.at(slot));
        if (pending == 0) continue;
        const uint32_t level = pending - 1u;
        if (!silenced) {
            qv::call_guest(rdram, ctx, func_80261570, 0.0f);
            silenced = true;
        }
        requests::post(rdram, ctx, requests::kStartMarker, slot, 0, false);
        qv::call_guest(rdram, ctx, func_8029A7E4, kFlushFormat, slot, level);
        qv::write_u8(rdram, SaveSlotRecord::at(slot) + SaveSlotRecord::kLastLevel,
                     static_cast<uint8_t>(gCurrentLevel.get(rdram)));
        requests::post(rdram, ctx, requests::kWriteSlot, slot, level, false);
        requests::post(rdram, ctx, requests::kWriteTimes, slot, level, false);
        requests::post(rdram, ctx, requests::kWriteTimeEntry, slot, level, false);
        const uint8_t course = gPendingRecordLevel.get(rdram);
        if (course != 0 && slot == gSaveSlot.get(rdram)) {
            requests::post(rdram, ctx, requests::kWriteCourse, slot, course - 1u, false);
            gPendingRecordLevel.set(rdram, 0);
        }
        const uint32_t answer = requests::ask(rdram, ctx, requests::kEndMarker, slot, 0, reply);
        if (answer != 0) {
            qv::write_event_line(qv::format_text(
                "{\"event\":\"level_results_kept\",\"slot\":%u,\"level\":%u,\"reply\":%u}\n", slot, level, answer));
            continue;
        }
        qv::write_u8(rdram, gByte_8039C53C.at(slot), 0);
    }
}

// The level kinds the level select reads: every level of kind bits 0x81
// becomes 0x80 (shown as done) from progress stage 11 on while the level
// select is the requested state, else 1.
QV_GUEST_FUNCTION(0x801ECE9C, func_801ECE9C) {
    const uint8_t stage = qv::read_u8(rdram, SaveSlotRecord::current(rdram) + SaveSlotRecord::kStoryStep);
    for (uint32_t level = 0; level < kLevels; ++level) {
        const uint32_t kind = LevelInfoRecord::at(static_cast<int32_t>(level)) + LevelInfoRecord::kKind;
        if ((qv::read_u8(rdram, kind) & kLockedKinds) == 0) continue;
        const bool shown_as_done = stage >= kLateStage && gGameStatePending.get(rdram) == state_lo(0x4000);
        qv::write_u8(rdram, kind, shown_as_done ? kKindShownAsDone : kCourseKind);
    }
}

// v0 = the bonus items of the current level the slot has collected, counting
// the first two of its list (signed byte), or -1 when the level has none.
QV_GUEST_FUNCTION(0x801EF1E0, func_801EF1E0) {
    const auto level = static_cast<uint32_t>(gCurrentLevel.get(rdram));
    const uint32_t list = LevelMenuRecord::at(level) + LevelMenuRecord::kBonusLevels;
    if (qv::read_s8(rdram, list) == kListEnd) return qv::return_s32(ctx, -1);
    const uint8_t collected = qv::read_u8(rdram, SaveSlotRecord::current(rdram) + SaveSlotRecord::kPickups + level);
    int8_t count = 0;
    for (uint32_t k = 0; k < kCountedBonuses; ++k) {
        if (qv::read_s8(rdram, list + k) == kListEnd) break;
        if ((collected >> k & 1) != 0) ++count;
    }
    qv::return_s32(ctx, count);
}

// a0 = score (u16; lower is better), a1 = level (byte), a2 = progress stage
// (byte): v0 = the rank a score at or below a threshold earns, 4 only from
// stage 12 on, 5 above every threshold.
QV_GUEST_FUNCTION(0x801EF2BC, func_801EF2BC) {
    const auto score = static_cast<uint16_t>(ctx->u32(qv::reg::a0));
    const auto level = static_cast<int32_t>(ctx->u32(qv::reg::a1) & 0xFF);
    const auto stage = static_cast<uint8_t>(ctx->u32(qv::reg::a2));
    const uint32_t thresholds = LevelInfoRecord::at(level) + LevelInfoRecord::kRankScores;
    auto within = [rdram, thresholds, score](uint32_t k) { return score <= qv::read_u16(rdram, thresholds + 2 * k); };
    uint32_t rank = 5;
    if (within(0) && stage >= kRank4Stage) rank = 4;
    else if (within(1)) rank = 3;
    else if (within(2)) rank = 2;
    else if (within(3)) rank = 1;
    qv::return_u32(ctx, rank);
}
