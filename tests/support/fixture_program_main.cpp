// The program as the end-to-end tests run it: it accepts the synthetic
// fixture image, the game's boot entry returns at once and both menus stay
// closed, so start-up, the runtime, the renderer, the main loop and the
// shutdown run without game code.
#include <SDL2/SDL.h>

#include "core/guest/guest_registry.h"
#include "host/entry/program_main.h"
#include "host/input/input_menu_hooks.h"

int main(int argc, char** argv) {
    qv::GuestFake boot("func_802447C0", [](uint8_t*, GuestCpuContext*) {});
    qv::InputMenuHooks closed_menus;
    closed_menus.handle_main_menu_event = [](const SDL_Event&, qv::Controls&) { return false; };
    closed_menus.handle_pc_menu_event = [](const SDL_Event&, qv::Controls&) { return false; };
    closed_menus.main_menu_input_frame = [](qv::Controls&, const qv::RawInputState&) { return false; };
    closed_menus.pc_menu_input_frame = [](qv::Controls&, const qv::RawInputState&) { return false; };
    closed_menus.main_menu_is_active = [] { return false; };
    closed_menus.pc_menu_is_open = [] { return false; };
    qv::set_input_menu_hooks(closed_menus);
    return qv::program_main(argc, argv);
}
