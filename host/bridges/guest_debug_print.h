// The game's debug print, which stands at guest 0x8029A7E4.
#pragma once

#include <cstdint>
#include <string>

#include "core/guest/guest_cpu_context.h"

namespace qv {

// The text of a guest debug print: the format at a0 with its arguments from
// a1, a2, a3, then the stack from sp + 16. Widths and flags have no effect.
std::string format_guest_print(const uint8_t* rdram, const GuestCpuContext* ctx);

}  // namespace qv
