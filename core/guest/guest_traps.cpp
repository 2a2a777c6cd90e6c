#include "core/guest/guest_traps.h"

#include "core/events/fatal_event.h"

namespace qv {

void mips_break(uint32_t break_address) { fatal_event("mips_break", break_address); }

void mips_syscall(uint8_t*, GuestCpuContext*, uint32_t syscall_address) {
    fatal_event("mips_syscall", syscall_address);
}

void jump_table_error(const char* function_name, uint32_t jump_address, uint32_t) {
    fatal_event(function_name, jump_address);
}

}  // namespace qv
