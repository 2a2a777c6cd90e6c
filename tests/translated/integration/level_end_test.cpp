// The end of the synthetic image's first level, won and lost, through the
// game's own frame step, level status, window system and level-end steps on
// guest memory that holds the image's code segment: both buildings driven
// down complete the level, the result window opens and closes by itself and
// the level fades to the result state; the timer run out fails it, the
// time-up window opens and closes and the level fades to the replay state,
// whose window offers to try again or to quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "host/input/input_menu_hooks.h"
#include "tests/support/call_recorder.h"
#include "tests/support/driven_level.h"
#include "tests/support/format_arguments.h"
#include "tests/support/sync_message_fakes.h"
#include "tests/support/window_hook_fakes.h"
#include "tests/support/synthetic_level.h"
#include "tests/support/synthetic_level_end.h"
#include "tests/support/synthetic_level_select.h"
#include "tests/support/synthetic_rom.h"
#include "translated/render/render_globals.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace level_end_test {

using namespace qv::test;

constexpr uint32_t kCodeSegment = 0x802447C0, kFrontEndSegment = 0x801E7000;
constexpr uint8_t kType1 = 1;
constexpr uint16_t kButtonA = 0x8000;
constexpr int32_t kUnit = 32;
constexpr uint32_t kRetracesPerFrame = 2;
constexpr uint32_t kPlayStart = 1000;  // the game clock when play began
constexpr int16_t kWindowOpen = 2;
constexpr uint32_t kFramesPerSecond = 60 / kRetracesPerFrame;

// The first level in play on guest memory holding the image's code segment,
// its frames run as the game loop runs them: the frame step, then the
// retraces of a frame, then the requested state made current. The level
// status, the window system and the pause step are the real ones.
class FirstLevelEnd : public DrivenLevelTest {
protected:
    FirstLevelEnd() {
        seed_bytes(kCodeSegment, synthetic_code_segment());
        // What the level start clears of the segment's first words.
        gPaused.set(rdram(), 0);
        gResumeRequest.set(rdram(), 0);
        gCurrentLevel.set(rdram(), kSyntheticFirstLevel);
        gLevelKind.set(rdram(), kSyntheticFirstLevelKind);
        gSelectedVehicleType.set(rdram(), kType1);
        gCameraYaw.set(rdram(), 135.0f);
        start_level_block(synthetic_demo_level(), make_synthetic_rom());
        {
            // The level status init, as the level start from the vehicle selection runs it.
            SyncMessageFakes dma;
            gGameStatePending.set(rdram(), state_lo(0x2000));
            qv::call_guest(rdram(), ctx(), func_80262320, uint32_t{kSyntheticFirstLevel});
            gGameStatePending.set(rdram(), GameState{});
        }
        gWindowState.set(rdram(), 1);
        gWindowCurrentId.set(rdram(), -1);
        gWindowNextId.set(rdram(), -1);
        gLevelStartTick.set(rdram(), kPlayStart);
        qv::write_u32(rdram(), Scheduler::kInstance + Scheduler::kUnpausedRetraces, kPlayStart);
        qv::write_u32(rdram(), Scheduler::kInstance + Scheduler::kRetraceCount, kPlayStart);
        for (const char* real : {"func_80262BF4", "func_8026BBD0", "func_8024BDA4", "func_8026AF6C", "func_8026B10C"}) calls_.on(real).real();
        calls_.on("func_80275270", 3);  // the screen fade: its target state
        calls_.on("func_8025E2CC").real();
        for (const char* music : {"func_80260A10", "func_802609F0", "func_80260E2C", "func_80278318"}) calls_.on(music);
        calls_.on("func_80277EDC", 4);
        calls_.on("alCSPGetState", 1);  // the result music has stopped
        qv::InputMenuHooks menus;
        // The port's menus stay closed.
        menus.pc_menu_open_hook = [](uint8_t*, GuestCpuContext*) { return false; };
        menus.pc_menu_is_open = [] { return false; };
        menus.main_menu_is_active = [] { return false; };
        qv::set_input_menu_hooks(menus);
    }
    ~FirstLevelEnd() override { qv::set_input_menu_hooks({}); }

