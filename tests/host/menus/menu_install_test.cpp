#include "host/menus/menu_install.h"

#include <gtest/gtest.h>

#include "host/input/input_menu_hooks.h"
#include "host/menus/main_menu_state.h"
#include "host/menus/pc_menu_state.h"
#include "host/menus/pc_settings_renderer.h"
#include "host/render/menu_hooks.h"

namespace qv {
namespace {

class MenuInstallTest : public testing::Test {
protected:
    ~MenuInstallTest() override {
        set_menu_hooks(default_menu_hooks());
        set_input_menu_hooks({});
    }
};

TEST_F(MenuInstallTest, TheMenusJoinTheOverlayInEitherOrder) {
    for (bool overlay_first : {true, false}) {
        set_menu_hooks(default_menu_hooks());
        if (overlay_first) install_pc_settings_overlay();
        install_menus();
        if (!overlay_first) install_pc_settings_overlay();
        const MenuHooks& hooks = menu_hooks();
        EXPECT_NE(hooks.init_pc_settings_overlay, nullptr);
        EXPECT_EQ(hooks.init_pc_menu, &init_pc_menu);
        EXPECT_EQ(hooks.make_pc_settings_snapshot, &make_pc_settings_snapshot);
        EXPECT_EQ(hooks.take_main_menu_action, &take_main_menu_action);
        EXPECT_EQ(hooks.copy_effective_settings, &copy_effective_settings);
    }
    // Start-up hands the PC settings menu its settings; the input layer sees it closed.
    Settings saved;
    saved.volume = 30;
    menu_hooks().init_pc_menu(saved, true);
    EXPECT_FALSE(any_menu_showing());
    open_pc_menu(kPcMenuFromPause);
    EXPECT_TRUE(any_menu_showing());
    std::shared_ptr<const PcSettingsSnapshot> snapshot = menu_hooks().make_pc_settings_snapshot(Controls{});
    ASSERT_NE(snapshot, nullptr);
    EXPECT_TRUE(snapshot->wide);
    menu_hooks().init_pc_menu(saved, false);
    EXPECT_FALSE(any_menu_showing());
}

}  // namespace
}  // namespace qv
