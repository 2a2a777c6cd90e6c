#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "host/input/controls.h"
#include "host/menus/pc_menu_layout.h"
#include "host/menus/pc_menu_section.h"
#include "host/menus/pc_menu_view.h"

namespace qv {
namespace {

PcMenuPage page_on(int32_t section, const Settings& settings = {}) {
    PcMenuPage page = make_pc_menu_page(settings);
    select_section(page, section);
    return page;
}

Controls xbox_pad_active() {
    Controls controls = make_default_controls();
    controls.active_device = kDeviceController;
    controls.detected_family = kFamilyXbox;
    return controls;
}

struct RowText {
    std::string label;
    std::string value;
    std::optional<int32_t> setting;
    bool restart;

    friend bool operator==(const RowText&, const RowText&) = default;
};

std::vector<RowText> texts(const std::vector<PcMenuRow>& rows) {
    std::vector<RowText> result;
    for (const PcMenuRow& row : rows) result.push_back({row.label, row.value, row.setting, row.restart});
    return result;
}

TEST(PcMenuView, ListSectionsShowOneRowPerSetting) {
    Settings settings;
    settings.scale = 2.0;
    settings.volume = 40;
    const Controls controls = make_default_controls();
    struct Case {
        int32_t section;
        const char* title;
        std::vector<RowText> rows;
    };
    const Case cases[] = {
        {7,
         "DISPLAY",
         {{"INTERNAL RESOLUTION", "CUSTOM", 0, true},
          {"ASPECT RATIO", "16:9", 1, true},
          {"FRAME RATE", "120", 2, true},
          {"WINDOW MODE", "WINDOW", 3, false}}},
        {8,
         "GRAPHICS",
         {{"ANTI-ALIASING", "OFF", 4, true},
          {"SCREEN FILTER", "LINEAR", 5, false},
          {"TEXTURE FILTER", "3-POINT", 6, false}}},
        {4, "AUDIO", {{"MASTER VOLUME", "40%", 7, false}, {"MUTE", "OFF", 8, false}}},
    };
    for (const Case& c : cases) {
        PcMenuView view = build_page_view(page_on(c.section, settings), controls, kDeviceKeyboard, kPcMenuFromPause);
        EXPECT_EQ(view.title, c.title);
        EXPECT_EQ(texts(view.rows), c.rows) << c.title;
        EXPECT_TRUE(view.buttons.empty());
        for (const PcMenuRow& row : view.rows) {
            EXPECT_FALSE(row.action.has_value());
            EXPECT_FALSE(row.binding.has_value());
        }
    }
}

TEST(PcMenuView, ControlsShowTheButtonsAndTheListedDevicesBindings) {
    Settings settings;
    settings.family = "switch";
    const Controls controls = xbox_pad_active();
    for (int32_t origin : {kPcMenuFromPause, kPcMenuFromMainMenu}) {
        PcMenuView view = build_page_view(page_on(5, settings), controls, kDeviceKeyboard, origin);
        EXPECT_EQ(view.title, "CONTROLS");
        EXPECT_EQ(view.device_text, "KEYBOARD");
        EXPECT_EQ(view.family_text, "SWITCH");
        const std::vector<RowText> buttons = {
            {"DEVICE", "KEYBOARD", std::nullopt, false},
            {"CONTROLLER FAMILY", "SWITCH", 9, false},
            {"RESTORE DEFAULTS", "", std::nullopt, false},
            {origin == kPcMenuFromMainMenu ? "MAIN MENU" : "GAME OPTIONS", "", std::nullopt, false},
        };
        EXPECT_EQ(texts(view.buttons), buttons);
    }

    // Keyboard bindings listed while the pad is active; the prompts stay the pad's.
    PcMenuView keyboard = build_page_view(page_on(5), controls, kDeviceKeyboard, kPcMenuFromPause);
    const char* labels[] = {"ACCEL/OK",  "BACK/REVERSE", "PAUSE",     "BRAKE/EXIT", "CAM LEFT",
                            "CAM DOWN",  "CAM UP",       "CAM RIGHT", "SPECIAL L",  "SPECIAL R",
                            "MOVE LEFT", "MOVE RIGHT",   "MOVE UP",   "MOVE DOWN"};
    const char* keys[] = {"Z", "X", "ENTER", "SHIFT", "J", "K", "I", "L", "Q", "E", "LEFT", "RIGHT", "UP", "DOWN"};
    ASSERT_EQ(keyboard.rows.size(), 14u);
    for (int action = 0; action < 14; ++action) {
        const PcMenuRow& row = keyboard.rows[static_cast<size_t>(action)];
        EXPECT_EQ(row.label, labels[action]);
        EXPECT_EQ(row.value, keys[action]);
        EXPECT_EQ(row.action, action);
        EXPECT_FALSE(row.setting.has_value());
        ASSERT_TRUE(row.binding.has_value());
        EXPECT_EQ(row.binding->text, keys[action]);
        EXPECT_FALSE(row.binding->is_controller);
    }
    EXPECT_EQ(keyboard.prompts[0], (BindingLabel{"A", kGlyphFaceSouth, true}));
    EXPECT_EQ(keyboard.prompts[1], (BindingLabel{"B", kGlyphFaceSouth + 1, true}));

    // And the pad's bindings while the keyboard is active.
    Controls keyboard_active = controls;
    keyboard_active.active_device = kDeviceKeyboard;
    PcMenuView pad = build_page_view(page_on(5), keyboard_active, kDeviceController, kPcMenuFromPause);
    EXPECT_EQ(pad.device_text, "CONTROLLER");
    EXPECT_EQ(pad.buttons[0].value, "CONTROLLER");
    EXPECT_EQ(pad.rows[0].value, "A");
    EXPECT_EQ(pad.rows[3].value, "LT");
    EXPECT_EQ(pad.rows[10].value, "LS LEFT");
    EXPECT_TRUE(pad.rows[0].binding->is_controller);
    EXPECT_EQ(pad.prompts[0].text, "Z");
    EXPECT_EQ(pad.prompts[1].text, "X");
}

TEST(PcMenuView, UnboundActionsReadUnbound) {
    Controls controls = make_default_controls();
    controls.bindings[kActionCameraUp] = {{kInputKey, SDL_SCANCODE_I, 1}};
    PcMenuView view = build_page_view(page_on(5), controls, kDeviceController, kPcMenuFromPause);
    EXPECT_EQ(view.rows[kActionCameraUp].value, "UNBOUND");
    EXPECT_TRUE(view.rows[kActionCameraUp].binding->is_controller);
}

TEST(PcMenuView, FamilyIdIsTheOverrideElseTheDetectedFamily) {
    Controls controls = xbox_pad_active();
    EXPECT_EQ(build_page_view(page_on(7), controls, 0, 0).family, kFamilyXbox);
    controls.family_override = kFamilyPlayStation;
    EXPECT_EQ(build_page_view(page_on(7), controls, 0, 0).family, kFamilyPlayStation);
}

TEST(PcMenuView, AnUnknownSectionHasNoTitleRowsOrButtons) {
    PcMenuPage page = make_pc_menu_page(Settings{});
    page.section = 6;
    PcMenuView view = build_page_view(page, xbox_pad_active(), kDeviceController, kPcMenuFromPause);
    EXPECT_EQ(view.title, "");
    EXPECT_TRUE(view.rows.empty());
    EXPECT_TRUE(view.buttons.empty());
    EXPECT_EQ(view.device_text, "CONTROLLER");
    EXPECT_EQ(view.family_text, "AUTO");
    EXPECT_EQ(view.prompts[0].text, "A");
}

}  // namespace
}  // namespace qv