    // One frame, then the retraces it took and the state it asked for.
    FrameState frame(const PadInput& pad = {}) {
        const FrameState state = run_frame(pad);
        // The level status's draw runs the level-complete step in the level-over state.
        if (gGameState.get(rdram()) == state_lo(0x4000000) && gLevelComplete.get(rdram()) != 0) {
            qv::call_guest(rdram(), ctx(), func_8025E2CC, 0x80700000u, 0u, 0u);
        }
        for (const std::string& line : calls_.lines()) {  // the frame's and the level-complete step's
            if (line.starts_with("func_80275270")) fades_.push_back(line);
            if (line.starts_with("func_8026AF6C")) window_requests_.push_back(line);
        }
        if (gWindowCurrentId.get(rdram()) != -1 && gWindowState.get(rdram()) == kWindowOpen) {
            ++open_frames_[gWindowCurrentId.get(rdram())];
        }
        const uint32_t ticks = Scheduler::kInstance + Scheduler::kRetraceCount;
        qv::write_u32(rdram(), ticks, qv::read_u32(rdram(), ticks) + kRetracesPerFrame);
        if (gPaused.get(rdram()) == 0) {
            const uint32_t clock = Scheduler::kInstance + Scheduler::kUnpausedRetraces;
            qv::write_u32(rdram(), clock, qv::read_u32(rdram(), clock) + kRetracesPerFrame);
        }
        const GameState pending = gGameStatePending.get(rdram());
        if (pending != GameState{}) {
            states_.push_back(pending);
            gGameStatePrev.set(rdram(), gGameState.get(rdram()));
            gGameState.set(rdram(), pending);
            gGameStatePending.set(rdram(), GameState{});
        }
        return state;
    }

    uint8_t damage(uint32_t building) {
        return qv::read_u8(rdram(), BuildingRecord::part_damage(BuildingRecord::kFirst + building * BuildingRecord::kSize, 1));
    }

    // Walks to the vehicle, boards it and drives it into the first building,
    // then turns it towards the second and drives on into it: the frame that
    // wrecked the second, or -1.
    int drive_both_down(int limit) {
        int frame_count = 0;
        for (; frame_count < limit && frame({.stick_y = 70}).vehicle_type != kType1; ++frame_count) {
        }
        for (; frame_count < limit && damage(1) != 100; ++frame_count) {
            PadInput pad{.buttons = kButtonA};
            if (damage(0) == 100) pad.stick_x = steer_towards(kSyntheticSecondBuilding);
            frame(pad);
        }
        return damage(1) == 100 ? frame_count : -1;
    }

    // The stick that turns the vehicle towards the point (pushed right turns it anticlockwise).
    int8_t steer_towards(const LevelPoint& point) {
        const double dx = point.x * kUnit - qv::read_s32(rdram(), gPlayerPos.at(0));
        const double dz = point.z * kUnit - qv::read_s32(rdram(), gPlayerPos.at(2));
        const int want = static_cast<int>(std::lround(std::atan2(dx, dz) * 2048.0 / std::numbers::pi)) & 0xFFF;
        const int off = ((want - (gPlayerHeading.get(rdram()) & 0xFFF) + 2048) & 0xFFF) - 2048;
        if (std::abs(off) <= 60) return 0;
        return off > 0 ? -70 : 70;
    }

    CallRecorder hook_calls_;
    WindowHookFakes hooks_{hook_calls_};  // the port's menus stay closed
    // Frames until the level fades out (a fade is asked for), at most `limit`.
    void run_until_faded(int limit) {
        for (int k = 0; k < limit && fades_.empty(); ++k) frame();
    }

