// The programs the end-to-end tests run: each accepts the synthetic fixture
// image and runs the real menus. In the fixture program the game's boot entry
// returns at once, so start-up, the runtime, the renderer, the main loop and
// the shutdown run without game code, and without the menu overlay; the
// game-code program (OSTRIVEL_FIXTURE_GAME_CODE) runs the real boot entry on
// the image's game data (registering the image's synthetic graphics
// microcode, the frame boot's) and draws the menus with the overlay, from the
// image's font, colours and panel, as the program does; the frame program (OSTRIVEL_FIXTURE_FRAME_BOOT) boots
// into a loop that draws and shows one synthetic picture per retrace. In the
// sanitized build each keeps the Vulkan loader and driver loaded to its end
// (OSTRIVEL_KEEP_VULKAN_LOADED, tests/support/software_vulkan.h).
#include "core/guest/guest_registry.h"
#include "host/entry/program_main.h"
#include "host/menus/menu_install.h"
#if defined(OSTRIVEL_FIXTURE_GAME_CODE)
#include "host/menus/pc_settings_renderer.h"
#endif
#if defined(OSTRIVEL_FIXTURE_FRAME_BOOT) || defined(OSTRIVEL_FIXTURE_GAME_CODE)
#include "tests/support/fixture_frame_boot.h"
#endif
#if defined(OSTRIVEL_KEEP_VULKAN_LOADED)
#include "tests/support/software_vulkan.h"
#endif

int main(int argc, char** argv) {
#if defined(OSTRIVEL_KEEP_VULKAN_LOADED)
    qv::test::keep_vulkan_loaded();  // the sanitized build's leak check at exit
#endif
#if defined(OSTRIVEL_FIXTURE_FRAME_BOOT)
    qv::test::register_frame_boot_microcode();
    qv::GuestFake boot("func_802447C0", qv::test::run_frame_boot);
    qv::GuestFake idle("func_80244870", qv::test::run_frame_idle);
    qv::GuestFake frames("func_80244930", qv::test::run_frame_thread);
#elif defined(OSTRIVEL_FIXTURE_GAME_CODE)
    qv::test::register_frame_boot_microcode();  // the synthetic image's graphics microcode
#else
    qv::GuestFake boot("func_802447C0", [](uint8_t*, GuestCpuContext*) {});
#endif
    qv::install_menus();
#if defined(OSTRIVEL_FIXTURE_GAME_CODE)
    qv::install_pc_settings_overlay();
#endif
    return qv::program_main(argc, argv);
}
