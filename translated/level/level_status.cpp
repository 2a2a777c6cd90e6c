// The level status: the level start steps that copy per-level view and camera
// values out of the game's tables, the status init, the per-frame timer with
// its countdown, the failure and completion requests and the objective check,
// the briefing and count-in of the intro, and the time conversions.
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace {

// Values the level start copies for modules of other code.
constexpr qv::GuestVar<uint32_t> gWord_80367C0C{0x80367C0C};  // second word of the window choice

// Tables of the game's data.
constexpr uint32_t kWideViewLevels = 0x802E8F30;  // five level bytes
constexpr uint32_t kWideViewLevelCount = 5;
constexpr uint32_t kStartValuesRecord = 0x802E8F68;  // byte level, s16 x, y, z, s16 at +8
constexpr uint32_t kFixedEyeRecords = 0x802E8F74;    // byte level, s16 x, y, z; 8 bytes each
constexpr uint32_t kFixedEyeRecordCount = 4;
constexpr uint32_t kFixedEyeRecordSize = 8;
constexpr uint32_t kHudSpriteRecords = 0x802F49F4;  // 48 bytes each
constexpr uint32_t kHudSpriteRecordSize = 48;
constexpr uint32_t kDefaultTargetName = 0x802E9F90;
constexpr uint32_t kDefaultTargetWord = 0x802E9F9C;
constexpr uint32_t kPluralSuffix = 0x802E9FA0;  // two characters: [minutes != 1]
constexpr uint32_t kBriefingSpareLines[2] = {0x80367C68, 0x80367CB8};
// The briefing's window items (36 and 37): their two text words each.
constexpr uint32_t kBriefingGoalItem = 36, kBriefingTimeItem = 37;

// The briefing formats of the game's data.
constexpr uint32_t kBriefingLapsFormat = 0x803092B0;
constexpr uint32_t kBriefingLevel52Format = 0x803092C4;
constexpr uint32_t kBriefingBuildingsFormat = 0x803092D8;
constexpr uint32_t kBriefingLevel50Format = 0x803092E8;
constexpr uint32_t kBriefingTargetsFormat = 0x803092FC;
constexpr uint32_t kBriefingMoneyFormat = 0x80309310;
constexpr uint32_t kBriefingRdusFormat = 0x80309324;
constexpr uint32_t kBriefingTimeFormat = 0x80309334;

// The start banner's five images, one ROM block loaded to the heap.
constexpr uint32_t kBannerRom = 0x6A32B0;
constexpr uint32_t kBannerRomEnd = 0x6A8DA0;
constexpr uint32_t kBannerImageBytes = 0x8000;
constexpr uint32_t kBannerImageCount = 5;

// HUD sprite sets by objective kind.
constexpr uint8_t kBuildingSprites = 6, kRduSprites = 9;

// Sounds of the timer and the briefing.
constexpr uint32_t kLastSecondSound = 163;  // 163 - seconds left: 154..163 for 9..0
constexpr uint32_t kFailEventSound = 60;
constexpr uint32_t kCountSound = 150, kGoSound = 153;

constexpr GameState kStatusIntro = state_lo(0x2000);
constexpr GameState kStatusPlay = state_lo(0x4);
constexpr GameState kStatusLevelOver = state_lo(0x4000000);
constexpr GameState kStatusReplay = state_lo(0x40);
constexpr uint32_t kStatusFailedWindow = 0xA00E;
constexpr uint32_t kBriefingWindowId = 0x8009;
constexpr uint16_t kStatusTimeCap = 59999;

uint32_t status_mission(const uint8_t* rdram) { return gLevelMission.get(rdram); }
uint16_t status_time_limit(const uint8_t* rdram) { return qv::read_u16(rdram, status_mission(rdram) + LevelMission::kTimeLimit); }

// An s16 of a table, in world units (x 32).
int32_t status_world_units(const uint8_t* rdram, uint32_t address) {
    return qv::shift_left(qv::read_s16(rdram, address), 5);
}

// The level status init, step by step.
class LevelStatusInit {
public:
    LevelStatusInit(uint8_t* rdram, GuestCpuContext* ctx, uint8_t level)
        : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kFrameSize), level_(level) {}

    void run() {
        fixed_eye();
        mission_values();
        gIntroStartCount.set(rdram_, Scheduler::retrace_count(rdram_));
        gIntroStage.set(rdram_, -1);
        gHudYOffset.set(rdram_, 0);
        const uint8_t set = sprite_set();
        if (kind_ != 1 && kind_ != 128 && entered_ == kStatusIntro) load_banner();
        banner_and_boost();
        load_sprites(set);
        if (entered_.lo_has(0x440)) {
            call(func_80264A34, gTimerText.address, uint32_t{static_cast<uint16_t>(status_time_limit(rdram_) - gTimeLeft.get(rdram_))}, 0u);
        } else {
            gLap.set(rdram_, 0);
        }
    }

private:
    static constexpr uint32_t kFrameSize = 0x28;  // six outgoing words, then the size word
    static constexpr uint32_t kSizeWord = 0x20;

    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }

    void fixed_eye() {
        gCameraFixedMode.set(rdram_, 0);
        for (uint32_t i = 0; i < kFixedEyeRecordCount; ++i) {
            const uint32_t record = kFixedEyeRecords + i * kFixedEyeRecordSize;
            if (qv::read_u8(rdram_, record) != level_) continue;
            gCameraFixedMode.set(rdram_, 1);
            for (uint32_t axis = 0; axis < 3; ++axis) {
                qv::write_s32(rdram_, gCameraFixedEye.at(axis), qv::shift_left(qv::read_s16(rdram_, record + 2 + 2 * axis), 16));
            }
            return;
        }
    }

    void mission_values() {
        const uint32_t record = LevelMission::at(level_);
        gLevelMission.set(rdram_, record);
        gWord_803F7C10.set(rdram_, status_world_units(rdram_, record + LevelMission::kViewValueA));
        gWord_803F7C14.set(rdram_, status_world_units(rdram_, record + LevelMission::kViewValueB));
        gCameraCollideEnabled.set(rdram_, qv::read_u8(rdram_, record + LevelMission::kCameraCollide));
        gCameraHeightMax.set(rdram_, qv::shift_left(qv::read_s32(rdram_, record + LevelMission::kCameraHeightMax), 5));
        gCameraHeightStep.set(rdram_, qv::read_s16(rdram_, record + LevelMission::kCameraHeightStep));
        gCameraProbeHeight.set(rdram_, qv::shift_left(qv::read_u16(rdram_, record + LevelMission::kCameraProbeHeight), 5));
    }

    uint8_t sprite_set() {
        uint8_t set = 0;
        switch (kind_) {
        case 4:
        case 128:
            set = kBuildingSprites;
            break;
        case 16:
        case 64:
            set = kRduSprites;
            gHudYOffset.set(rdram_, -2);
            break;
        case 32:
            call(func_8026FA38, gTargetName.address, gWord_80367C0C.address);
            set = static_cast<uint8_t>(qv::result_u32(ctx_));
            gHudYOffset.set(rdram_, 2);
            break;
        default:
            break;
        }
        if (set == kBuildingSprites) {
            gHudYOffset.set(rdram_, 6);
            gTargetName.set(rdram_, kDefaultTargetName);
            gWord_80367C0C.set(rdram_, qv::read_u32(rdram_, kDefaultTargetWord));
        }
        return set;
    }

    void load_banner() {
        const uint32_t size_word = frame_.at(kSizeWord);
        const uint32_t images = gHeapTop.get(rdram_);
        qv::write_u32(rdram_, size_word, kBannerRomEnd - kBannerRom);
        call(func_8028B4C4, kBannerRom, images, size_word, 10u, 0u, 1u);
        for (uint32_t n = 0; n < kBannerImageCount; ++n) {
            qv::write_u32(rdram_, gStartBannerImages.at(n), images + n * kBannerImageBytes);
        }
        gHeapTop.set(rdram_, images + qv::read_u32(rdram_, size_word));
    }

    void banner_and_boost() {
        gStartBannerState.set(rdram_, kind_ != 1 && entered_ != kStatusReplay ? 1 : 0);
        gBoostGiven.set(rdram_, 0);
        gEarlyPress.set(rdram_, 0);
        gBoostPending.set(rdram_, 0);
        if (entered_ != kStatusReplay) gBoostEarned.set(rdram_, 0);
    }

    void load_sprites(uint8_t set) {
        if (set == 0) {
            gHudSprite.set(rdram_, 0);
            return;
        }
        const uint32_t record = kHudSpriteRecords + set * kHudSpriteRecordSize;
        gHudSprite.set(rdram_, record);
        float scale = 1.0f;
        if (qv::read_u8(rdram_, status_mission(rdram_) + LevelMission::kKind) == 32) scale = qv::read_f32(rdram_, record + 0x28) * 0.5f;
        call(func_80272C5C, record + 0x06, 0u, uint32_t{qv::read_u8(rdram_, record + 0x04)},
             uint32_t{qv::read_u8(rdram_, record + 0x2C)}, uint32_t{qv::read_u8(rdram_, record + 0x2D)}, scale);
        gHudSpriteBase.set(rdram_, static_cast<uint8_t>(qv::result_u32(ctx_)));
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;
    uint8_t level_;
    uint32_t kind_ = gLevelKind.get(rdram_);
    GameState entered_ = gGameStatePending.get(rdram_);
};

