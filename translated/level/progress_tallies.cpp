// The progress tallies a level is judged by and the save-slot fields they
// come from: the progress init at level start, the result lines and the
// overall percentage, the level (re)start flow with the world snapshot, the
// pickup bits, the category announcements and the pause-screen result.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/level/level_globals.h"

namespace {

// The result lines, five 32-byte texts the front end's result windows show.
constexpr uint32_t kResultBuildingsText = 0x8036B9A8;
constexpr uint32_t kResultMoneyText = 0x8036B9C8;
constexpr uint32_t kResultTargetsText = 0x8036B9E8;
constexpr uint32_t kResultRdusText = 0x8036BA08;
constexpr uint32_t kResultTimeText = 0x8036BA28;

// Their formats in the game's data.
constexpr uint32_t kResultBuildingsFormat = 0x8030C8B0;
constexpr uint32_t kResultMoneyFormat = 0x8030C8C0;
constexpr uint32_t kResultTargetsFormat = 0x8030C8C8;
constexpr uint32_t kResultRdusFormat = 0x8030C8D8;
constexpr uint32_t kResultTimeFormat = 0x8030C8E8;

// The result windows' items: the main option table's and the front end's (WindowOption).
constexpr uint32_t kResultPauseFirstItem = 18;  // 18..21 the compared lines, 22 the time
constexpr uint32_t kResultPauseTimeItem = 22;
constexpr uint32_t kResultFrontFirstItem = 14;  // 14..17 the compared lines
constexpr uint16_t kResultItemReset = 0x400;

constexpr uint32_t kProgressPauseWindow = 6;  // the pause result's window record
constexpr uint32_t kProgressPauseRequest = 0x8006;
constexpr uint32_t kProgressPickupMessage = 71;
constexpr uint32_t kProgressAllDoneSound = 198;

// The save thread's reply queue, waited on after a save from the level select.
constexpr uint32_t kProgressBlock = 1;

uint32_t progress_level(const uint8_t* rdram) { return static_cast<uint32_t>(gCurrentLevel.get(rdram)); }
uint8_t progress_grade(const uint8_t* rdram) {
    return qv::read_u8(rdram, SaveSlotRecord::current(rdram) + SaveSlotRecord::kLevelGrade + progress_level(rdram));
}
bool progress_graded(uint8_t grade) { return grade >= 1 && grade <= 5; }
uint8_t progress_kind(const uint8_t* rdram) {
    return qv::read_u8(rdram, LevelMission::at(gCurrentLevel.get(rdram)) + LevelMission::kKind);
}
uint32_t tally_field(uint32_t field) { return Tally::kCurrent + field; }

// A count as a percentage of its total, 100 for a total of 0.
int32_t progress_percent(int32_t count, int32_t total) { return total == 0 ? 100 : count * 100 / total; }

void progress_or_u16(uint8_t* rdram, uint32_t address, uint16_t bits) {
    qv::write_u16(rdram, address, static_cast<uint16_t>(qv::read_u16(rdram, address) | bits));
}

// The pickup's bit in its level byte: (n + 31) mod 32; 8 and above is none.
uint32_t pickup_bit(uint32_t n) { return (n + 31) & 31; }
uint32_t pickup_byte(const uint8_t* rdram) {
    return SaveSlotRecord::current(rdram) + SaveSlotRecord::kPickups + progress_level(rdram);
}

}  // namespace

// Progress init at level start: the tally's record vehicle, record time and
// grade from the current slot; no category done yet.
QV_GUEST_FUNCTION(0x80285190, func_80285190) {
    const uint32_t slot = gSaveSlot.get(rdram);
    const uint32_t record = SaveSlotRecord::at(slot);
    const uint32_t level = progress_level(rdram);
    const uint8_t vehicle = qv::read_u8(rdram, record + SaveSlotRecord::kRecordVehicle + level);
    qv::write_u8(rdram, tally_field(Tally::kRecordVehicle), vehicle);
    const uint32_t type = progress_kind(rdram) == 1 ? 1u : qv::read_u8(rdram, tally_field(Tally::kRecordVehicle));
    const uint8_t time_class = qv::read_u8(rdram, gTimeSlotTable.address + type);
    qv::write_u32(rdram, tally_field(Tally::kTime), qv::read_u16(rdram, LevelTimes::at(slot) + 2u * time_class));
    const uint8_t grade = qv::read_u8(rdram, record + SaveSlotRecord::kLevelGrade + level);
    qv::write_u8(rdram, tally_field(Tally::kGrade), static_cast<uint8_t>(grade & 7));
    for (uint32_t i = 0; i < 4; ++i) qv::write_u8(rdram, gCategoryDone.at(i), 0);
    gLevelDoneBefore.set(rdram, progress_graded(grade) ? 1 : 0);
}

