#include "host/render/menu_hooks.h"

#include <gtest/gtest.h>

#include "tests/support/exact_line.h"

namespace qv {
namespace {

TEST(MenuHooks, TheDefaultsAreMenusThatAreNeverOpen) {
    const MenuHooks hooks = default_menu_hooks();
    EXPECT_EQ(hooks.init_pc_settings_overlay, nullptr);  // no overlay
    EXPECT_FALSE(hooks.copy_effective_settings().has_value());
    Settings settings;
    settings.volume = 7;
    int32_t change = 5;
    EXPECT_FALSE(hooks.take_pc_menu_action(settings, change));
    EXPECT_EQ(settings.volume, 7);
    EXPECT_EQ(change, 5);
    EXPECT_FALSE(hooks.take_input_reset_request());
    EXPECT_FALSE(hooks.take_binding_capture_request().has_value());
    EXPECT_EQ(hooks.make_main_menu_snapshot(Controls{}), nullptr);
    EXPECT_EQ(hooks.make_pc_settings_snapshot(Controls{}), nullptr);
    EXPECT_EQ(hooks.take_main_menu_action(), 0);
    // Nothing pending, so nothing is ever applied.
    EXPECT_EXIT(hooks.apply_settings_change(Settings{}, Settings{}, 7), testing::ExitedWithCode(71),
                test::fatal_line("not_built:apply_settings_change", 0));
}

}  // namespace
}  // namespace qv
