#pragma once

// Naming, prioritising and pacing of the renderer's threads.

#include <cstdint>
#include <string>

namespace Kiln {

enum class ThreadPriority : uint32_t {
    Idle = 0,
    Lowest = 1,
    BelowNormal = 2,
    Normal = 3,
    AboveNormal = 4,
    Highest = 5,
};

// Names the calling thread (as debuggers and process lists show it).
void applyThreadName(const std::string& utf8Name);
// Sets the calling thread's scheduling priority. Raising it above normal needs
// a privilege most users lack; the thread then stays where it is.
void applyThreadPriority(ThreadPriority priority);
// The nice value a priority maps to.
int threadNiceValue(ThreadPriority priority);

void sleepMilliseconds(uint32_t milliseconds);

// Steady-clock time in nanoseconds, the clock every deadline here uses.
int64_t steadyNowNanoseconds();

// Sleeps until the deadline (steady-clock nanoseconds) and returns the time at
// return. It sleeps in short steps while the remaining time exceeds this
// thread's estimate of one step's real length, then spins for the rest.
int64_t preciseSleepUntil(int64_t deadline);

}  // namespace Kiln
