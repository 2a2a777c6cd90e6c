// The programs the end-to-end tests run: both accept the synthetic fixture
// image and run the real menus, without the overlay (the synthetic image holds
// no font). In the fixture program the game's boot entry returns at once, so
// start-up, the runtime, the renderer, the main loop and the shutdown run
// without game code; the game-code program (OSTRIVEL_FIXTURE_GAME_CODE) runs
// the real boot entry.
#include "core/guest/guest_registry.h"
#include "host/entry/program_main.h"
#include "host/menus/menu_install.h"

int main(int argc, char** argv) {
#ifndef OSTRIVEL_FIXTURE_GAME_CODE
    qv::GuestFake boot("func_802447C0", [](uint8_t*, GuestCpuContext*) {});
#endif
    qv::install_menus();
    return qv::program_main(argc, argv);
}
