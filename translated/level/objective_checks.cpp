// The per-frame objective checks, one per objective kind: each compares a
// progress count with the level's target, raises the objective trigger when it
// is reached (and, for the building kinds, the fail trigger when the player
// falls below the floor) and formats the count text of the HUD. The lap mode
// times laps of a course of four quadrants driven in a fixed order.
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"

namespace {


// The count formats of the game's data.
constexpr uint32_t kCountRdusFormat = 0x8030934C;
constexpr uint32_t kCountBuildingsFormat = 0x80309354;
constexpr uint32_t kCountTargetsFormat = 0x8030935C;
constexpr uint32_t kCountLevel50Format = 0x80309364;
constexpr uint32_t kCountWorldTargetsFormat = 0x8030936C;
constexpr uint32_t kCountMoneyFormat = 0x80309374;
constexpr uint32_t kLastLapFormat = 0x803093A4;
constexpr uint32_t kLapsLeftFormat = 0x803093B0;
constexpr uint32_t kTempoFactor = 0x80309588;  // double

// The laps-left window and its two text words (item 35 of the window items).
constexpr uint32_t kLapsLeftWindow = 0x8008;
constexpr uint32_t kLapMessageItem = 35;
constexpr uint32_t kLapMessageSecondLine = 0x80367D28;

// Lap mode holds four laps: four lap times and four 20-byte time lines.
constexpr uint32_t kLapRoom = 4;
constexpr uint32_t kLapLineBytes = 20;
static_assert(kLapRoom * kLapLineBytes == 80, "the lap lines fill gStatusText");

constexpr uint32_t kLapsBreak = 0x802633E0;

uint32_t objective_mission(const uint8_t* rdram) { return gLevelMission.get(rdram); }
uint32_t objective_target(const uint8_t* rdram) { return qv::read_u32(rdram, objective_mission(rdram) + LevelMission::kTarget); }
uint8_t objective_destroyed(const uint8_t* rdram) { return qv::read_u8(rdram, Tally::kCurrent + Tally::kBuildingsDestroyed); }
int32_t objective_player(const uint8_t* rdram, uint32_t axis) { return qv::shift_right_arith(qv::read_s32(rdram, gPlayerPos.at(axis)), 5); }

template <class... Args>
void objective_call(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* function, Args... args) {
    qv::call_guest(rdram, ctx, function, args...);
}

// The building kinds fail a player below the floor: the terrain module's
// height where it runs, else the mission record's.
void objective_fall_check(uint8_t* rdram, GuestCpuContext* ctx) {
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    int32_t floor = qv::read_s16(rdram, objective_mission(rdram) + LevelMission::kFloor);
    if (gRippleActive.get(rdram) != 0) {
        const uint32_t height = frame.at(0x18);
        objective_call(rdram, ctx, func_8027EED8, static_cast<uint32_t>(objective_player(rdram, 0)), static_cast<uint32_t>(objective_player(rdram, 2)), height);
        floor = qv::read_s16(rdram, height);
    }
    if (objective_player(rdram, 1) < floor) gFailRequest.set(rdram, 1);
}

// The lap mode, step by step.
class LapMode {
public:
    LapMode(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, 0x20) {}

    void run() {
        const uint32_t laps = objective_target(rdram_);
        if (laps > kLapRoom) qv::fatal_event("lap_target", objective_mission(rdram_));
        if (gLap.get(rdram_) == 0) {
            if (!in_start_area()) return;
            gLap.set(rdram_, 1);
            gLapCheckpoints.set(rdram_, 0);
            gPrevQuadrant.set(rdram_, sequence(0));
            gBestLap.set(rdram_, 1);
            gBestLapTime.set(rdram_, 0xFFFF);
        }
        gQuadrant.set(rdram_, quadrant());
        const uint16_t lap_time = time_this_lap();
        const uint8_t passed = gLapCheckpoints.get(rdram_);
        if (passed < 4 && gPrevQuadrant.get(rdram_) == sequence(passed) &&
            gQuadrant.get(rdram_) == sequence((passed + 1u) % 4u)) {
            gLapCheckpoints.set(rdram_, static_cast<uint8_t>(passed + 1));
        }
        if (gLapCheckpoints.get(rdram_) == 4 && in_start_area()) end_lap(lap_time, laps);
        gPrevQuadrant.set(rdram_, gQuadrant.get(rdram_));
        const uint32_t lines = std::min<uint32_t>(gLap.get(rdram_), laps);
        for (uint32_t i = 0; i < lines; ++i) {
            objective_call(rdram_, ctx_, func_80264A34, gStatusText.at(kLapLineBytes * i), uint32_t{qv::read_u16(rdram_, gLapTimes.at(i))}, 0u);
        }
    }

private:
    uint16_t corner(uint32_t field) const { return qv::read_u16(rdram_, objective_mission(rdram_) + field); }
    uint8_t sequence(uint32_t i) const { return qv::read_u8(rdram_, objective_mission(rdram_) + LevelMission::kQuadrants + i); }

