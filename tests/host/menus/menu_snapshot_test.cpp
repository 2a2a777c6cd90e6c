#include "host/menus/menu_snapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <variant>

namespace qv {
namespace {

class MenuSnapshotTest : public ::testing::Test {
protected:
    ~MenuSnapshotTest() override { publish_pc_settings_snapshot(nullptr); }
};

TEST_F(MenuSnapshotTest, EachPublicationReplacesTheLastAndEmptyHidesTheMenu) {
    EXPECT_EQ(load_menu_snapshot(), nullptr);
    auto main = std::make_shared<const MainMenuSnapshot>();
    publish_main_menu_snapshot(main);
    std::shared_ptr<const MenuSnapshot> held = load_menu_snapshot();
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->index(), 0u);
    EXPECT_EQ(std::get<0>(*held), main);

    auto pc = std::make_shared<PcSettingsSnapshot>();
    pc->title = "AUDIO";
    publish_pc_settings_snapshot(pc);
    const std::shared_ptr<const MenuSnapshot> now = load_menu_snapshot();
    ASSERT_EQ(now->index(), 1u);
    EXPECT_EQ(std::get<1>(*now)->title, "AUDIO");

    // What was loaded stays alive and unchanged after newer publications.
    main.reset();
    publish_pc_settings_snapshot(nullptr);
    EXPECT_EQ(load_menu_snapshot(), nullptr);
    EXPECT_EQ(std::get<0>(*held)->items[1], "PC Options");

    publish_main_menu_snapshot(std::make_shared<const MainMenuSnapshot>());
    publish_main_menu_snapshot(nullptr);
    EXPECT_EQ(load_menu_snapshot(), nullptr);
}

}  // namespace
}  // namespace qv