    std::vector<GameState> states_;           // the states the frames asked for, in order
    std::vector<std::string> fades_;          // the screen fades asked for (target state, seconds)
    std::vector<std::string> window_requests_;
    std::map<int16_t, int> open_frames_;      // frames each window was fully open
};

// Steering the vehicle into both buildings meets the objective: the level is
// won, its result window opens and closes by itself, and the level fades out
// to the result state with the time left held.
TEST_F(FirstLevelEnd, DrivingBothBuildingsDownWinsTheLevelAndItsResultWindowLeadsToTheResultState) {
    const int wrecked = drive_both_down(1200);
    ASSERT_GE(wrecked, 0) << "the vehicle never wrecked the second building";
    // The objective is met in the frame of the second wreck and latched at its
    // end; the next frame asks for the level-over state.
    for (int k = 0; k < 4 && gGameState.get(rdram()) == state_lo(0x4); ++k) frame({.buttons = kButtonA});
    EXPECT_EQ(states_, (std::vector<GameState>{state_lo(0x4000000)}));
    EXPECT_EQ(qv::read_u8(rdram(), Tally::kCurrent + Tally::kBuildingsDestroyed), 2);
    EXPECT_EQ(qv::read_guest_string(rdram(), gStatusText.address), "2/2");
    EXPECT_EQ(gLevelComplete.get(rdram()), 1);
    EXPECT_EQ(gLevelFailed.get(rdram()), 0);
    const uint16_t time_left = gTimeLeft.get(rdram());
    EXPECT_GT(time_left, 0);

    // The result window opens, stays for its seconds and closes by itself;
    // the level then fades out to the result state, the timer held.
    run_until_faded(30 * static_cast<int>(kFramesPerSecond));
    EXPECT_EQ(window_requests_, (std::vector<std::string>{"func_8026AF6C(0xA005)"}));
    EXPECT_GE(open_frames_[kSyntheticResultWindow], static_cast<int>(kSyntheticLevelEndWindowSeconds * kFramesPerSecond));
    EXPECT_EQ(fades_, (std::vector<std::string>{"func_80275270(0, 0x8000000, 0x3F400000)"}));
    EXPECT_EQ(gTimeLeft.get(rdram()), time_left);
    EXPECT_TRUE(events().empty()) << lines_of(events());
}

// Standing still, the driver lets the timer run out: the last ten seconds
// tick (sounds 154 to 163), the level fails as the time left reaches 0, the
// time-up window opens and closes by itself, and the level fades out to the
// replay state, the level not yet ranked in the slot.
TEST_F(FirstLevelEnd, TheTimerRunOutLosesTheLevelAndItsTimeUpWindowLeadsToTheReplayState) {
    // The run starts with the last 45 seconds of the level's hour left: the
    // level started that much earlier (the time left counts the retraces).
    constexpr uint16_t kLeft = 450;
    gLevelStartTick.set(rdram(), gLevelStartTick.get(rdram()) - (kSyntheticFirstLevelTime - kLeft) * 6u);
    const int limit_frames = kLeft * 6 / static_cast<int>(kRetracesPerFrame);
    int frames = 0;
    for (; frames < limit_frames + 10 && gLevelFailed.get(rdram()) == 0; ++frames) frame();
    ASSERT_EQ(gLevelFailed.get(rdram()), 1) << "the timer never ran out";
    EXPECT_NEAR(frames, limit_frames, 2);
    EXPECT_EQ(gTimeLeft.get(rdram()), 0);
    EXPECT_EQ(gLevelComplete.get(rdram()), 0);
    std::vector<int> countdown;
    for (int id : sounds_played()) {
        if (id >= 154 && id <= 163) countdown.push_back(id);
    }
    EXPECT_EQ(countdown, (std::vector<int>{154, 155, 156, 157, 158, 159, 160, 161, 162, 163}));

    frame();
    EXPECT_EQ(states_, (std::vector<GameState>{state_lo(0x4000000)}));
    EXPECT_EQ(window_requests_, (std::vector<std::string>{"func_8026AF6C(0xA00E)"}));
    run_until_faded(30 * static_cast<int>(kFramesPerSecond));
    EXPECT_GE(open_frames_[kSyntheticTimeUpWindow], static_cast<int>(kSyntheticLevelEndWindowSeconds * kFramesPerSecond));
    EXPECT_EQ(fades_, (std::vector<std::string>{"func_80275270(0, 0x40, 0x3E800000)"}));
    EXPECT_TRUE(events().empty()) << lines_of(events());
}