// One frame of the level status.
class LevelStatusUpdate {
public:
    LevelStatusUpdate(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    void run() {
        if (gLevelComplete.get(rdram_) == 0 && gLevelFailed.get(rdram_) == 0) {
            call(func_8028604C, Scheduler::unpaused_retraces(rdram_) - gLevelStartTick.get(rdram_));
            const uint16_t elapsed = static_cast<uint16_t>(qv::result_u32(ctx_));
            const uint16_t limit = status_time_limit(rdram_);
            gTimeLeft.set(rdram_, static_cast<uint16_t>(limit - std::min(limit, elapsed)));
        }
        call(func_80264A34, gTimerText.address, uint32_t{gTimeLeft.get(rdram_)}, 0u);
        const GameState state = gGameState.get(rdram_);
        if (state == kStatusIntro) {
            call(func_80262840);
        } else if (state == kStatusLevelOver) {
            level_over();
        } else {
            play();
        }
    }

private:
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }

    void level_over() {
        if (gLevelFailed.get(rdram_) == 0) return;
        call(func_802753C0);
        if (qv::result_u32(ctx_) != 0 || gWindowState.get(rdram_) != 1) return;
        const uint32_t target = SaveSlotRecord::current_level_recorded(rdram_) ? 0x8000000u : 0x40u;
        call(func_80275270, 0u, target, 0.25f);
    }

