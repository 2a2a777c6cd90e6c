#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "host/bridges/guest_debug_print.h"
#include "core/events/call_trace.h"
#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "core/hooks/guest_traces.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

class EventStreamTest : public test::GuestTest {};

TEST(EventTextTest, JsonAndPlainEscaping) {
    EXPECT_EQ(json_escape("a\"b\\c\nd\x01"), "a\\\"b\\\\c\\nd\\u0001");
    EXPECT_EQ(plain_text("ok\r\nnext\x7f"), "ok??next?");
    EXPECT_EQ(format_text("%s=%04d", "x", 7), "x=0007");
}

TEST(EventStreamDeathTest, FatalEventLineAndExitCode) {
    EXPECT_EXIT(fatal_event("runtime_error", 0x1234), testing::ExitedWithCode(71),
                test::fatal_line("runtime_error", 0x1234));
    // Inserted text cannot break the JSON line.
    EXPECT_EXIT(fatal_event("bad\"name\n", 0), testing::ExitedWithCode(71),
                test::fatal_line("bad\\\"name\\n", 0));
    EXPECT_EXIT(not_built("func_80244930", 0x80244930), testing::ExitedWithCode(71),
                test::fatal_line("not_built:func_80244930", 0x80244930));
}

TEST(EventStreamDeathTest, FatalEventReportsTheCounters) {
    EXPECT_EXIT(
        {
            vi_count = 12;
            gfx_task_count = 3;
            audio_task_count = 4;
            fatal_event("x", 1);
        },
        testing::ExitedWithCode(71),
        test::exact_line(R"({"event":"fatal","symbol":"x","address":"0x00000001","vi":12,"gfx":3,"audio":4})"));
}

TEST(CallTraceTest, AtMost299CallEventsAcrossThreads) {
    const uint32_t start = bridge_call_count.load();
    testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 60; ++i) trace_call(0x80000000u + static_cast<uint32_t>(t));
        });
    }
    for (auto& thread : threads) thread.join();
    std::string out = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    for (size_t at = out.find("{\"event\":\"call\",\"vram\":\"0x8000000"); at != std::string::npos;
         at = out.find("{\"event\":\"call\",\"vram\":\"0x8000000", at + 1)) {
        ++lines;
    }
    const size_t expected = start >= 299 ? 0 : 299 - start;
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(bridge_call_count.load(), start + 480);
}

TEST_F(EventStreamTest, DebugPrintFormatRules) {
    struct Case {
        const char* format;
        std::vector<uint32_t> args;  // a1, a2, a3, then the stack from sp + 16
        const char* expected;
    };
    seed_string(0x80010000, "name");
    const Case cases[] = {
        {"%08x\n", {0x1A}, "1a\n"},
        {"value %5", {1}, "value "},
        {"100%%", {}, "100%"},
        {"%d %i %u", {0xFFFFFFFF, 5, 0xFFFFFFFF}, "-1 5 4294967295"},
        {"%c%s%X", {'!', 0x80010000, 0xBEEF}, "!namebeef"},
        {"%ld|%q|%d", {7, 8, 9}, "7|<format>|9"},
        {"%d %d %d %d %d", {1, 2, 3, 4, 5}, "1 2 3 4 5"},
        {"trailing %", {}, "trailing %"},
        {"%-5d", {3}, "<format>5d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        seed_string(0x80020000, c.format);
        set_guest_args(rdram(), ctx(), 0x80020000u);
        for (size_t i = 0; i < c.args.size(); ++i) {
            uint32_t n = static_cast<uint32_t>(i) + 1;
            if (n < 4) {
                ctx()->set_u32(reg::a0 + static_cast<int>(n), c.args[i]);
            } else {
                write_u32(rdram(), stack_arg_address(n), c.args[i]);
            }
        }
        EXPECT_EQ(format_guest_print(rdram(), ctx()), c.expected);
    }
}

TEST_F(EventStreamTest, DebugPrintBridgeWritesAGuestLine) {
    seed_string(0x80020000, "level %d\n");
    set_guest_args(rdram(), ctx(), 0x80020000u, 12u);
    testing::internal::CaptureStderr();
    func_8029A7E4(rdram(), ctx());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "guest: level 12\n");
}

TEST_F(EventStreamTest, GuestStateTraceIsSwitchedAndRateLimited) {
    unsetenv("QV_TRACE_GAMEPLAY");
    testing::internal::CaptureStderr();
    trace_guest_state(rdram());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    setenv("QV_TRACE_GAMEPLAY", "", 1);
    write_s32(rdram(), 0x802E8BDC, 3);
    write_u32(rdram(), 0x80364A94, 0x40);
    write_s16(rdram(), 0x8036BB18, -1);
    write_s32(rdram(), 0x803643E4, -20);
    write_f32(rdram(), 0x80364414, 90.5f);
    write_u8(rdram(), 0x80364456, 2);
    vi_count = 1000;
    testing::internal::CaptureStderr();
    trace_guest_state(rdram());
    trace_guest_state(rdram());  // suppressed: fewer than 15 retraces later
    vi_count = 1015;
    trace_guest_state(rdram());
    std::string out = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_GAMEPLAY");
    vi_count = 0;
    EXPECT_EQ(out,
              "{\"event\":\"guest_state\",\"vi\":1000,\"level\":3,\"state_hi\":0,\"state_lo\":64,\"paused\":0,"
              "\"failed\":0,\"complete\":0,\"window\":-1,\"x\":0,\"y\":-20,\"z\":0,\"money\":0,"
              "\"buildings_destroyed\":0,\"rdus_found\":0,\"camera_yaw\":90.500,\"vehicle_heading\":0,"
              "\"vehicle_type\":2}\n"
              "{\"event\":\"guest_state\",\"vi\":1015,\"level\":3,\"state_hi\":0,\"state_lo\":64,\"paused\":0,"
              "\"failed\":0,\"complete\":0,\"window\":-1,\"x\":0,\"y\":-20,\"z\":0,\"money\":0,"
              "\"buildings_destroyed\":0,\"rdus_found\":0,\"camera_yaw\":90.500,\"vehicle_heading\":0,"
              "\"vehicle_type\":2}\n");
}

TEST_F(EventStreamTest, WindowTraces) {
    ctx()->set_u32(reg::a0, 0x12345);
    write_u32(rdram(), 0x80358060, 77);
    setenv("QV_TRACE_GUEST_WINDOWS", "1", 1);
    testing::internal::CaptureStderr();
    trace_guest_window(rdram(), ctx(), true);  // nothing pending: a draw is not reported
    trace_guest_window(rdram(), ctx(), false);
    std::string windows = testing::internal::GetCapturedStderr();
    unsetenv("QV_TRACE_GUEST_WINDOWS");
    EXPECT_EQ(windows,
              "{\"event\":\"guest_window\",\"draw\":false,\"demand\":9029,\"pending\":0,\"frame\":77,"
              "\"state_hi\":0,\"state_lo\":0}\n");

    testing::internal::CaptureStderr();
    trace_original_fade_window(rdram(), ctx(), 7);
    trace_original_window_off(rdram(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"original_fade_window\",\"phase\":\"restore\",\"pending\":0,\"saved\":0,\"demand\":9029,"
              "\"frame\":77,\"state_hi\":0,\"state_lo\":0,\"vi\":0}\n"
              "{\"event\":\"original_window_off\",\"phase\":\"begin\",\"pc\":\"8026BF7C\",\"pending\":0,"
              "\"failed\":0,\"state_hi\":0,\"state_lo\":0}\n");
}

}  // namespace
}  // namespace qv