// Result text: the five result lines, the result windows' item flags and the
// overall percentage.
QV_GUEST_FUNCTION(0x802852EC, func_802852EC) {
    qv::GuestStackFrame frame(rdram, ctx, 0x30);
    const uint32_t time_text = frame.at(0x18);
    const uint8_t destroyed = qv::read_u8(rdram, tally_field(Tally::kBuildingsDestroyed));
    const uint8_t targets = qv::read_u8(rdram, tally_field(Tally::kTargets));
    const uint16_t rdus = qv::read_u16(rdram, tally_field(Tally::kRdusFound));
    const int32_t buildings_percent = progress_percent(destroyed, gBuildingsTotal.get(rdram));
    const int32_t targets_percent = progress_percent(targets, gTargetsTotal.get(rdram));
    const int32_t rdus_percent = progress_percent(rdus, gRduTotal.get(rdram));
    const uint32_t percent_sign = '%';

    qv::call_guest(rdram, ctx, sprintf, kResultBuildingsText, kResultBuildingsFormat, uint32_t{destroyed}, buildings_percent, percent_sign);
    qv::call_guest(rdram, ctx, sprintf, kResultMoneyText, kResultMoneyFormat, qv::read_u32(rdram, tally_field(Tally::kMoney)));
    qv::call_guest(rdram, ctx, sprintf, kResultTargetsText, kResultTargetsFormat, uint32_t{targets}, targets_percent, percent_sign);
    qv::call_guest(rdram, ctx, sprintf, kResultRdusText, kResultRdusFormat, uint32_t{rdus}, rdus_percent, percent_sign);
    qv::call_guest(rdram, ctx, func_80264A34, time_text, qv::read_u32(rdram, tally_field(Tally::kTime)), 0u);
    qv::call_guest(rdram, ctx, sprintf, kResultTimeText, kResultTimeFormat, time_text);

    for (uint32_t item = kResultPauseFirstItem; item <= kResultPauseTimeItem; ++item) {
        qv::write_u16(rdram, WindowOption::at(WindowOption::kMainTable, item) + WindowOption::kFlags, kResultItemReset);
    }
    for (uint32_t item = kResultFrontFirstItem; item < kResultFrontFirstItem + 4; ++item) {
        qv::write_u16(rdram, WindowOption::at(WindowOption::kFrontEndTable, item) + WindowOption::kFlags,
                      kResultItemReset);
    }
    const uint16_t requested = gGameStatePending.get(rdram) == state_lo(0x40) ? 0x100 : 0;
    const uint16_t animated = gGameState.get(rdram).lo_has(0x30C) ? 0x100 : 0;
    // Buildings, money, targets, RDUs: highlighted when they rose since the start.
    const bool rose[4] = {
        destroyed > qv::read_u8(rdram, Tally::kAtStart + Tally::kBuildingsDestroyed),
        qv::read_u32(rdram, tally_field(Tally::kMoney)) > qv::read_u32(rdram, Tally::kAtStart + Tally::kMoney),
        targets > qv::read_u8(rdram, Tally::kAtStart + Tally::kTargets),
        rdus > qv::read_u16(rdram, Tally::kAtStart + Tally::kRdusFound),
    };
    for (uint32_t line = 0; line < 4; ++line) {
        const uint16_t highlight = rose[line] ? static_cast<uint16_t>(4 | animated) : 0;
        progress_or_u16(
            rdram, WindowOption::at(WindowOption::kFrontEndTable, kResultFrontFirstItem + line) + WindowOption::kFlags,
            static_cast<uint16_t>(highlight | 0x80));
        progress_or_u16(rdram,
                        WindowOption::at(WindowOption::kMainTable, kResultPauseFirstItem + line) + WindowOption::kFlags,
                        static_cast<uint16_t>(highlight | 0x80 | requested));
    }
    progress_or_u16(rdram, WindowOption::at(WindowOption::kMainTable, kResultPauseTimeItem) + WindowOption::kFlags,
                    static_cast<uint16_t>(0x80 | requested));

    const uint32_t sum_all = static_cast<uint32_t>(buildings_percent + targets_percent + rdus_percent);
    const uint32_t sum_two = static_cast<uint32_t>(buildings_percent + rdus_percent);
    qv::return_u32(ctx, gSaveToEeprom.get(rdram) == 0 ? sum_all / 3 : sum_two / 2);
}

