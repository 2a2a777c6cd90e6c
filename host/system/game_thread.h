// Bodies of the host threads that run guest code.
#pragma once

#include <cstdint>

#include "runtime/runtime_callbacks.h"

namespace qv {

// The game thread: runs the boot entry func_802447C0 on a fresh register file
// with the stack at 0x801E6FF0. Takes ownership of the cell that carries the
// guest RAM address; returns 0 when the boot entry returns.
int game_thread_proc(uint8_t** rdram_cell);

// Every other guest thread: prints "guest_thread", then calls the entry
// through the lookup with a0 = argument.
void guest_thread_entry(uint8_t* rdram, uint32_t entry, uint32_t stack_pointer, uint32_t argument);

// The runtime's thread callbacks: the default thread names and guest_thread_entry.
guestos::ThreadCallbacks thread_callbacks();

}  // namespace qv
