#include "host/input/input_menu_hooks.h"

#include "core/events/fatal_event.h"
#include "core/hooks/game_hooks.h"
#include "translated/game/game_globals.h"

namespace qv {
namespace {

// Written once at start-up (or by a test) before input runs; read under the input mutex.
InputMenuHooks installed_hooks;

template <typename Hook>
Hook require(Hook hook, const char* menu) {
    if (hook == nullptr) not_built(menu);
    return hook;
}

}  // namespace

void set_input_menu_hooks(const InputMenuHooks& hooks) { installed_hooks = hooks; }

bool menus_handle_event(const SDL_Event& event, Controls& controls) {
    if (require(installed_hooks.handle_main_menu_event, "main_menu")(event, controls)) return true;
    return require(installed_hooks.handle_pc_menu_event, "pc_settings_menu")(event, controls);
}

bool main_menu_holds_frame(Controls& controls, const RawInputState& snapshot) {
    return require(installed_hooks.main_menu_input_frame, "main_menu")(controls, snapshot);
}

bool pc_menu_holds_frame(Controls& controls, const RawInputState& snapshot) {
    return require(installed_hooks.pc_menu_input_frame, "pc_settings_menu")(controls, snapshot);
}

bool any_menu_showing() {
    if (pc_menu_showing()) return true;
    return require(installed_hooks.main_menu_is_active, "main_menu")();
}

bool pc_menu_showing() { return require(installed_hooks.pc_menu_is_open, "pc_settings_menu")(); }

void reset_main_menu(uint8_t* rdram) {
    if (gGameState.get(rdram) == state_lo(0x200000)) return;
    require(installed_hooks.reset_main_menu, "main_menu")();
}

bool pc_menu_open_hook(uint8_t* rdram, GuestCpuContext* ctx) {
    const GameState state = gGameState.get(rdram);
    if (state != state_lo(0x4) && state != state_lo(0x100)) return false;  // not the pause screen
    return require(installed_hooks.pc_menu_open_hook, "pc_settings_menu")(rdram, ctx);
}

}  // namespace qv
