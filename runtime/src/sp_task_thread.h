// The SP Task Thread: runs every signal-processor task that is not a graphics task.
#pragma once

#include <cstdint>

#include "runtime_queues.h"

namespace guestos {

// Names itself, signals `started`, then serves the SP task queue forever.
void task_thread_func(Semaphore* started, uint8_t* rdram);

}  // namespace guestos