// Level (re)start flow: the mode switch, the save reply after a level-select
// save, the level start (from the world snapshot for a played kind-1 level)
// and the three tally copies.
QV_GUEST_FUNCTION(0x80285814, func_80285814) {
    gFrontEndLoaded.set(rdram, 1);
    qv::call_guest(rdram, ctx, func_80255DC8);
    if (gGameState.get(rdram) == state_lo(0x4000)) qv::call_guest(rdram, ctx, osRecvMesg, SaveThread::kReplyQueue, 0u, kProgressBlock);
    uint32_t restored = 0;
    const uint8_t grade = progress_grade(rdram);
    if (progress_graded(grade) && progress_kind(rdram) == 1) {
        if (CourseRecord::has_snapshot_markers(rdram)) {
            qv::call_guest(rdram, ctx, func_80256A34, 0u);
            qv::call_guest(rdram, ctx, func_802C4E58, CourseRecord::kInstance, uint32_t{grade == 5 ? uint8_t{4} : grade});
            qv::call_guest(rdram, ctx, func_802C4BF0, CourseRecord::kInstance);
            qv::call_guest(rdram, ctx, func_802C1DD0, 0u);
            qv::call_guest(rdram, ctx, func_80264C20, CourseRecord::kInstance);
            restored = 1;
        } else {
            qv::call_guest(rdram, ctx, func_80256A34, CourseRecord::kInstance);
        }
    } else {
        qv::call_guest(rdram, ctx, func_80256A34, 0u);
    }
    qv::call_guest(rdram, ctx, func_80285A78, Tally::kCurrent, Tally::kAtStart);
    qv::call_guest(rdram, ctx, func_80285A78, Tally::kCurrent, Tally::kCopyA);
    qv::call_guest(rdram, ctx, func_80285A78, Tally::kCurrent, Tally::kCopyB);
    qv::return_u32(ctx, restored);
}

// Tally copy (source, destination): 16 bytes, one by one.
QV_GUEST_FUNCTION(0x80285A78, func_80285A78) {
    const uint32_t source = ctx->u32(qv::reg::a0);
    const uint32_t destination = ctx->u32(qv::reg::a1);
    for (uint32_t i = 0; i < Tally::kSize; ++i) qv::write_u8(rdram, destination + i, qv::read_u8(rdram, source + i));
}

// Records pickup n of the level in the current slot.
QV_GUEST_FUNCTION(0x80285AB0, func_80285AB0) {
    const uint32_t bit = pickup_bit(ctx->u32(qv::reg::a0) & 0xFF);
    gSaveFlags.set(rdram, static_cast<uint8_t>(gSaveFlags.get(rdram) | 2));
    const uint32_t byte = pickup_byte(rdram);
    if (bit < 8) qv::write_u8(rdram, byte, static_cast<uint8_t>(qv::read_u8(rdram, byte) | (1u << bit)));
}

// 1 when pickup n of the level is recorded in the current slot.
QV_GUEST_FUNCTION(0x80285B10, func_80285B10) {
    const uint32_t bit = pickup_bit(ctx->u32(qv::reg::a0) & 0xFF);
    qv::return_u32(ctx, (uint32_t{qv::read_u8(rdram, pickup_byte(rdram))} >> bit) & 1);
}

// A pickup collected on a level already played (not of kind 1) from the slot
// the game started with: save the level's pickups and leave for the level select.
QV_GUEST_FUNCTION(0x80285B68, func_80285B68) {
    if (!gGameState.get(rdram).lo_has(0x104)) return;
    if (!progress_graded(progress_grade(rdram)) || progress_kind(rdram) == 1) return;
    if (gSaveSlot.get(rdram) != gPlaySlot.get(rdram)) return;
    qv::call_guest(rdram, ctx, func_802CF5B0);
    gPauseRequest.set(rdram, 1);
    qv::call_guest(rdram, ctx, func_80275270, 0u, 0x4000u, 1.25f);
    qv::write_u8(rdram, gByte_8039C53C.at(gSaveSlot.get(rdram)), static_cast<uint8_t>(progress_level(rdram) + 1));
    gPickupFinish.set(rdram, 1);
}

