// Placeholder bodies of the game hooks whose menus and prompt glyphs are not
// written yet: game code can call them now, and reaching one ends the program
// with "not_built:<hook>". reset_main_menu and pc_menu_open_hook have their
// bodies beside the input layer's menu hooks.
#include "core/hooks/game_hooks.h"

#include "core/events/fatal_event.h"

namespace qv {

void replace_action_prompt(uint8_t*, GuestCpuContext*) { not_built("replace_action_prompt"); }

void draw_action_glyphs(uint8_t*, uint32_t, uint32_t) { not_built("draw_action_glyphs"); }

void clear_action_glyphs() { not_built("clear_action_glyphs"); }

void pc_menu_title_hook(uint8_t*) { not_built("pc_menu_title_hook"); }

void pc_menu_window_hook(uint8_t*, GuestCpuContext*, uint32_t) { not_built("pc_menu_window_hook"); }

void frontend_title_hook(uint8_t*, GuestCpuContext*) { not_built("frontend_title_hook"); }

bool frontend_input_gate(const uint8_t*) { not_built("frontend_input_gate"); }

bool frontend_menu_active(const uint8_t*) { not_built("frontend_menu_active"); }

void frontend_window_hook(uint8_t*, GuestCpuContext*, uint32_t) { not_built("frontend_window_hook"); }

}  // namespace qv
