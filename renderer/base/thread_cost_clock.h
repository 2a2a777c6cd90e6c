// The wall time and the calling thread's CPU time of a piece of work, for the
// frame cost trace (renderer/gpu/frame_cost_trace.h): a thread that waits for
// another one, for the GPU or for the clock spends wall time but no CPU.
#pragma once

#include <cstdint>

namespace Kiln {

struct ThreadCost {
    int64_t wallNs = 0;
    int64_t cpuNs = 0;
};

class ThreadCostClock {
public:
    // Notes the steady clock and this thread's CPU clock.
    void start();
    // Since `start`, on the thread that started the clock.
    ThreadCost elapsed() const;
    // The steady-clock nanoseconds of the start.
    int64_t startNs() const { return startWallNs; }

private:
    int64_t startWallNs = 0;
    int64_t startCpuNs = 0;
};

}  // namespace Kiln