QV_GUEST_FUNCTION(0x80285CA0, func_80285CA0) { qv::call_guest(rdram, ctx, func_8026AD30, kProgressPickupMessage); }

// Category announcements of a kind-1 level: RDUs, targets, buildings, then
// all three; the last category completed in a frame is the one announced.
QV_GUEST_FUNCTION(0x80285CC0, func_80285CC0) {
    uint32_t window = 0;
    uint32_t sound = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        if (qv::read_u8(rdram, gCategoryDone.at(i)) != 0) continue;
        bool done = false;
        switch (i) {
        case 0:
            done = qv::read_u16(rdram, tally_field(Tally::kRdusFound)) == gRduTotal.get(rdram);
            break;
        case 1:
            done = qv::read_u8(rdram, tally_field(Tally::kTargets)) == gTargetsTotal.get(rdram);
            break;
        case 2:
            qv::call_guest(rdram, ctx, func_802C1DD0, 0u);
            done = qv::read_u8(rdram, tally_field(Tally::kBuildingsDestroyed)) == gBuildingsTotal.get(rdram);
            break;
        default:
            done = qv::read_u8(rdram, gCategoryDone.at(0)) != 0 && qv::read_u8(rdram, gCategoryDone.at(1)) != 0 &&
                   qv::read_u8(rdram, gCategoryDone.at(2)) != 0;
            break;
        }
        if (!done) continue;
        qv::write_u8(rdram, gCategoryDone.at(i), 1);
        window = 57 + i;
        sound = i == 3 ? kProgressAllDoneSound : 0;
    }
    if (window == 0 || gPlayFrames.get(rdram) == 0) return;
    qv::call_guest(rdram, ctx, func_8026B10C);
    if ((qv::result_u32(ctx) & 0x8000) == 0) qv::call_guest(rdram, ctx, func_8026AF6C, window | 0x8000);
    if (sound != 0) start_sound(rdram, ctx, sound);
}

// Pause-screen result (the game clock when the pause began): the result lines
// with the time played so far, the tally kept as the new start, and the
// result window.
QV_GUEST_FUNCTION(0x80285EF4, func_80285EF4) {
    const uint32_t start = ctx->u32(qv::reg::a0);
    qv::call_guest(rdram, ctx, func_8028604C, Scheduler::unpaused_retraces(rdram) - start);
    const uint32_t elapsed = qv::result_u32(ctx);
    qv::call_guest(rdram, ctx, func_802C1DD0, 0u);
    const uint32_t time = tally_field(Tally::kTime);
    qv::write_u32(rdram, time, qv::read_u32(rdram, time) + elapsed);
    qv::call_guest(rdram, ctx, func_802852EC);
    qv::write_u32(rdram, time, qv::read_u32(rdram, time) - elapsed);
    qv::call_guest(rdram, ctx, func_80285A78, Tally::kCurrent, Tally::kAtStart);
    for (const uint32_t item : {23u, 24u}) {
        const uint32_t flags = WindowOption::at(WindowOption::kMainTable, item) + WindowOption::kFlags;
        qv::write_u16(rdram, flags, static_cast<uint16_t>((qv::read_u16(rdram, flags) & ~1u) | 0x800));
    }
    const uint32_t flags17 = WindowOption::at(WindowOption::kMainTable, 17) + WindowOption::kFlags;
    qv::write_u16(rdram, flags17, static_cast<uint16_t>((qv::read_u16(rdram, flags17) | 1) & ~0x800u));
    const uint32_t window = WindowRecord::at(kProgressPauseWindow);
    qv::write_u16(rdram, window + WindowRecord::kCursor, 0x11);
    qv::write_u32(rdram, window + WindowRecord::kFlags, qv::read_u32(rdram, window + WindowRecord::kFlags) | 0x80);
    qv::call_guest(rdram, ctx, func_8026AF6C, kProgressPauseRequest);
    qv::write_u16(rdram, window + WindowRecord::kCloseSeconds, 0);
    gPauseRequest.set(rdram, 1);
}

// 1 when the current slot has played the level (grade 1..5).
QV_GUEST_FUNCTION(0x80286090, func_80286090) {
    const uint32_t level = ctx->u32(qv::reg::a0);
    qv::return_u32(ctx, SaveSlotRecord::level_recorded(rdram, gSaveSlot.get(rdram), static_cast<int32_t>(level)) ? 1u : 0u);
}
