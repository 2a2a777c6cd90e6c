#include "host/input/input_menu_hooks.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(InputMenuHooks, MenusThatWereNeverInstalledAreClosed) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    Controls controls;
    const RawInputState snapshot;
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(menus_handle_event(event, controls));
        EXPECT_FALSE(main_menu_holds_frame(controls, snapshot));
        EXPECT_FALSE(pc_menu_holds_frame(controls, snapshot));
        EXPECT_FALSE(any_menu_showing());
        // An installed set that leaves hooks empty leaves those menus closed.
        InputMenuHooks only_main;
        only_main.main_menu_is_active = [] { return true; };
        set_input_menu_hooks(round == 0 ? InputMenuHooks{} : only_main);
    }
    EXPECT_TRUE(any_menu_showing());
    EXPECT_FALSE(menus_handle_event(event, controls));
    set_input_menu_hooks({});
    EXPECT_FALSE(any_menu_showing());
}

}  // namespace
}  // namespace qv