// Guest memory holding both of the image's segments, slot 0 as a new game
// leaves it (the intro level ranked 5), after a won run of the first level of
// `used` tenths in a vehicle of type 1: the game loop enters the result state
// from the level-over state, its frame handler stopping the loop.
class FirstLevelResult : public qv::test::GuestTest {
protected:
    static constexpr uint16_t kUsed = 230;  // past the rank-3 time, within the rank-2 time
    static_assert(kUsed > kSyntheticFirstLevelRankTimes[1] && kUsed <= kSyntheticFirstLevelRankTimes[2]);

    FirstLevelResult() {
        for (const auto& [base, first] : {std::pair{kCodeSegment, 0}, std::pair{kFrontEndSegment, 2}}) {
            std::vector<uint8_t> bytes = default_overlay_contents(first);
            const std::vector<uint8_t> second = default_overlay_contents(first + 1);
            bytes.insert(bytes.end(), second.begin(), second.end());
            seed_bytes(base, bytes);
        }
        gPaused.set(rdram(), 0);
        gResumeRequest.set(rdram(), 0);
        gSaveSlot.set(rdram(), 0);
        gPlaySlot.set(rdram(), 0);
        gLoadedSaveSlot.set(rdram(), 0);
        qv::write_u8(rdram(), SaveSlotRecord::at(0) + SaveSlotRecord::kLevelGrade + kSyntheticIntroLevel, 5);
        gCurrentLevel.set(rdram(), kSyntheticFirstLevel);
        gLevelKind.set(rdram(), kSyntheticFirstLevelKind);
        gSelectedVehicleType.set(rdram(), kType1);
        gLevelComplete.set(rdram(), 1);
        gTimeLeft.set(rdram(), static_cast<uint16_t>(kSyntheticFirstLevelTime - kUsed));
        qv::write_u8(rdram(), Tally::kCurrent + Tally::kBuildingsDestroyed, 2);

        calls_.on("func_80255AD0").effect([](uint8_t* r, GuestCpuContext*) {
            gGameState.set(r, state_lo(0x4000000));
            gGameStatePending.set(r, state_lo(0x8000000));
        });
        calls_.on("func_801FE990").stop_at(1);
        for (const char* name : {"osGetTime", "func_8025B2B8", "func_80255D34", "func_802753C0", "func_80261A44",
                                 "func_80255DC8", "func_802CF5B0", "func_80297960", "func_801F55D8", "func_801E8DCC",
                                 "func_801EC30C", "func_80200714", "func_801E8C40", "func_80272C5C", "func_802C1DD0"}) {
            calls_.on(name, 1);
        }
        calls_.on("func_80285110", 1);
        calls_.on("func_80261FB0", 1);
        calls_.on("func_8026AF6C", 1).real();
        calls_.on("func_8029A7E4").arguments([](const uint8_t* ram, const GuestCpuContext* c) {
            return 1 + qv::test::format_conversions(ram, c->u32(qv::reg::a0));
        });
    }

