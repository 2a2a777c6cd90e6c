#include "renderer/base/thread_cost_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace Kiln {
namespace {

// A thread that sleeps spends wall time but hardly any CPU; one that spins
// spends CPU, never more than the wall time around it.
TEST(ThreadCostClock, WaitingCostsWallTimeAndSpinningCostsCpuWithinIt) {
    ThreadCostClock sleeping;
    sleeping.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const ThreadCost slept = sleeping.elapsed();
    EXPECT_GE(slept.wallNs, 50'000'000);
    EXPECT_LT(slept.cpuNs, slept.wallNs / 2);

    ThreadCostClock spinning;
    spinning.start();
    ThreadCost spun;
    while ((spun = spinning.elapsed()).cpuNs < 20'000'000) {}
    EXPECT_GE(spun.cpuNs, 20'000'000);
    EXPECT_LE(spun.cpuNs, spun.wallNs);
    EXPECT_GT(spinning.startNs(), sleeping.startNs());
}

}  // namespace
}  // namespace Kiln
