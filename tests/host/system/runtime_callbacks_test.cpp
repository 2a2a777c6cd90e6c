#include "host/system/runtime_callbacks.h"

#include <gtest/gtest.h>

#include "core/events/event_counters.h"
#include "tests/support/exact_line.h"

namespace qv {
namespace {

TEST(RuntimeCallbacks, EachRetraceCountsOnce) {
    const uint64_t before = vi_count.load();
    count_vi_retrace();
    count_vi_retrace();
    EXPECT_EQ(vi_count.load(), before + 2);
    vi_count.store(before);
}

TEST(RuntimeCallbacks, ARuntimeErrorIsPrintedAndFatal) {
    EXPECT_EXIT(report_runtime_error("Failed to initialize the renderer"), testing::ExitedWithCode(71),
                test::exact_line("runtime: Failed to initialize the renderer"));
    EXPECT_EXIT(report_runtime_error("boom"), testing::ExitedWithCode(71), test::fatal_line("runtime_error", 0));
}

}  // namespace
}  // namespace qv
