// The VI Thread: retrace pacing, screen updates and the retrace messages.
#pragma once

#include <chrono>
#include <cstdint>

namespace guestos {

// Starts the VI Thread (once the renderer came up) and detaches it.
void start_vi_thread();

// The thread's loop, until the runtime exit flag is set.
void run_vi_thread();

// When retrace `counter` is due, as time since the start instant.
std::chrono::nanoseconds retrace_due(uint64_t counter);

// The retrace counter after a retrace that fired at `since_start`: the retraces
// due so far plus one (late retraces are skipped, not made up).
uint64_t retrace_counter_after(std::chrono::nanoseconds since_start);

// The time to wait for: `due` unless it lies 2 s or more ahead of `now`, or has
// already passed, in which case `now` (both as time since start).
std::chrono::nanoseconds retrace_target(std::chrono::nanoseconds due, std::chrono::nanoseconds now);

// Steps 5 to 8 of one retrace: posts the screen update, latches the next record,
// posts the retrace and audio messages and calls the VI callback.
void vi_retrace(const uint8_t* rdram);

}  // namespace guestos
