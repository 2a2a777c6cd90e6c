#include "host/input/input_menu_hooks.h"

namespace qv {
namespace {

InputMenuHooks closed_menu_hooks() {
    InputMenuHooks hooks;
    hooks.handle_main_menu_event = [](const SDL_Event&, Controls&) { return false; };
    hooks.handle_pc_menu_event = [](const SDL_Event&, Controls&) { return false; };
    hooks.main_menu_input_frame = [](Controls&, const RawInputState&) { return false; };
    hooks.pc_menu_input_frame = [](Controls&, const RawInputState&) { return false; };
    hooks.main_menu_is_active = [] { return false; };
    hooks.pc_menu_is_open = [] { return false; };
    return hooks;
}

// Written once at start-up (or by a test) before input runs; read under the input mutex.
InputMenuHooks installed_hooks = closed_menu_hooks();

// A hook left empty in an installed set stands for a closed menu as well.
template <typename Hook>
Hook or_closed(Hook hook, Hook closed) {
    return hook != nullptr ? hook : closed;
}

}  // namespace

void set_input_menu_hooks(const InputMenuHooks& hooks) {
    const InputMenuHooks closed = closed_menu_hooks();
    installed_hooks.handle_main_menu_event = or_closed(hooks.handle_main_menu_event, closed.handle_main_menu_event);
    installed_hooks.handle_pc_menu_event = or_closed(hooks.handle_pc_menu_event, closed.handle_pc_menu_event);
    installed_hooks.main_menu_input_frame = or_closed(hooks.main_menu_input_frame, closed.main_menu_input_frame);
    installed_hooks.pc_menu_input_frame = or_closed(hooks.pc_menu_input_frame, closed.pc_menu_input_frame);
    installed_hooks.main_menu_is_active = or_closed(hooks.main_menu_is_active, closed.main_menu_is_active);
    installed_hooks.pc_menu_is_open = or_closed(hooks.pc_menu_is_open, closed.pc_menu_is_open);
}

bool menus_handle_event(const SDL_Event& event, Controls& controls) {
    if (installed_hooks.handle_main_menu_event(event, controls)) return true;
    return installed_hooks.handle_pc_menu_event(event, controls);
}

bool main_menu_holds_frame(Controls& controls, const RawInputState& snapshot) {
    return installed_hooks.main_menu_input_frame(controls, snapshot);
}

bool pc_menu_holds_frame(Controls& controls, const RawInputState& snapshot) {
    return installed_hooks.pc_menu_input_frame(controls, snapshot);
}

bool any_menu_showing() {
    if (installed_hooks.pc_menu_is_open()) return true;
    return installed_hooks.main_menu_is_active();
}

}  // namespace qv
