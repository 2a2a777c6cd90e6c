#include "renderer/gpu/frame_cost_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qv {
namespace {

// The event names the section and its id with its fields in order, the
// clock's start and the costs since it; the costs are the clock's own.
TEST(FrameCostTrace, TheEventCarriesTheSectionIdFieldsStartAndCosts) {
    Kiln::ThreadCostClock clock;
    clock.start();
    testing::internal::CaptureStderr();
    trace_frame_cost("display_list", "workload", 42, clock, ",\"commands\":7");
    trace_frame_cost("workload", "workload", 43, clock);
    const std::string err = testing::internal::GetCapturedStderr();
    const Kiln::ThreadCost after = clock.elapsed();

    unsigned long long id = 0, commands = 0;
    long long start = 0, wall = 0, cpu = 0, next_start = 0, next_wall = 0, next_cpu = 0;
    ASSERT_EQ(std::sscanf(err.c_str(),
                          "{\"event\":\"frame_cost\",\"section\":\"display_list\",\"workload\":%llu,\"commands\":%llu,"
                          "\"start_ns\":%lld,\"wall_ns\":%lld,\"cpu_ns\":%lld}\n"
                          "{\"event\":\"frame_cost\",\"section\":\"workload\",\"workload\":43,\"start_ns\":%lld,"
                          "\"wall_ns\":%lld,\"cpu_ns\":%lld}\n",
                          &id, &commands, &start, &wall, &cpu, &next_start, &next_wall, &next_cpu),
              8)
        << err;
    EXPECT_EQ(id, 42u);
    EXPECT_EQ(commands, 7u);
    EXPECT_EQ(start, clock.startNs());
    EXPECT_EQ(next_start, clock.startNs());
    EXPECT_LE(cpu, wall);
    EXPECT_LE(wall, next_wall);
    EXPECT_LE(next_wall, after.wallNs);
    EXPECT_LE(next_cpu, after.cpuNs);
    EXPECT_EQ(err.back(), '\n');
}

}  // namespace
}  // namespace qv
