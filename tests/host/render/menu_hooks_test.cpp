#include "host/render/menu_hooks.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(MenuHooks, TheDefaultsAreMenusThatAreNeverOpen) {
    const MenuHooks hooks = default_menu_hooks();
    EXPECT_EQ(hooks.init_pc_settings_overlay, nullptr);  // no overlay
    EXPECT_FALSE(hooks.copy_effective_settings().has_value());
    EXPECT_FALSE(hooks.take_pc_menu_action().has_value());
    EXPECT_FALSE(hooks.take_input_reset_request());
    EXPECT_FALSE(hooks.take_binding_capture_request().has_value());
    EXPECT_EQ(hooks.make_main_menu_snapshot(Controls{}), nullptr);
    EXPECT_EQ(hooks.make_pc_settings_snapshot(Controls{}), nullptr);
    EXPECT_EQ(hooks.take_main_menu_action(), 0);
}

}  // namespace
}  // namespace qv