    void run_the_result_step() { EXPECT_THROW(func_80244930(rdram(), ctx()), RoutineStopped); }
    uint32_t slot() const { return SaveSlotRecord::at(0); }
    uint16_t option_flags(uint32_t option) {
        return qv::read_u16(rdram(), WindowOption::at(WindowOption::kFrontEndTable, option) + WindowOption::kFlags);
    }
    bool called(const std::string& line) const {
        const std::vector<std::string> lines = calls_.lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    CallRecorder calls_;
};

// The run's time is the limit less the time left; it earns rank 2 and its
// two points, the rank and the type go into slot 0's record, the time
// into its score block, and the level waits to be written. The result
// screen's window opens with the cursor on the level select, the level again
// offered, and the time line printed; the rank panel shows rank 2.
TEST_F(FirstLevelResult, AWonRunIsRankedAndRecordedInTheSlotAndItsResultWindowOpens) {
    run_the_result_step();
    EXPECT_EQ(qv::read_u32(rdram(), Tally::kCurrent + Tally::kTime), kUsed);
    EXPECT_EQ(qv::read_u8(rdram(), slot() + SaveSlotRecord::kLevelGrade + kSyntheticFirstLevel), 2);
    EXPECT_EQ(qv::read_u8(rdram(), slot() + SaveSlotRecord::kRecordVehicle + kSyntheticFirstLevel), kType1);
    EXPECT_EQ(qv::read_u16(rdram(), slot() + SaveSlotRecord::kProgressPoints), 2);
    EXPECT_EQ(qv::read_u8(rdram(), slot() + SaveSlotRecord::kRank), 0) << "no award below 12 points";
    EXPECT_EQ(qv::read_u16(rdram(), LevelTimes::entry(rdram(), 0, kType1)), kUsed);
    EXPECT_EQ(qv::read_u8(rdram(), gByte_8039C53C.at(0)), kSyntheticFirstLevel + 1);
    EXPECT_EQ(qv::read_u8(rdram(), 0x80364A60), 0) << "no award screen";

    const uint32_t window = WindowRecord::at(kSyntheticLevelEndWindow);
    static_assert(kSyntheticLevelEndWindow == 4);
    EXPECT_TRUE(called("func_8026AF6C(0x8004)")) << lines_of(calls_.lines());
    EXPECT_EQ(qv::read_u16(rdram(), window + WindowRecord::kCursor), kSyntheticLevelSelectOption);
    EXPECT_EQ(option_flags(kSyntheticReplayOption) & (WindowOption::kFlagSelectable | WindowOption::kFlagHidden),
              WindowOption::kFlagSelectable);
    EXPECT_EQ(qv::read_guest_string(rdram(), 0x8036BA28), "TIME 00:23.0");
    EXPECT_EQ(qv::read_guest_string(rdram(), 0x8036B980), kSyntheticFirstLevelCaption);
    EXPECT_TRUE(called("func_801EC30C(2)")) << lines_of(calls_.lines());
}

// After a lost run the replay state's window is the level kind's one of
// play: its first choice plays the level again, its second, like B, goes back
// to the level select, the level not being ranked in the slot.
TEST_F(FirstLevelResult, TheRetryWindowsChoicesRestartTheLevelOrLeaveForTheLevelSelect) {
    gLevelComplete.set(rdram(), 0);
    const uint32_t window = WindowRecord::at(qv::read_u8(rdram(), 0x802F4870 + 2));
    const uint16_t first = qv::read_u16(rdram(), window + WindowRecord::kFirstOption);
    ASSERT_EQ(qv::read_u16(rdram(), window + WindowRecord::kOptionCount), 2);
    const uint32_t selection = gWindowResult.address;
    struct Case {
        uint16_t answer;
        GameState next;
    };
    for (const Case& c : {Case{first, state_lo(0x2000)}, Case{static_cast<uint16_t>(first + 1), state_lo(0x4000)},
                          Case{0xFFFF, state_lo(0x4000)}}) {
        SCOPED_TRACE(c.answer);
        gGameState.set(rdram(), state_lo(0x40));
        gGameStatePending.set(rdram(), GameState{});
        qv::write_u16(rdram(), selection, c.answer);
        qv::call_guest(rdram(), ctx(), func_8024BDA4, selection);
        EXPECT_EQ(gGameStatePending.get(rdram()), c.next);
        EXPECT_EQ(qv::read_u16(rdram(), selection), 0);
    }
}

}  // namespace level_end_test