    bool in_start_area() {
        objective_call(rdram_, ctx_, func_8026394C, static_cast<uint32_t>(objective_player(rdram_, 0)), static_cast<uint32_t>(objective_player(rdram_, 2)),
             uint32_t{corner(LevelMission::kStartMinX)}, uint32_t{corner(LevelMission::kStartMinZ)},
             uint32_t{corner(LevelMission::kStartMaxX)}, uint32_t{corner(LevelMission::kStartMaxZ)});
        return qv::result_u32(ctx_) != 0;
    }

    // zi x 2 + xi: 0..3 inside the course rectangle.
    uint8_t quadrant() const {
        const int32_t x0 = corner(LevelMission::kCourseX0), z0 = corner(LevelMission::kCourseZ0);
        const int32_t x1 = corner(LevelMission::kCourseX1), z1 = corner(LevelMission::kCourseZ1);
        const int32_t zi = qv::div32(objective_player(rdram_, 2) - z0, (z1 - z0) >> 1, kLapsBreak).quotient;
        const int32_t xi = qv::div32(objective_player(rdram_, 0) - x0, (x1 - x0) >> 1, kLapsBreak).quotient;
        return static_cast<uint8_t>(zi * 2 + xi);
    }

    // The play time so far less the earlier laps, kept as this lap's time
    // (a lap past the fourth has no room and is not kept).
    uint16_t time_this_lap() {
        objective_call(rdram_, ctx_, func_8028604C, Scheduler::unpaused_retraces(rdram_) - gLevelStartTick.get(rdram_));
        uint32_t time = qv::result_u32(ctx_);
        const uint32_t lap = gLap.get(rdram_);
        for (uint32_t i = 0; i + 1 < lap && i < kLapRoom; ++i) time -= qv::read_u16(rdram_, gLapTimes.at(i));
        if (lap <= kLapRoom) qv::write_u16(rdram_, gLapTimes.at(lap - 1), static_cast<uint16_t>(time));
        return static_cast<uint16_t>(time);
    }

