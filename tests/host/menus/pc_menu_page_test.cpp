#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/menus/cyclic_step.h"
#include "host/menus/pc_menu_page.h"
#include "host/menus/pc_menu_section.h"
#include "host/menus/setting_change.h"
#include "tests/support/error_of.h"

namespace qv {
namespace {

constexpr int32_t kScale = code_of(SettingChange::scale);
constexpr int32_t kWide = code_of(SettingChange::wide);
constexpr int32_t kRefresh = code_of(SettingChange::refresh);
constexpr int32_t kFullscreen = code_of(SettingChange::fullscreen);
constexpr int32_t kMsaa = code_of(SettingChange::msaa);
constexpr int32_t kPresentation = code_of(SettingChange::presentation);
constexpr int32_t kTexture = code_of(SettingChange::texture);
constexpr int32_t kVolume = code_of(SettingChange::volume);
constexpr int32_t kMute = code_of(SettingChange::mute);
constexpr int32_t kFamily = code_of(SettingChange::family);

using Edit = std::function<void(Settings&)>;

TEST(PcMenuPage, CyclicStepStaysInTheCycle) {
    EXPECT_EQ(cyclic_step(0, 4, -1), 3u);
    EXPECT_EQ(cyclic_step(3, 4, 1), 0u);
    EXPECT_EQ(cyclic_step(2, 5, -1), 1u);
    EXPECT_EQ(cyclic_step(4, 4, -1), 3u);  // "nothing chosen" stepped back gives the last entry
    EXPECT_EQ(cyclic_step(0, 5, -6), 4u);
    EXPECT_EQ(cyclic_step(0, 1, -1), 0u);
}

TEST(PcMenuPage, ValueTextsNameEveryValue) {
    struct Case {
        Edit edit;
        int32_t change;
        const char* text;
    };
    const Case cases[] = {
        {[](Settings& s) { s.scale = 1.0; }, kScale, "240P"},
        {[](Settings& s) { s.scale = 3.0; }, kScale, "720P"},
        {[](Settings& s) { s.scale = 4.5; }, kScale, "1080P"},
        {[](Settings& s) { s.scale = 6.0; }, kScale, "1440P"},
        {[](Settings& s) { s.scale = 9.0; }, kScale, "2160P"},
        {[](Settings& s) { s.scale = 2.0; }, kScale, "CUSTOM"},
        {[](Settings& s) { s.scale = 4.5000001; }, kScale, "CUSTOM"},
        {[](Settings& s) { s.wide = true; }, kWide, "16:9"},
        {[](Settings& s) { s.wide = false; }, kWide, "4:3"},
        {[](Settings& s) { s.refresh = 0; }, kRefresh, "ORIGINAL"},
        {[](Settings& s) { s.refresh = 60; }, kRefresh, "60"},
        {[](Settings& s) { s.fullscreen = true; }, kFullscreen, "FULL"},
        {[](Settings& s) { s.fullscreen = false; }, kFullscreen, "WINDOW"},
        {[](Settings& s) { s.msaa = 0; }, kMsaa, "OFF"},
        {[](Settings& s) { s.msaa = 4; }, kMsaa, "4X"},
        {[](Settings& s) { s.presentation = "nearest"; }, kPresentation, "NEAREST"},
        {[](Settings& s) { s.presentation = "pixel"; }, kPresentation, "PIXEL"},
        {[](Settings& s) { s.presentation = "bilinear"; }, kPresentation, "LINEAR"},
        {[](Settings& s) { s.texture = "three_point"; }, kTexture, "3-POINT"},
        {[](Settings& s) { s.texture = "linear"; }, kTexture, "LINEAR"},
        {[](Settings& s) { s.volume = 37; }, kVolume, "37%"},
        {[](Settings& s) { s.mute = true; }, kMute, "ON"},
        {[](Settings& s) { s.mute = false; }, kMute, "OFF"},
        {[](Settings& s) { s.family = "auto"; }, kFamily, "AUTO"},
        {[](Settings& s) { s.family = "xbox"; }, kFamily, "XBOX"},
        {[](Settings& s) { s.family = "switch"; }, kFamily, "SWITCH"},
        {[](Settings& s) { s.family = "playstation"; }, kFamily, "PLAYSTATION"},
        {[](Settings& s) { s.family = "other"; }, kFamily, "PLAYSTATION"},
        {[](Settings&) {}, 10, ""},
        {[](Settings&) {}, -1, ""},
    };
    for (const Case& c : cases) {
        Settings settings;
        c.edit(settings);
        EXPECT_EQ(setting_value_text(settings, c.change), c.text) << c.change;
    }
}

// One step of a setting from a given value: the value text afterwards and
// whether the step started a save.
TEST(PcMenuPage, ChangeStepsEachSettingThroughItsCycle) {
    struct Case {
        Edit start;
        int32_t change;
        int direction;
        const char* text;
        bool saves;
    };
    const Case cases[] = {
        {[](Settings& s) { s.scale = 2.0; }, kScale, 1, "240P", true},
        {[](Settings& s) { s.scale = 2.0; }, kScale, -1, "2160P", true},
        {[](Settings& s) { s.scale = 3.0; }, kScale, 1, "1080P", true},
        {[](Settings& s) { s.scale = 9.0; }, kScale, 1, "240P", true},
        {[](Settings& s) { s.scale = 1.0; }, kScale, -1, "2160P", true},
        {[](Settings& s) { s.wide = true; }, kWide, -1, "4:3", true},
        {[](Settings& s) { s.wide = false; }, kWide, 5, "16:9", true},
        {[](Settings& s) { s.refresh = 120; }, kRefresh, 1, "ORIGINAL", true},
        {[](Settings& s) { s.refresh = 0; }, kRefresh, -1, "120", true},
        {[](Settings& s) { s.refresh = 45; }, kRefresh, 1, "ORIGINAL", true},
        {[](Settings& s) { s.refresh = 45; }, kRefresh, -1, "120", true},
        {[](Settings& s) { s.fullscreen = false; }, kFullscreen, -1, "FULL", true},
        {[](Settings& s) { s.msaa = 0; }, kMsaa, -1, "8X", true},
        {[](Settings& s) { s.msaa = 8; }, kMsaa, 1, "OFF", true},
        {[](Settings& s) { s.msaa = 2; }, kMsaa, 1, "4X", true},
        {[](Settings& s) { s.presentation = "nearest"; }, kPresentation, -1, "PIXEL", true},
        {[](Settings& s) { s.presentation = "pixel"; }, kPresentation, 1, "NEAREST", true},
        {[](Settings& s) { s.presentation = "linear"; }, kPresentation, 1, "PIXEL", true},
        {[](Settings& s) { s.presentation = "other"; }, kPresentation, 1, "NEAREST", true},
        {[](Settings& s) { s.presentation = "other"; }, kPresentation, -1, "PIXEL", true},
        {[](Settings& s) { s.texture = "three_point"; }, kTexture, 1, "LINEAR", true},
        {[](Settings& s) { s.texture = "three_point"; }, kTexture, -1, "LINEAR", true},
        {[](Settings& s) { s.texture = "linear"; }, kTexture, -1, "3-POINT", true},
        {[](Settings& s) { s.texture = "other"; }, kTexture, 1, "LINEAR", false},
        {[](Settings& s) { s.volume = 95; }, kVolume, 1, "100%", true},
        {[](Settings& s) { s.volume = 100; }, kVolume, 1, "100%", false},
        {[](Settings& s) { s.volume = 5; }, kVolume, -1, "0%", true},
        {[](Settings& s) { s.volume = 0; }, kVolume, -1, "0%", false},
        {[](Settings& s) { s.volume = 37; }, kVolume, -1, "30%", true},
        {[](Settings& s) { s.volume = 37; }, kVolume, 1, "40%", true},
        {[](Settings& s) { s.volume = 40; }, kVolume, -1, "30%", true},
        {[](Settings& s) { s.mute = false; }, kMute, 1, "ON", true},
        {[](Settings& s) { s.family = "auto"; }, kFamily, -1, "SWITCH", true},
        {[](Settings& s) { s.family = "switch"; }, kFamily, 1, "AUTO", true},
        {[](Settings& s) { s.family = "xbox"; }, kFamily, 1, "PLAYSTATION", true},
        {[](Settings& s) { s.family = "other"; }, kFamily, -1, "SWITCH", true},
    };
    for (const Case& c : cases) {
        Settings start;
        c.start(start);
        PcMenuPage page = make_pc_menu_page(start);
        change_setting(page, c.change, c.direction);
        EXPECT_EQ(setting_value_text(page.settings, c.change), c.text) << "change " << c.change;
        EXPECT_EQ(page.busy, c.saves) << "change " << c.change;
        EXPECT_EQ(page.pending.has_value(), c.saves) << "change " << c.change;
        if (c.saves) {
            EXPECT_EQ(page.pending->settings, page.settings);
            EXPECT_EQ(page.pending->change, c.change);
            EXPECT_EQ(page.last_change, c.change);
            EXPECT_EQ(page.status, "SAVING");
        } else {
            EXPECT_EQ(page.status, "");
            EXPECT_EQ(page.last_change, 0);
        }
    }
}

TEST(PcMenuPage, AStepThatChangesNoTextKeepsTheNewValueButSavesNothing) {
    Settings start;
    start.texture = "other";
    PcMenuPage page = make_pc_menu_page(start);
    change_setting(page, kTexture, 1);
    EXPECT_EQ(page.settings.texture, "linear");
    EXPECT_FALSE(page.busy);
}

TEST(PcMenuPage, BusyPagesDirectionZeroAndUnknownCodesChangeNothing) {
    Settings start;
    start.volume = 50;
    PcMenuPage page = make_pc_menu_page(start);
    change_setting(page, kMute, 1);
    ASSERT_TRUE(page.busy);
    const Settings saving = page.settings;
    for (int32_t change = 0; change < kSettingChangeCount; ++change) change_setting(page, change, 1);
    set_volume_value(page, 10);
    EXPECT_EQ(page.settings, saving);
    EXPECT_EQ(page.last_change, kMute);
    EXPECT_EQ(page.pending->change, kMute);
    EXPECT_EQ(page.status, "SAVING");

    PcMenuPage idle = make_pc_menu_page(start);
    change_setting(idle, kVolume, 0);
    change_setting(idle, 10, 1);
    change_setting(idle, -1, -1);
    EXPECT_EQ(idle.settings, start);
    EXPECT_FALSE(idle.busy);
}

TEST(PcMenuPage, VolumeSetIsClampedAndSavesOnlyANewValue) {
    struct Case {
        int32_t value;
        int32_t volume;
        bool saves;
    };
    const Case cases[] = {{63, 63, true}, {150, 100, true}, {-3, 0, true}, {50, 50, false}};
    for (const Case& c : cases) {
        Settings start;
        start.volume = 50;
        PcMenuPage page = make_pc_menu_page(start);
        set_volume_value(page, c.value);
        EXPECT_EQ(page.settings.volume, c.volume) << c.value;
        EXPECT_EQ(page.busy, c.saves) << c.value;
        if (c.saves) {
            EXPECT_EQ(page.pending->change, kVolume);
            EXPECT_EQ(page.pending->settings.volume, c.volume);
            EXPECT_EQ(page.status, "SAVING");
        }
    }
}

TEST(PcMenuPage, SaveEndShowsTheSavedValuesAndWhetherARestartIsNeeded) {
    const char* expected[kSettingChangeCount] = {"SAVED RESTART", "SAVED RESTART", "SAVED RESTART", "SAVED",
                                                 "SAVED RESTART", "SAVED",         "SAVED",         "SAVED",
                                                 "SAVED",         "SAVED"};
    Settings saved;
    saved.volume = 20;
    for (int32_t change = 0; change < kSettingChangeCount; ++change) {
        Settings start;
        start.volume = 50;
        PcMenuPage page = make_pc_menu_page(start);
        change_setting(page, change, 1);
        ASSERT_TRUE(page.busy) << change;
        finish_page_save(page, saved, true);
        EXPECT_EQ(page.status, expected[change]) << change;
        EXPECT_EQ(page.settings, saved);
        EXPECT_FALSE(page.busy);
        EXPECT_FALSE(page.pending.has_value());
    }

    PcMenuPage failed = make_pc_menu_page(saved);
    change_setting(failed, kWide, 1);
    ASSERT_NE(failed.settings, saved);
    finish_page_save(failed, saved, false);
    EXPECT_EQ(failed.status, "SAVE FAILED");
    EXPECT_EQ(failed.settings, saved);
    EXPECT_FALSE(failed.busy);
    EXPECT_FALSE(failed.pending.has_value());
}

TEST(PcMenuPage, FreshPageOpensOnDisplayAndSectionsAreSelectedByCode) {
    Settings saved;
    saved.msaa = 4;
    PcMenuPage page = make_pc_menu_page(saved);
    EXPECT_EQ(page.settings, saved);
    EXPECT_EQ(page.section, code_of(PcMenuSection::display));
    EXPECT_FALSE(page.busy);
    EXPECT_EQ(page.last_change, 0);
    EXPECT_EQ(page.status, "");
    EXPECT_FALSE(page.pending.has_value());

    for (int32_t section : {4, 5, 8, 7}) {
        select_section(page, section);
        EXPECT_EQ(page.section, section);
    }
    for (int32_t ignored : {0, 1, 6, 9, -7}) {
        select_section(page, ignored);
        EXPECT_EQ(page.section, 7);
    }
}

TEST(PcMenuPage, SectionsListTheirChangesInTabOrder) {
    EXPECT_EQ(section_settings(7), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(section_settings(8), (std::vector<int32_t>{4, 5, 6}));
    EXPECT_EQ(section_settings(4), (std::vector<int32_t>{7, 8}));
    EXPECT_TRUE(section_settings(5).empty());
    EXPECT_TRUE(section_settings(0).empty());
    EXPECT_EQ(kPcMenuTabOrder, (std::array<int32_t, 4>{7, 8, 4, 5}));
}

TEST(PcMenuPage, ApplyingAnActionReplacesOnlyItsField) {
    Settings changed;
    changed.scale = 4.5;
    changed.wide = false;
    changed.refresh = 60;
    changed.fullscreen = true;
    changed.msaa = 8;
    changed.presentation = "pixel";
    changed.texture = "linear";
    changed.volume = 30;
    changed.mute = true;
    changed.family = "switch";
    const Edit take[kSettingChangeCount] = {
        [&](Settings& s) { s.scale = changed.scale; },     [&](Settings& s) { s.wide = changed.wide; },
        [&](Settings& s) { s.refresh = changed.refresh; }, [&](Settings& s) { s.fullscreen = changed.fullscreen; },
        [&](Settings& s) { s.msaa = changed.msaa; },       [&](Settings& s) { s.presentation = changed.presentation; },
        [&](Settings& s) { s.texture = changed.texture; }, [&](Settings& s) { s.volume = changed.volume; },
        [&](Settings& s) { s.mute = changed.mute; },       [&](Settings& s) { s.family = changed.family; },
    };
    const Settings base;
    for (int32_t change = 0; change < kSettingChangeCount; ++change) {
        Settings expected = base;
        take[change](expected);
        EXPECT_EQ(apply_settings_change(base, {changed, change}), expected) << change;
    }
}

TEST(PcMenuPage, ApplyingAnActionRethrowsTheValidationMessage) {
    Settings bad;
    bad.volume = 150;
    bad.presentation = "blurry";
    EXPECT_EQ(test::error_of([&] {
                  apply_settings_change(Settings{}, {bad, kVolume});
              }),
              "Volume must be between 0 and 100");
    EXPECT_EQ(test::error_of([&] {
                  apply_settings_change(Settings{}, {bad, kPresentation});
              }),
              "Unknown presentation filter");
    // Only the named field is taken, so the other bad field does not matter.
    EXPECT_EQ(test::error_of([&] { apply_settings_change(Settings{}, {bad, kMute}); }), "(no error)");
    Settings bad_base;
    bad_base.msaa = 3;
    EXPECT_EQ(test::error_of([&] {
                  apply_settings_change(bad_base, {Settings{}, kMute});
              }),
              "MSAA must be 0, 2, 4 or 8");
    EXPECT_EQ(test::error_of([&] { apply_settings_change(Settings{}, {Settings{}, 10}); }), "Invalid settings change");
}

}  // namespace
}  // namespace qv
