#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "core/events/call_trace.h"
#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

TEST(EventTextTest, JsonAndPlainEscaping) {
    EXPECT_EQ(json_escape("a\"b\\c\nd\x01"), "a\\\"b\\\\c\\nd\\u0001");
    EXPECT_EQ(plain_text("ok\r\nnext\x7f"), "ok??next?");
    EXPECT_EQ(format_text("%s=%04d", "x", 7), "x=0007");
}

TEST(EventStreamDeathTest, FatalEventLineAndExitCode) {
    EXPECT_EXIT(fatal_event("runtime_error", 0x1234), testing::ExitedWithCode(71),
                test::fatal_line("runtime_error", 0x1234));
    // Inserted text cannot break the JSON line.
    EXPECT_EXIT(fatal_event("bad\"name\n", 0), testing::ExitedWithCode(71), test::fatal_line("bad\\\"name\\n", 0));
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

}  // namespace
}  // namespace qv