    void end_lap(uint16_t lap_time, uint32_t laps) {
        const uint8_t lap = gLap.get(rdram_);
        if (lap_time < gBestLapTime.get(rdram_)) {
            gBestLap.set(rdram_, lap);
            gBestLapTime.set(rdram_, lap_time);
        }
        if (lap >= laps) {
            gCompleteRequest.set(rdram_, 1);
        } else {
            const uint32_t left = laps - lap;
            if (gPaused.get(rdram_) == 0) objective_call(rdram_, ctx_, func_8026AF6C, kLapsLeftWindow);
            if (left == 1) {
                objective_call(rdram_, ctx_, sprintf, gLapMessageText.address, kLastLapFormat);
            } else {
                objective_call(rdram_, ctx_, sprintf, gLapMessageText.address, kLapsLeftFormat, left);
            }
            const uint32_t item = WindowOption::at(WindowOption::kMainTable, kLapMessageItem);
            qv::write_u32(rdram_, item + WindowOption::kText, gLapMessageText.address);
            qv::write_u32(rdram_, item + WindowOption::kWideText, kLapMessageSecondLine);
            objective_call(rdram_, ctx_, alCSPGetTempo, gMusicPlayer.get(rdram_));
            const int32_t tempo = qv::result_s32(ctx_);
            objective_call(rdram_, ctx_, alCSPSetTempo, gMusicPlayer.get(rdram_),
                 qv::trunc_w(static_cast<double>(tempo) * qv::read_f64(rdram_, kTempoFactor)));
        }
        gLap.set(rdram_, static_cast<uint8_t>(lap + 1));
        gLapCheckpoints.set(rdram_, 0);
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;  // the start-area test's two stack words
};

}  // namespace

// RDUs, kinds 16 and 64: met once the RDUs found reach the target.
QV_GUEST_FUNCTION(0x80262FD0, func_80262FD0) {
    const uint16_t found = qv::read_u16(rdram, Tally::kCurrent + Tally::kRdusFound);
    if (found >= objective_target(rdram)) gCompleteRequest.set(rdram, 1);
    objective_call(rdram, ctx, sprintf, gStatusText.address, kCountRdusFormat, uint32_t{found}, objective_target(rdram));
}

// Buildings, kind 4: met once the buildings destroyed reach the target.
QV_GUEST_FUNCTION(0x8026303C, func_8026303C) {
    objective_call(rdram, ctx, func_802C1DD0, 0u);
    if (objective_destroyed(rdram) >= objective_target(rdram)) gCompleteRequest.set(rdram, 1);
    objective_fall_check(rdram, ctx);
    objective_call(rdram, ctx, sprintf, gStatusText.address, kCountBuildingsFormat, uint32_t{objective_destroyed(rdram)},
         uint32_t{gBuildingsTotal.get(rdram)});
}

// Target buildings, kinds 32 and 128: kind 32 is met when every target
// building is destroyed, kind 128 by the world's success flag (and on level 50
// by the destroyed targets too).
QV_GUEST_FUNCTION(0x80263140, func_80263140) {
    objective_call(rdram, ctx, func_802C1DD0, 1u);
    const bool all_destroyed = objective_destroyed(rdram) >= gBuildingsTotal.get(rdram);
    const bool kind_32 = gLevelKind.get(rdram) == 32;
    const bool level_50 = gCurrentLevel.get(rdram) == 50;
    if (kind_32) {
        if (all_destroyed) gCompleteRequest.set(rdram, 1);
    } else {
        if (gByte_803F7806.get(rdram) != 0) gCompleteRequest.set(rdram, 1);
        if (level_50 && all_destroyed) gCompleteRequest.set(rdram, 1);
    }
    objective_fall_check(rdram, ctx);
    const uint32_t total = gBuildingsTotal.get(rdram);
    if (kind_32 || level_50) {
        objective_call(rdram, ctx, sprintf, gStatusText.address, kind_32 ? kCountTargetsFormat : kCountLevel50Format,
             uint32_t{objective_destroyed(rdram)}, total);
    } else {
        objective_call(rdram, ctx, func_802C1B1C);
        const uint32_t met = qv::result_u32(ctx) & 0xFF;
        objective_call(rdram, ctx, sprintf, gStatusText.address, kCountWorldTargetsFormat, met, total);
    }
}

// Money, kind 8: met once the money reaches the target; the text shows what is
// still missing, never less than 0.
QV_GUEST_FUNCTION(0x80263358, func_80263358) {
    objective_call(rdram, ctx, func_802C1DD0, 0u);
    const uint32_t money = qv::read_u32(rdram, Tally::kCurrent + Tally::kMoney);
    if (money >= objective_target(rdram)) gCompleteRequest.set(rdram, 1);
    const int32_t missing = static_cast<int32_t>(objective_target(rdram) - money);
    objective_call(rdram, ctx, sprintf, gStatusText.address, kCountMoneyFormat, static_cast<uint32_t>(missing < 0 ? 0 : missing));
}

// LapMode, kind 2.
QV_GUEST_FUNCTION(0x802633E0, func_802633E0) { LapMode(rdram, ctx).run(); }

// a0 = x, a1 = z, a2 = xmin, a3 = zmin, +16 = xmax, +20 = zmax (all s16):
// 1 when the point lies in the half-open rectangle.
QV_GUEST_FUNCTION(0x8026394C, func_8026394C) {
    auto arg = [&](uint32_t i) { return static_cast<int16_t>(qv::guest_arg_u32(rdram, ctx, i)); };
    const int16_t x = arg(0), z = arg(1);
    const bool inside = arg(2) <= x && x < arg(4) && arg(3) <= z && z < arg(5);
    qv::return_u32(ctx, inside ? 1 : 0);
}
