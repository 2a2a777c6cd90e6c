// What the input layer asks of the two menus (the front-end main menu and the
// PC settings menu): they see every relevant event and every frame before the
// game does, and while either is open the game sees an idle controller.
//
// The menus install their handlers at start-up; reaching a handler that was
// never installed ends the program with the fatal event "not_built:<menu>".
// Every handler runs with the input mutex held and must not take it again.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>

#include "core/guest/guest_cpu_context.h"
#include "host/input/controls.h"
#include "host/input/raw_input_state.h"

namespace qv {

struct InputMenuHooks {
    // Whether the menu consumed the event.
    bool (*handle_main_menu_event)(const SDL_Event& event, Controls& controls) = nullptr;
    bool (*handle_pc_menu_event)(const SDL_Event& event, Controls& controls) = nullptr;
    // Whether the menu holds the input this frame.
    bool (*main_menu_input_frame)(Controls& controls, const RawInputState& snapshot) = nullptr;
    bool (*pc_menu_input_frame)(Controls& controls, const RawInputState& snapshot) = nullptr;
    // Whether the menu is showing (read by the game thread's controller read).
    bool (*main_menu_is_active)() = nullptr;
    bool (*pc_menu_is_open)() = nullptr;
    // Puts the main menu back on its first screen (qv::reset_main_menu,
    // core/hooks/game_hooks.h, calls it from the game thread).
    void (*reset_main_menu)() = nullptr;
    // The PC settings menu's part of the pause step's first call: whether the
    // pause step must return at once (qv::pc_menu_open_hook,
    // core/hooks/game_hooks.h, calls it from the game thread on the pause
    // screens only).
    bool (*pc_menu_open_hook)(uint8_t* rdram, GuestCpuContext* ctx) = nullptr;
};

void set_input_menu_hooks(const InputMenuHooks& hooks);

// Calls through the installed hooks.
bool menus_handle_event(const SDL_Event& event, Controls& controls);  // main menu first, then the PC menu
bool main_menu_holds_frame(Controls& controls, const RawInputState& snapshot);
bool pc_menu_holds_frame(Controls& controls, const RawInputState& snapshot);
bool any_menu_showing();
bool pc_menu_showing();  // the PC settings menu alone (the prompt hooks)

}  // namespace qv
