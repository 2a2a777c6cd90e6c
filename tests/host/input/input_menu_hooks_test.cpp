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

// The pause step's hook: the PC settings menu sees the selection only on the
// pause screens (0, 4) and (0, 0x100); elsewhere the hook answers false itself.
class PauseHookTest : public test::GuestTest {
protected:
    ~PauseHookTest() override { set_input_menu_hooks({}); }
};

int pause_hook_calls = 0;

bool pause_hook(uint8_t* rdram, GuestCpuContext* ctx) {
    ++pause_hook_calls;
    return read_u16(rdram, ctx->u32(reg::a0)) == 1;
}

TEST_F(PauseHookTest, ThePauseHookReachesTheMenuOnThePauseScreensOnly) {
    InputMenuHooks hooks;
    hooks.pc_menu_open_hook = pause_hook;
    set_input_menu_hooks(hooks);
    pause_hook_calls = 0;
    ctx()->set_u32(reg::a0, 0x8036BB16);
    write_u16(rdram(), 0x8036BB16, 1);
    struct Case {
        GameState state;
        bool reaches_menu;
    };
    for (const Case& c : {Case{state_lo(0x4), true}, Case{state_lo(0x100), true}, Case{state_lo(0x40), false},
                          Case{state_hi(0x4), false}, Case{state_hi(0x100), false}, Case{{}, false}}) {
        gGameState.set(rdram(), c.state);
        const int before = pause_hook_calls;
        EXPECT_EQ(pc_menu_open_hook(rdram(), ctx()), c.reaches_menu);
        EXPECT_EQ(pause_hook_calls - before, c.reaches_menu ? 1 : 0);
    }
    write_u16(rdram(), 0x8036BB16, 2);
    gGameState.set(rdram(), state_lo(0x4));
    EXPECT_FALSE(pc_menu_open_hook(rdram(), ctx()));
}

TEST_F(PauseHookTest, WithoutAPcSettingsMenuThePauseHookIsNotBuilt) {
    set_input_menu_hooks({});
    gGameState.set(rdram(), state_lo(0x40));
    EXPECT_FALSE(pc_menu_open_hook(rdram(), ctx()));
    gGameState.set(rdram(), state_lo(0x100));
    EXPECT_EXIT(pc_menu_open_hook(rdram(), ctx()), testing::ExitedWithCode(71),
                test::fatal_line("not_built:pc_settings_menu", 0));
}

}  // namespace
}  // namespace qv