    void play() {
        countdown();
        if (gCollisionStop.get(rdram_) != 0) {
            if (gLevelKind.get(rdram_) == 64) start_sound(rdram_, ctx_, kFailEventSound);
            gFailRequest.set(rdram_, 1);
        }
        if (gLevelFailed.get(rdram_) != 0) {
            call(func_80260A10);
            call(func_802609F0);
            call(func_8026AF6C, kStatusFailedWindow);
            gWindowNextId.set(rdram_, -1);
            gGameStatePending.set(rdram_, kStatusLevelOver);
        } else if (gLevelComplete.get(rdram_) != 0) {
            gGameStatePending.set(rdram_, kStatusLevelOver);
        } else {
            objective_check();
        }
    }

    void countdown() {
        const uint16_t left = gTimeLeft.get(rdram_);
        if (left == 0) {
            gFailRequest.set(rdram_, 1);
            return;
        }
        const uint16_t seconds = static_cast<uint16_t>(left / 10);
        gSecondsLeft.set(rdram_, seconds);
        if (seconds < 10 && seconds != gLastCountdownSecond.get(rdram_)) start_sound(rdram_, ctx_, kLastSecondSound - seconds);
        gLastCountdownSecond.set(rdram_, seconds);
    }

    void objective_check() {
        switch (gLevelKind.get(rdram_)) {
        case 2:
            call(func_802633E0);
            break;
        case 4:
            call(func_8026303C);
            break;
        case 8:
            call(func_80263358);
            break;
        case 16:
        case 64:
            call(func_80262FD0);
            break;
        case 32:
        case 128:
            call(func_80263140);
            break;
        default:
            break;  // kind 1 and unknown kinds have no check
        }
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
};

// The briefing and count-in of the intro state.
class LevelBriefing {
public:
    LevelBriefing(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, 0x20) {}

