#include <gtest/gtest.h>

#include "core/hooks/game_hooks.h"
#include "host/input/input_menu_hooks.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"

namespace qv {
namespace {

int resets = 0;

class MainMenuResetTest : public test::GuestTest {
protected:
    ~MainMenuResetTest() override { set_input_menu_hooks({}); }
};

TEST_F(MainMenuResetTest, TheInstalledMenuIsResetUnlessTheStateIsTheSaveDeviceScreen) {
    InputMenuHooks hooks;
    hooks.reset_main_menu = [] { ++resets; };
    set_input_menu_hooks(hooks);
    resets = 0;
    gGameState.set(rdram(), state_lo(0x20));
    reset_main_menu(rdram());
    EXPECT_EQ(resets, 1);
    gGameState.set(rdram(), state_lo(0x200000));
    reset_main_menu(rdram());
    EXPECT_EQ(resets, 1);
    gGameState.set(rdram(), state_hi(0x200000));
    reset_main_menu(rdram());
    EXPECT_EQ(resets, 2);
}

TEST_F(MainMenuResetTest, WithoutAMainMenuTheResetIsNotBuilt) {
    set_input_menu_hooks({});
    gGameState.set(rdram(), state_lo(0x200000));
    reset_main_menu(rdram());  // nothing to reset in that state
    gGameState.set(rdram(), state_lo(0x4000));
    EXPECT_EXIT(reset_main_menu(rdram()), testing::ExitedWithCode(71), test::fatal_line("not_built:main_menu", 0));
}

}  // namespace
}  // namespace qv
