#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/display_list_expect.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"

namespace render_screen_fade_test {

namespace {

using qv::test::CallRecorder;
using qv::test::GfxRows;
using qv::test::same_calls;
using qv::test::same_list;
using Lines = std::vector<std::string>;

constexpr uint32_t kList = 0x80100000;
constexpr uint32_t kRetraces = Scheduler::kInstance + Scheduler::kRetraceCount;

GfxRows overlay(uint32_t alpha) {
    return {{0xE7000000, 0},          {0xB900031D, 0x00504340}, {0xBB000000, 0xFFFFFFFF}, {0xFA000000, alpha},
            {0xBA001402, 0},          {0xFCFFFFFF, 0xFFFDF6FB}, {0xF64FC3BC, 0}};
}

class ScreenFadeTest : public qv::test::GuestTest {
protected:
    ScreenFadeTest() {
        calls.on("func_80261570", 0, true);
        calls.on("func_8029A7E4", 4);
        calls.on("func_8026B10C").returns(0x8012);
        calls.on("func_8026AF6C", 1);
        calls.on("guest_empty_function", 2);
        gModeFrames.set(rdram(), 5);
        gFadeInRate.set(rdram(), 8.5f);  // 30 retraces from black to clear
    }
    void at(uint32_t retraces) { qv::write_u32(rdram(), kRetraces, retraces); }
    void start(GameState target, float seconds) {
        qv::call_guest(rdram(), ctx(), func_80275270, target.hi, target.lo, seconds);
    }
    uint32_t step() {
        qv::call_guest(rdram(), ctx(), func_80274BF0, 0u, kList);
        return qv::result_u32(ctx());
    }
    bool running() {
        qv::call_guest(rdram(), ctx(), func_802753C0);
        return qv::result_u32(ctx()) == 1;
    }
    CallRecorder calls;
};

// 4.25 alpha per retrace for one second: 255 after 60, which commits the target.
TEST_F(ScreenFadeTest, AFadeOutGrowsWithTheRetracesAndCommitsItsTargetWhenBlack) {
    struct Case {
        float seconds;
        uint32_t elapsed;
        uint8_t alpha;
    };
    const Case cases[] = {{1.0f, 1, 4}, {1.0f, 59, 250}, {1.0f, 60, 255}, {0.25f, 14, 238}, {0.25f, 15, 255},
                          {0.0f, 0, 255}, {0.0f, 3, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s after " << c.elapsed);
        gFadeTargetHi.set(rdram(), 0);
        gFadeTargetLo.set(rdram(), 0);
        gGameStatePending.set(rdram(), {});
        at(1000);
        start(state_lo(0x4000), c.seconds);
        EXPECT_TRUE(running());
        at(1000 + c.elapsed);
        EXPECT_TRUE(same_list(rdram(), kList, step(), overlay(c.alpha)));
        EXPECT_EQ(gFadeAlpha.get(rdram()), c.alpha);
        EXPECT_EQ(running(), c.alpha != 255);
        EXPECT_EQ(gGameStatePending.get(rdram()), c.alpha == 255 ? state_lo(0x4000) : GameState{});
    }
}

TEST_F(ScreenFadeTest, TheQuickFadeTakesAQuarterSecond) {
    at(10);
    qv::call_guest(rdram(), ctx(), func_80275390, 0u, 0x20u);
    EXPECT_EQ(gFadeRate.get(rdram()), 17.0f);
    EXPECT_EQ(gFadeStart.get(rdram()), 10u);
    EXPECT_EQ(gFadeTargetLo.get(rdram()), 0x20u);
}

TEST_F(ScreenFadeTest, ASecondRequestIsReportedAndIgnored) {
    start(state_lo(0x4000), 1.0f);
    calls.clear();
    at(30);
    start(state_lo(0x8000), 0.25f);
    EXPECT_TRUE(same_calls(calls.lines(), {"func_8029A7E4(0x8030C4F0, 0x8030C51C, 0x8030C530, 0x64)"}));
    EXPECT_EQ(gFadeTargetLo.get(rdram()), 0x4000u);
    EXPECT_EQ(gFadeRate.get(rdram()), 4.25f);
    EXPECT_EQ(gFadeStart.get(rdram()), 0u);
}

TEST_F(ScreenFadeTest, MusicGoesDownUnlessTheTargetOrTheCurrentStateKeepsIt) {
    struct Case {
        GameState target, current;
        bool music_down;
    };
    const Case cases[] = {
        {state_lo(0x4000), {}, true},
        {state_hi(0x40000000), {}, false},
        {state_lo(0x00000040), {}, false},
        {state_lo(0x08000000), {}, false},
        {state_lo(0x4000), state_hi(0x40000000), false},
        {state_lo(0x4000), state_lo(0x40000), false},
        {state_lo(0x4000), state_lo(0x80000), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.target.hi << " " << c.target.lo << " " << c.current.lo);
        gFadeTargetHi.set(rdram(), 0);
        gFadeTargetLo.set(rdram(), 0);
        gGameState.set(rdram(), c.current);
        calls.clear();
        start(c.target, 0.5f);
        EXPECT_TRUE(same_calls(calls.lines(), c.music_down ? Lines{"func_80261570(f12=0.0)"} : Lines{}));
    }
}

TEST_F(ScreenFadeTest, AFirstFrameWithoutFadeInBitsStartsClearEvenAfterABlackEnd) {
    gModeFrames.set(rdram(), 0);
    gFadeAlpha.set(rdram(), 255);
    gGameState.set(rdram(), state_lo(0x4));
    EXPECT_EQ(step(), kList);
    EXPECT_EQ(gFadeAlpha.get(rdram()), 0);
    EXPECT_TRUE(same_calls(calls.lines(), {}));
}

// Level 50 fades in with any of 0x1801; a window is held back only with the listed bits.
TEST_F(ScreenFadeTest, FadeInStatesStartBlackAndHoldTheWindowOnlyWithTheirBits) {
    struct Case {
        GameState state;
        int32_t level;
        bool fades_in, holds;
    };
    const Case cases[] = {
        {state_lo(0x800), 50, true, false}, {state_lo(0x800), 49, false, false}, {state_lo(0x1), 50, true, false},
        {state_hi(0x10000), 3, true, true},  {state_hi(0x40000000), 3, true, false}, {state_lo(0x40000), 3, true, true},
        {state_hi(0x8000), 50, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.state.hi << " " << c.state.lo << " level " << std::dec << c.level);
        gModeFrames.set(rdram(), 0);
        gFadeAlpha.set(rdram(), 0);
        gFadeSavedWindow.set(rdram(), 0);
        gGameState.set(rdram(), c.state);
        gCurrentLevel.set(rdram(), c.level);
        at(500);
        calls.clear();
        testing::internal::CaptureStderr();
        const uint32_t end = step();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(gFadeAlpha.get(rdram()), c.fades_in ? 255 : 0);
        EXPECT_TRUE(same_list(rdram(), kList, end, c.fades_in ? overlay(255) : GfxRows{}));
        if (c.holds) {
            EXPECT_TRUE(same_calls(calls.lines(), {"func_8026B10C()", "func_8026AF6C(0)", "guest_empty_function(0x802FA8B0, 0x40)"}));
            EXPECT_EQ(gFadeSavedWindow.get(rdram()), 0x8012);
        } else {
            EXPECT_TRUE(same_calls(calls.lines(), c.fades_in ? Lines{"guest_empty_function(0x802FA8B0, 0x40)"} : Lines{}));
            EXPECT_EQ(gFadeSavedWindow.get(rdram()), 0);
        }
    }
}

// The held window is asked for again on the step that clears the screen, with
// the three trace lines around the window requests.
TEST_F(ScreenFadeTest, TheFadeInClearsOverTimeAndReRequestsTheHeldWindowOnce) {
    gModeFrames.set(rdram(), 0);
    gGameState.set(rdram(), state_hi(0x10000));
    gWindowPendingId.set(rdram(), 0x8033);
    gFrameIndex.set(rdram(), 1);
    at(200);
    testing::internal::CaptureStderr();
    step();
    gModeFrames.set(rdram(), 1);
    at(215);
    EXPECT_TRUE(same_list(rdram(), kList, step(), overlay(127)));
    at(229);
    step();
    EXPECT_EQ(gFadeAlpha.get(rdram()), 8);
    at(230);
    EXPECT_EQ(step(), kList);
    at(231);
    step();
    const std::string traces = testing::internal::GetCapturedStderr();
    EXPECT_EQ(traces,
              "{\"event\":\"original_fade_window\",\"phase\":\"begin\",\"pending\":32819,\"saved\":32786,\"demand\":0,"
              "\"frame\":0,\"state_hi\":65536,\"state_lo\":0,\"vi\":0}\n"
              "{\"event\":\"original_fade_window\",\"phase\":\"end\",\"pending\":32819,\"saved\":32786,\"demand\":0,"
              "\"frame\":0,\"state_hi\":65536,\"state_lo\":0,\"vi\":0}\n"
              "{\"event\":\"original_fade_window\",\"phase\":\"restore\",\"pending\":32819,\"saved\":32786,"
              "\"demand\":32786,\"frame\":1,\"state_hi\":65536,\"state_lo\":0,\"vi\":0}\n");
    EXPECT_TRUE(same_calls(calls.lines(),
                           {"func_8026B10C()", "func_8026AF6C(0)", "guest_empty_function(0x802FA8F0, 0x40)",
                            "guest_empty_function(0x802FA8F0, 0x40)", "guest_empty_function(0x802FA8F0, 0x40)",
                            "func_8026AF6C(0x8012)"}));
    EXPECT_EQ(gFadeSavedWindow.get(rdram()), 0);
    qv::call_guest(rdram(), ctx(), func_802753F8);
    EXPECT_EQ(qv::result_u32(ctx()), 0u);
}

}  // namespace

}  // namespace render_screen_fade_test
