// The port's hooks inside the game's own routines, called from translated code on
// the game thread: the button prompts of the text printer, the pause screen's
// PC OPTIONS entry and the front-end title menu. The prompt hooks run in the text
// routines, the PC settings menu's hooks in the pause step and the window routine,
// the main menu's hooks in the game loop, the title routine and the window routine.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

namespace qv {

// Button prompts.

// First thing in the prompt print routine: may point a1 at a replacement text naming
// the player's own binding and move the text right to make room for glyphs.
void replace_action_prompt(uint8_t* rdram, GuestCpuContext* ctx);

// Last step of the string draw routine: appends the glyph commands recorded for the
// key to the display list whose write position is the word at cursor_address.
void draw_action_glyphs(uint8_t* rdram, uint32_t cursor_address, uint32_t key);

// Forgets every recorded glyph (the text system's reset).
void clear_action_glyphs();

// PC settings menu on the pause screen.

// First thing in the pause step; true when the step must return at once.
bool pc_menu_open_hook(uint8_t* rdram, GuestCpuContext* ctx);

// First thing in the window routine: names the options entry "PC OPTIONS".
void pc_menu_title_hook(uint8_t* rdram);

// Last thing in the window routine, after its result is in v0; entry_a1 is the a1
// the routine was entered with (the frame record being built).
void pc_menu_window_hook(uint8_t* rdram, GuestCpuContext* ctx, uint32_t entry_a1);

// Front-end main menu.

// The game loop entered the title state (lo 0x10000): unless the current state is
// (0, 0x200000), puts the main menu back on its first screen and lets the next
// title-hook call pass once.
void reset_main_menu(uint8_t* rdram);

// First thing in the title routine.
void frontend_title_hook(uint8_t* rdram, GuestCpuContext* ctx);

// True when the title routine must skip its own menu handling this frame.
bool frontend_input_gate(const uint8_t* rdram);

// Whether the host main menu shows on the title screen.
bool frontend_menu_active(const uint8_t* rdram);

// Last thing in the window routine, just before pc_menu_window_hook.
void frontend_window_hook(uint8_t* rdram, GuestCpuContext* ctx, uint32_t entry_a1);

}  // namespace qv
