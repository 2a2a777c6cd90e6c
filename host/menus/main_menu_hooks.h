// The main menu's side of the game's front end, run on the game thread inside
// translated code: the game loop's entry into the title state, the title
// routine's first step and input gate, and the window routine's last step.
#pragma once

namespace qv {

// The game loop entered the title state (the caller has ruled out the state in
// which the loop leaves the menu alone): the menu opens on its first screen and
// the game's own title-menu code may run once.
void main_menu_reset_hook();

// Forgets the game thread's gate (start-up and tests).
void reset_main_menu_hooks();

}  // namespace qv
