#include "renderer/base/thread_cost_clock.h"

#include <time.h>

#include "renderer/base/thread_utilities.h"

namespace Kiln {
namespace {

int64_t threadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

void ThreadCostClock::start() {
    startWallNs = steadyNowNanoseconds();
    startCpuNs = threadCpuNanoseconds();
}

ThreadCost ThreadCostClock::elapsed() const {
    const int64_t cpu = threadCpuNanoseconds() - startCpuNs;
    return {steadyNowNanoseconds() - startWallNs, cpu};
}

}  // namespace Kiln
