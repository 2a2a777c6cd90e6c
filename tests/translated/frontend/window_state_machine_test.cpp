#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/hooks/guest_traces.h"
#include "tests/support/call_recorder.h"
#include "tests/support/frontend_data_builder.h"
#include "tests/support/guest_fixture.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using qv::test::CallRecorder;
using qv::test::FrontEndData;
using qv::test::OptionSpec;
using qv::test::same_calls;
using qv::test::WindowSpec;
using Lines = std::vector<std::string>;

constexpr uint32_t kFlagInteractive = 0x20, kFlagNoFrame = 0x200, kFlagTimed = 0x18;
constexpr uint32_t kFlagConfirmAtOpen = 0x10000000, kFlagCancels = 0x20000000;

std::string sound(uint32_t id) { return qv::test::call_line("func_80260650", {0x80400000, id, 0}); }

// The window routine driven frame by frame through the draw entry, with the
// drawing callees faked; the tests look at the window words and the sounds.
class WindowStateMachineTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kBuffer = 0x803156F8;
    static constexpr uint32_t kList = kBuffer + 0x48B0;

    WindowStateMachineTest() : data(rdram()) {
        data.rom_constants();
        gSfxBank.set(rdram(), 0x80400000);
        calls.on("func_8029A7E4", 1);
        calls.on("func_80260650", 3);
        // The sine of the opacity curve as the library gives it (its tables are game data).
        calls.on("func_802574F0", 0, true).effect([](uint8_t*, GuestCpuContext* ctx) {
            ctx->set_f32(0, std::sin(ctx->f32(12)));
        });
        calls.on("func_80261570", 0, true);
        calls.on("func_80259DC8", 4);
        calls.on("func_80259BD4", 2);
        calls.on("func_8025B498", 4);
        tick(1000);
        idle();
    }

    // The window system as the mode switch leaves it: no window shown, none queued.
    void idle() {
        gWindowState.set(rdram(), 1);
        gWindowCurrentId.set(rdram(), -1);
        gWindowNextId.set(rdram(), -1);
        gWindowPulseStep.set(rdram(), 1);
    }

    void tick(uint32_t t) { gTickCount.set(rdram(), t); }
    void advance(uint32_t ticks = 1) { tick(gTickCount.get(rdram()) + ticks); }
    void request(uint32_t word) { qv::call_guest(rdram(), ctx(), func_8026AF6C, word); }
    // One frame of the routine; with `trace_frames`, ended as the game loop
    // ends a frame, by the windows' trace.
    uint32_t frame() {
        qv::call_guest(rdram(), ctx(), func_8026BBD0, kList, kBuffer, gDisplayListLength.address);
        const uint32_t end = qv::result_u32(ctx());
        if (trace_frames) qv::trace_guest_window_state(rdram());
        return end;
    }
    // Frames until the tick count reaches `t`, one tick per frame.
    void run_until(uint32_t t) {
        while (gTickCount.get(rdram()) < t) {
            advance();
            frame();
        }
    }
    void press(uint16_t buttons) {
        qv::write_u16(rdram(), InputState::field(InputState::kPadButtons), buttons);
        qv::write_u16(rdram(), InputState::field(InputState::kPadButtonsPrev), 0);
    }
    void release() {
        qv::write_u16(rdram(), InputState::field(InputState::kPadButtons), 0);
        qv::write_u16(rdram(), InputState::field(InputState::kPadButtonsPrev), 0);
    }
    Lines sounds() const {
        Lines only;
        for (const std::string& line : calls.lines())
            if (line.rfind("func_80260650", 0) == 0) only.push_back(line);
        return only;
    }
    void selectable_options(uint32_t first, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            data.option(WindowOption::kMainTable, first + i, {.flags = 0x1, .y = static_cast<int16_t>(20 * i)});
    }
    int16_t state() { return gWindowState.get(rdram()); }
    int16_t current() { return gWindowCurrentId.get(rdram()); }
    uint16_t cursor(uint32_t window) { return qv::read_u16(rdram(), WindowRecord::at(window) + WindowRecord::kCursor); }
    // A window shown open, without its animation.
    void show_open(uint32_t window) {
        request(0x8000 | window);
        frame();
        run_until(gTickCount.get(rdram()) + 41);
        ASSERT_EQ(state(), 2);
        calls.clear();
    }

    FrontEndData data;
    CallRecorder calls;
    bool trace_frames = false;
};

