// Traps that translated code calls where the guest would raise an exception
// or leave a jump table. Each ends the process with a fatal event.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

namespace qv {

// A break instruction (the compiler's division guards): "mips_break".
[[noreturn]] void mips_break(uint32_t break_address);

// A syscall instruction: "mips_syscall".
[[noreturn]] void mips_syscall(uint8_t* rdram, GuestCpuContext* ctx, uint32_t syscall_address);

// A jump-table index no case covers: the symbol is the function's name.
[[noreturn]] void jump_table_error(const char* function_name, uint32_t jump_address, uint32_t table_address);

}  // namespace qv
