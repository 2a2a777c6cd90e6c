// The SP Task Thread: runs every signal-processor task that is not a graphics task.
#pragma once

#include <cstdint>

#include "runtime/gfx_actions.h"
#include "runtime/semaphore.h"

namespace guestos {

// Names itself, signals `started`, then serves the SP task queue forever.
void task_thread_func(Semaphore* started, uint8_t* rdram);

// Runs one task through the RSP callback and posts the SP event; a task the
// callback cannot run (or a missing callback) is the runtime's error exit with status 1.
void run_sp_task(uint8_t* rdram, OSTask* task);

}  // namespace guestos