    void run() {
        const uint32_t stage = (Scheduler::retrace_count(rdram_) - gIntroStartCount.get(rdram_)) / 60;
        if (stage != static_cast<uint32_t>(gIntroStage.get(rdram_)) && stage < 5) {
            if (stage == 0) {
                open_briefing();
            } else if (stage < 4) {
                start_sound(rdram_, ctx_, kCountSound);
            } else {
                start_sound(rdram_, ctx_, kGoSound);
            }
        }
        gIntroStage.set(rdram_, static_cast<int32_t>(stage));
        // Play follows the count-in; a frame that came more than a second
        // late (past stage 4) still starts it, or the level would never begin.
        if (stage >= 4 && gPausedFrameIndex.get(rdram_) == gFrameIndex.get(rdram_)) gGameStatePending.set(rdram_, kStatusPlay);
    }

private:
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }

    void open_briefing() {
        for (const uint32_t line : kBriefingSpareLines) qv::write_u16(rdram_, line, 0x0FFF);
        goal_line();
        const uint16_t limit = status_time_limit(rdram_);
        const uint32_t minutes = limit / 600u;
        const uint32_t plural = qv::read_u8(rdram_, kPluralSuffix + (minutes != 1 ? 1 : 0));
        call(sprintf, gBriefingTimeText.address, kBriefingTimeFormat, minutes, plural, (limit / 10u) % 60u);
        const uint32_t goal_item = WindowOption::at(WindowOption::kMainTable, kBriefingGoalItem);
        const uint32_t time_item = WindowOption::at(WindowOption::kMainTable, kBriefingTimeItem);
        qv::write_u32(rdram_, goal_item + WindowOption::kText, gBriefingGoalText.address);
        qv::write_u32(rdram_, goal_item + WindowOption::kWideText, kBriefingSpareLines[0]);
        qv::write_u32(rdram_, time_item + WindowOption::kText, gBriefingTimeText.address);
        qv::write_u32(rdram_, time_item + WindowOption::kWideText, kBriefingSpareLines[1]);
        call(func_8026AF6C, kBriefingWindowId);
        call(func_8026205C, 0u);
        start_sound(rdram_, ctx_, qv::result_u32(ctx_));
    }

    void goal_line() {
        const uint32_t text = gBriefingGoalText.address;
        const uint32_t target = qv::read_u32(rdram_, status_mission(rdram_) + LevelMission::kTarget);
        const int32_t level = gCurrentLevel.get(rdram_);
        switch (gLevelKind.get(rdram_)) {
        case 2:
            call(sprintf, text, kBriefingLapsFormat, target);
            break;
        case 8:
            call(sprintf, text, kBriefingMoneyFormat, target);
            break;
        case 16:
        case 64:
            call(sprintf, text, kBriefingRdusFormat, target);
            break;
        case 4:
        case 32:
            if (level == 52) {
                call(sprintf, text, kBriefingLevel52Format);
            } else {
                call(sprintf, text, kBriefingBuildingsFormat, gTargetName.get(rdram_));
            }
            break;
        case 128:
            call(sprintf, text, level == 50 ? kBriefingLevel50Format : kBriefingTargetsFormat);
            break;
        default:
            break;  // the line keeps what it held
        }
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;  // the time line's fifth argument
};

}  // namespace