TEST_F(WindowStateMachineTest, AnInteractiveWindowOpensAnswersClosesAndTheQueuedOneOpens) {
    data.window(3, {.flags = kFlagTimed | kFlagInteractive | kFlagConfirmAtOpen | kFlagNoFrame, .first = 10,
                    .count = 3, .open_sound = 11, .close_sound = 12, .move_sound = 13});
    data.option(WindowOption::kMainTable, 10, {.flags = 0x0});
    data.option(WindowOption::kMainTable, 11, {.flags = 0x1, .y = 20, .confirm_sound = 14});
    data.option(WindowOption::kMainTable, 12, {.flags = 0x1, .y = 40});
    data.window(4, {.flags = kFlagNoFrame, .open_sound = 15});
    request(0x8003);
    EXPECT_EQ(gWindowPendingId.get(rdram()), 0x8003);
    frame();
    EXPECT_EQ(gWindowPendingId.get(rdram()), 0);
    EXPECT_EQ(current(), 3);
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(cursor(3), 11);  // the first selectable option
    EXPECT_EQ(gWindowDuration.get(rdram()), 40.0f);
    run_until(1040);
    EXPECT_EQ(state(), 4);  // progress 1.0 is not above 1.0
    EXPECT_EQ(gWindowProgress.get(rdram()), 1.0f);
    run_until(1041);
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(qv::read_u8(rdram(), WindowRecord::at(3) + WindowRecord::kConfirmEnabled), 1);
    EXPECT_EQ(gWindowAlpha.get(rdram()), 255);
    press(0x8000);
    advance();
    frame();
    release();
    EXPECT_EQ(gWindowResult.get(rdram()), 11);
    EXPECT_EQ(state(), 8);
    request(0x8004);  // queued while closing: the closing goes on
    run_until(1042 + 38);
    EXPECT_EQ(gWindowNextId.get(rdram()), 4);
    EXPECT_EQ(state(), 8);
    EXPECT_EQ(current(), 3);
    run_until(1042 + 39);  // progress 0.025 is below 0.05
    EXPECT_EQ(current(), -1);
    EXPECT_EQ(state(), 1);
    run_until(1042 + 40);
    EXPECT_EQ(current(), 4);
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(gWindowDuration.get(rdram()), 20.0f);  // the game data's duration
    EXPECT_TRUE(same_calls(sounds(), {sound(11), sound(14), sound(12), sound(15)}));
}

