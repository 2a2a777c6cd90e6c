#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/events/call_trace.h"
#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "core/events/fatal_event.h"
#include "core/guest/guest_memory.h"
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

struct ObservedFatal {
    std::string symbol;
    uint32_t address;
};

TEST(EventStreamDeathTest, AFatalEventHandlerObservesTheEventByThrowing) {
    set_fatal_event_handler([](std::string_view symbol, uint32_t address) {
        throw ObservedFatal{std::string(symbol), address};
    });
    testing::internal::CaptureStderr();
    try {
        read_u32(nullptr, 0x80900000);  // just past guest memory
        ADD_FAILURE() << "no fatal event";
    } catch (const ObservedFatal& fatal) {
        EXPECT_EQ(fatal.symbol, "guest_bounds");
        EXPECT_EQ(fatal.address, 0x80900000u);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // no line for an observed event
    // A handler that returns does not stop the line and the exit.
    set_fatal_event_handler([](std::string_view, uint32_t) {});
    EXPECT_EXIT(fatal_event("x", 2), testing::ExitedWithCode(71), test::fatal_line("x", 2));
    set_fatal_event_handler(nullptr);
    EXPECT_EXIT(fatal_event("y", 3), testing::ExitedWithCode(71), test::fatal_line("y", 3));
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
