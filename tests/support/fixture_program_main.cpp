// The programs the end-to-end tests run: both accept the synthetic fixture
// image and keep both menus closed. In the fixture program the game's boot
// entry returns at once, so start-up, the runtime, the renderer, the main loop
// and the shutdown run without game code; the game-code program
// (OSTRIVEL_FIXTURE_GAME_CODE) runs the real boot entry.
#include <SDL2/SDL.h>

#include "core/guest/guest_registry.h"
#include "host/entry/program_main.h"
#include "host/input/input_menu_hooks.h"

int main(int argc, char** argv) {
#ifndef OSTRIVEL_FIXTURE_GAME_CODE
    qv::GuestFake boot("func_802447C0", [](uint8_t*, GuestCpuContext*) {});
#endif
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