TEST_F(WindowStateMachineTest, CursorEdgeCasesOfTheOptionRange) {
    struct Case {
        const char* what;
        uint16_t count;
        uint16_t option_flags;
        uint16_t cursor;
    };
    const std::vector<Case> cases = {
        {"count 0: the cursor is first and A answers it", 0, 0x1, 20},
        {"no selectable option: first + count", 2, 0x0, 22},
        {"one selectable option", 1, 0x1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data.window(7, {.flags = kFlagInteractive | kFlagNoFrame, .first = 20, .count = c.count});
        for (uint32_t i = 0; i < 2; ++i) data.option(WindowOption::kMainTable, 20 + i, {.flags = c.option_flags});
        show_open(7);
        EXPECT_EQ(cursor(7), c.cursor);
        EXPECT_EQ(qv::read_u8(rdram(), WindowRecord::at(7) + WindowRecord::kConfirmEnabled), 1);
        press(0x8000);
        advance();
        frame();
        release();
        EXPECT_EQ(gWindowResult.get(rdram()), static_cast<int16_t>(c.cursor));
        EXPECT_EQ(state(), 8);
        run_until(gTickCount.get(rdram()) + 60);
        ASSERT_EQ(state(), 1);
    }
}

TEST_F(WindowStateMachineTest, BWithoutTheCancelFlagIsRefusedEveryTime) {
    data.window(7, {.flags = kFlagInteractive | kFlagNoFrame | kFlagConfirmAtOpen, .first = 20, .count = 1});
    selectable_options(20, 1);
    show_open(7);
    for (int i = 0; i < 3; ++i) {
        press(0x4000);
        advance();
        frame();
        release();
        advance();
        frame();
    }
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(gWindowResult.get(rdram()), 0);
    EXPECT_TRUE(same_calls(sounds(), {sound(208), sound(208), sound(208)}));
    // With the flag B cancels.
    data.window(8, {.flags = kFlagInteractive | kFlagNoFrame | kFlagConfirmAtOpen | kFlagCancels | 0x40000000,
                    .first = 20, .count = 1, .close_sound = 5});
    request(0xA008);  // at once
    frame();
    run_until(gTickCount.get(rdram()) + 41);
    calls.clear();
    press(0x4000);
    advance();
    frame();
    EXPECT_EQ(gWindowResult.get(rdram()), -1);
    EXPECT_EQ(gResumeRequest.get(rdram()), 1);
    EXPECT_EQ(state(), 8);
    EXPECT_TRUE(same_calls(sounds(), {sound(222), sound(5)}));
}

// Soon after boot the tick count is small: the start of the closing lies
// before tick 0 and wraps as the guest's conversion does.
TEST_F(WindowStateMachineTest, ACloseRequestWhileOpeningClosesFromTheReachedSize) {
    data.window(7, {.flags = kFlagTimed | kFlagNoFrame, .count = 0});
    tick(0);
    request(0x8007);
    frame();
    run_until(4);
    EXPECT_FLOAT_EQ(gWindowProgress.get(rdram()), 0.1f);
    request(0x4000);
    frame();
    EXPECT_EQ(state(), 8);
    EXPECT_EQ(gWindowStateTime.get(rdram()), 0xFFFFFFE0u);  // 4 + (0.1 - 1) x 40 = -32
    EXPECT_FLOAT_EQ(gWindowProgress.get(rdram()), 0.1f);
    run_until(6);
    EXPECT_EQ(state(), 8);
    run_until(7);  // 1 - 39 / 40 is below 0.05: the closing took no longer than the opening
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(current(), -1);
}

// Near the wrap of the tick count the float start rounds to 2^32, beyond the
// guest's conversion, which gives its indefinite value 0x80000000.
TEST_F(WindowStateMachineTest, AReopenNearTheTickWrapKeepsTheGuestsConversion) {
    data.window(7, {.flags = kFlagTimed | kFlagNoFrame, .count = 0});
    tick(0xFFFFFFB0);
    request(0x8007);
    frame();
    run_until(0xFFFFFFC4);
    request(0x4000);
    frame();
    EXPECT_EQ(gWindowStateTime.get(rdram()), 0x80000000u);
}

TEST_F(WindowStateMachineTest, OpenRequestsWhileOpenQueueOnlyTheLast) {
    data.window(7, {.flags = kFlagNoFrame});
    data.window(9, {.flags = kFlagNoFrame, .open_sound = 9});
    data.window(6, {.flags = kFlagNoFrame, .open_sound = 6});
    show_open(7);
    request(0x8009);
    frame();
    EXPECT_EQ(state(), 8);  // a queued request closes the shown window
    EXPECT_EQ(gWindowNextId.get(rdram()), 9);
    request(0x8006);
    frame();
    EXPECT_EQ(gWindowNextId.get(rdram()), 6);
    run_until(gTickCount.get(rdram()) + 30);
    EXPECT_EQ(current(), 6);
    EXPECT_TRUE(same_calls(sounds(), {sound(0), sound(6)}));
    // A request with bit 13 replaces the shown window at once.
    request(0xA009);
    frame();
    EXPECT_EQ(current(), 9);
    EXPECT_EQ(state(), 4);
}

TEST_F(WindowStateMachineTest, ACloseRequestWithNoWindowIsDroppedAndOneWhileOpenCloses) {
    request(0x4000);
    EXPECT_EQ(frame(), kList + 8);
    EXPECT_EQ(gWindowPendingId.get(rdram()), 0);
    EXPECT_EQ(state(), 1);
    EXPECT_TRUE(same_calls(calls.lines(), {qv::test::call_line("func_8029A7E4", {0x8030BD90})}));
    request(0xC00A);  // with no window shown, bit 14 drops it too
    frame();
    EXPECT_EQ(current(), -1);
    data.window(7, {.flags = kFlagNoFrame, .close_sound = 3});
    show_open(7);
    request(0x4000);
    frame();
    EXPECT_EQ(state(), 8);
    EXPECT_TRUE(same_calls(sounds(), {sound(3)}));
}

TEST_F(WindowStateMachineTest, TheTimeOutWaitsForTheRevealAndCountsFromItsEnd) {
    const uint32_t text = data.text("A");
    data.window(7, {.flags = kFlagNoFrame | 0x80 | 0x400000, .close_seconds = 1, .first = 20, .count = 1});
    data.option(WindowOption::kMainTable, 20, {.flags = 0x100, .text = text});
    request(0x8007);
    frame();
    run_until(1021);  // open after 20 ticks and a frame
    ASSERT_EQ(state(), 2);
    EXPECT_EQ(gWindowRevealing.get(rdram()), 2);
    // One character, then the end of the reveal five ticks later.
    run_until(1031);
    EXPECT_EQ(gWindowRevealing.get(rdram()), 0);
    const uint32_t reveal_end = gWindowStateTime.get(rdram());
    EXPECT_GT(reveal_end, 1021u);
    run_until(reveal_end + 60);
    EXPECT_EQ(state(), 2);  // 60 / 60 is not above 1 second
    run_until(reveal_end + 61);
    EXPECT_EQ(state(), 8);
}

TEST_F(WindowStateMachineTest, AFailedLevelClosesTheOpenWindowAndDropsTheQueue) {
    data.window(7, {.flags = kFlagNoFrame, .close_sound = 3});
    show_open(7);
    gWindowNextId.set(rdram(), 9);
    gGameState.set(rdram(), state_lo(0x200));
    gTrackedObjectMode.set(rdram(), 1);
    frame();
    EXPECT_EQ(state(), 2);  // without the failed byte nothing happens
    EXPECT_EQ(gWindowNextId.get(rdram()), 9);
    gLevelFailed.set(rdram(), 1);
    frame();
    EXPECT_EQ(state(), 8);
    EXPECT_EQ(gWindowNextId.get(rdram()), -1);
    run_until(gTickCount.get(rdram()) + 30);
    EXPECT_EQ(current(), -1);
}

// With the windows' trace on, the game loop's trace at each frame's end
// names the state the routine left the window in, and each move of the
// cursor: a press while the window opens is not acted on, and the trace has
// it opening then; once the trace says open, the stick moves the cursor and
// A confirms.
TEST_F(WindowStateMachineTest, TheTraceNamesTheStateTheWindowTakesInputIn) {
    data.window(3, {.flags = kFlagTimed | kFlagInteractive | kFlagConfirmAtOpen | kFlagNoFrame, .first = 10, .count = 3});
    selectable_options(10, 3);
    setenv("QV_TRACE_GUEST_WINDOWS", "1", 1);
    trace_frames = true;
    testing::internal::CaptureStderr();
    request(0x8003);
    frame();
    press(InputState::kButtonA);  // while opening
    advance();
    frame();
    release();
    const int16_t result_while_opening = gWindowResult.get(rdram());
    const int16_t state_after_press = state();
    run_until(1041);
    press(InputState::kDpadDown);
    advance();
    frame();
    release();
    press(InputState::kButtonA);
    advance();
    frame();
    release();
    run_until(gTickCount.get(rdram()) + 41);
    const std::string err = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_GUEST_WINDOWS");
    EXPECT_EQ(result_while_opening, 0);
    EXPECT_EQ(state_after_press, 4);
    EXPECT_EQ(gWindowResult.get(rdram()), 11);
    // The events without their retrace counts.
    Lines events;
    const std::string event = "{\"event\":\"guest_window_state\",";
    for (size_t at = err.find(event); at != std::string::npos; at = err.find(event, at + 1)) {
        events.push_back(err.substr(at, err.find(",\"vi\":", at) - at));
    }
    const std::string head = "{\"event\":\"guest_window_state\",\"window\":";
    EXPECT_EQ(events, (Lines{head + "3,\"state\":\"opening\",\"cursor\":10", head + "3,\"state\":\"open\",\"cursor\":10",
                             head + "3,\"state\":\"open\",\"cursor\":11", head + "3,\"state\":\"closing\",\"cursor\":11",
                             head + "-1,\"state\":\"closed\",\"cursor\":-1"}))
        << err;
}

TEST_F(WindowStateMachineTest, TheStickPulsesTheCursorAtThirtyOne) {
    struct Case {
        const char* what;
        bool horizontal;
        int8_t now, before;
        uint16_t cursor;
    };
    const std::vector<Case> cases = {
        {"up 31 from 30", false, 31, 30, 10},   {"up 30 from 29", false, 30, 29, 11},
        {"held at 31", false, 31, 31, 11},      {"down -31 from -30", false, -31, -30, 12},
        {"down -30 from -29", false, -30, -29, 11}, {"left -31 from -30", true, -31, -30, 10},
        {"right 31 from 30", true, 31, 30, 12}, {"right 30 from 29", true, 30, 29, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selectable_options(10, 3);
        data.window(7, {.flags = kFlagInteractive | kFlagNoFrame | 0x400 | (c.horizontal ? 0x40u : 0u), .first = 10,
                        .count = 3, .move_sound = 4, .cursor = 11});
        show_open(7);
        const uint32_t axis = c.horizontal ? InputState::kStickX : InputState::kStickY;
        const uint32_t before = c.horizontal ? InputState::kStickXPrev : InputState::kStickYPrev;
        qv::write_s8(rdram(), InputState::field(axis), c.now);
        qv::write_s8(rdram(), InputState::field(before), c.before);
        advance();
        frame();
        qv::write_s8(rdram(), InputState::field(axis), 0);
        qv::write_s8(rdram(), InputState::field(before), 0);
        EXPECT_EQ(cursor(7), c.cursor);
        EXPECT_TRUE(same_calls(sounds(), c.cursor == 11 ? Lines{} : Lines{sound(4)}));
        idle();
    }
}

}  // namespace
