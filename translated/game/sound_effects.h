// Starting a sound effect from the game's sound bank, as the game core does.
#pragma once

#include <cstdint>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"

// Sound `id` from gSfxBank; `handle` is the address of a word that receives
// the sound's handle, or 0.
inline void start_sound(uint8_t* rdram, GuestCpuContext* ctx, uint32_t id, uint32_t handle = 0) {
    qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), id, handle);
}