// a0 = level: the level object module's position from the level's mission record.
QV_GUEST_FUNCTION(0x802621DC, func_802621DC) {
    const uint32_t record = LevelMission::at(static_cast<uint8_t>(ctx->u32(qv::reg::a0)));
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_s32(rdram, gLevelViewPoint.at(axis), status_world_units(rdram, record + LevelMission::kObjectPosition + 2 * axis));
    }
}

// a0 = level: the start values of the one level whose vehicle module reads them.
QV_GUEST_FUNCTION(0x80262238, func_80262238) {
    const uint8_t level = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    gByte_803EFEC8.set(rdram, 0);
    if (qv::read_u8(rdram, kStartValuesRecord) != level) return;
    gByte_803EFEC8.set(rdram, 1);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_s32(rdram, gWord_803EFEB0.at(axis), status_world_units(rdram, kStartValuesRecord + 2 + 2 * axis));
    }
    qv::write_s32(rdram, gWord_803EFEB0.at(3), status_world_units(rdram, kStartValuesRecord + 8));
}

// a0 = level: 80 degrees of view on the levels of the wide-view table, else 45.
QV_GUEST_FUNCTION(0x80262150, func_80262150) {
    const uint8_t level = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    gFieldOfViewY.set(rdram, 45.0f);
    gWideView.set(rdram, 0);
    for (uint32_t i = 0; i < kWideViewLevelCount; ++i) {
        if (qv::read_u8(rdram, kWideViewLevels + i) != level) continue;
        gFieldOfViewY.set(rdram, 80.0f);
        gWideView.set(rdram, 1);
        return;
    }
}

// a0 = level: the level status init, after the building recount; the state
// being entered is the pending pair.
QV_GUEST_FUNCTION(0x80262320, func_80262320) { LevelStatusInit(rdram, ctx, static_cast<uint8_t>(ctx->u32(qv::reg::a0))).run(); }

// The level status of one frame of the timed states.
QV_GUEST_FUNCTION(0x80262BF4, func_80262BF4) { LevelStatusUpdate(rdram, ctx).run(); }

// The intro: briefing window at second 0, beeps at seconds 1 to 3, the final
// tone at second 4, then the play request.
QV_GUEST_FUNCTION(0x80262840, func_80262840) { LevelBriefing(rdram, ctx).run(); }

// The time left after a completed level: on a lap course the time of the laps
// driven; a negative difference becomes 0.
QV_GUEST_FUNCTION(0x80264AEC, func_80264AEC) {
    if (gLevelKind.get(rdram) == 2 && gLap.get(rdram) >= 2) {
        const uint32_t laps = std::min<uint32_t>(gLap.get(rdram) - 1u, 4u);  // gLapTimes holds four
        uint32_t driven = 0;
        for (uint32_t i = 0; i < laps; ++i) driven += qv::read_u16(rdram, gLapTimes.at(i));
        gTimeLeft.set(rdram, static_cast<uint16_t>(status_time_limit(rdram) - driven));
    }
    if (gTimeLeft.get(rdram) >= 60000) gTimeLeft.set(rdram, 0);
}

// a0 = retrace count: v0 = tenths of a second, at most 59999.
QV_GUEST_FUNCTION(0x8028604C, func_8028604C) {
    const uint32_t tenths = ctx->u32(qv::reg::a0) / 6;
    qv::return_u32(ctx, tenths > kStatusTimeCap ? kStatusTimeCap : tenths);
}

// a0 = tenths of a second (u16): v0 = the retrace count.
QV_GUEST_FUNCTION(0x80286038, func_80286038) { qv::return_u32(ctx, static_cast<uint16_t>(ctx->u32(qv::reg::a0)) * 6u); }
