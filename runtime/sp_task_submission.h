// Where a started signal-processor task goes: graphics tasks to the Gfx
// Thread, every other task to the SP Task Thread.
#pragma once

#include <cstdint>

namespace guestos {

// A graphics task (type word 1) is copied into an SpTaskAction; any other task
// is passed as a host pointer to the guest record.
void submit_rsp_task(uint8_t* rdram, uint32_t task);

}  // namespace guestos
