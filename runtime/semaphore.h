// The counting semaphore of the runtime's handovers and start-up waits.
//
// A guest thread that gives the processor away waits here until it runs
// again, which may be microseconds or minutes away. The waiter looks for a
// signal for a short, time-bounded spell (kSemaphoreSpin) and then sleeps in
// the system until it is signalled, so that waiting threads cost no processor
// time.
#pragma once

#include <concurrentqueue.h>  // the macros the semaphore header expects
#include <lightweightsemaphore.h>

#include <chrono>

namespace guestos {

inline constexpr std::chrono::nanoseconds kSemaphoreSpin{2000};

class Semaphore {
public:
    Semaphore() = default;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Takes one count, waiting as long as it takes.
    void wait();

    // Adds one count, waking a sleeping waiter.
    void signal() { counts_.signal(); }

private:
    // No spinning of its own: wait() spins by the clock before it sleeps here.
    moodycamel::LightweightSemaphore counts_{0, 0};
};

}  // namespace guestos
