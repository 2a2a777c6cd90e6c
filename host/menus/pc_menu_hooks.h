// The PC settings menu's side of the game's pause screen, run on the game
// thread inside translated code: choosing the options entry opens the menu in
// place of the game's own options screen, and the window routine's own drawing
// is dropped while it shows. The hooks' own state is the game thread's.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

namespace qv {

// The pause step's hook on the pause screens (the caller has checked the state):
// true when the pause step must return at once.
bool pc_menu_pause_hook(uint8_t* rdram, GuestCpuContext* ctx);

// Points the window routine's result v0 back at the write position it was given
// (the word at its entry sp), so the commands it appended this call are dropped;
// only within the frame record entry_a1's display list, else nothing changes.
void drop_window_output(uint8_t* rdram, GuestCpuContext* ctx, uint32_t entry_a1);

// Forgets the game thread's pause-menu state (start-up and tests).
void reset_pause_menu_hooks();

}  // namespace qv
