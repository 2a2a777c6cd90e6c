// The game's debug check: one guest debug print of three texts of the game's
// data and a source line number. The routine that makes it goes on.
#pragma once

#include <cstdint>

#include "core/guest/guest_toolkit.h"

inline void debug_check(uint8_t* rdram, GuestCpuContext* ctx, uint32_t file, uint32_t condition, uint32_t message,
                        uint32_t line) {
    qv::call_guest(rdram, ctx, func_8029A7E4, file, condition, message, line);
}
