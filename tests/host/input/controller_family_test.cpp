#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <stdexcept>

#include "host/input/controller_family.h"
#include "host/input/controls.h"
#include "host/input/input_labels.h"

namespace qv {
namespace {

TEST(ControllerFamily, DetectsFromTheTypeFirstThenFromTheName) {
    struct Case {
        int type;
        const char* name;
        DetectedFamily expected;
    };
    const int unknown = SDL_CONTROLLER_TYPE_UNKNOWN;
    const Case cases[] = {
        {SDL_CONTROLLER_TYPE_XBOX360, "DualSense", {kFamilyXbox, 1}},
        {SDL_CONTROLLER_TYPE_XBOXONE, "", {kFamilyXbox, 2}},
        {SDL_CONTROLLER_TYPE_PS3, "", {kFamilyPlayStation, 3}},
        {SDL_CONTROLLER_TYPE_PS4, "", {kFamilyPlayStation, 4}},
        {SDL_CONTROLLER_TYPE_PS5, "", {kFamilyPlayStation, 7}},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO, "", {kFamilySwitch, 5}},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR, "", {kFamilySwitch, 13}},
        {SDL_CONTROLLER_TYPE_AMAZON_LUNA, "Xbox", {kFamilyGeneric, 8}},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT, "", {kFamilyGeneric, 11}},
        {SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT, "", {kFamilyGeneric, 12}},
        {unknown, "Wireless [P.S.-4] pad", {kFamilyPlayStation, 4}},
        {unknown, "Sony PLAYSTATION(R)3 Controller", {kFamilyPlayStation, 3}},
        {unknown, "DualSense Wireless", {kFamilyPlayStation, 7}},
        {unknown, "Joy-Con (L)", {kFamilyGeneric, 0}},
        {unknown, "Joy-Con (L/R)", {kFamilyGeneric, 0}},
        {unknown, "Nintendo Joy-Con (L/R)", {kFamilySwitch, 0}},
        {unknown, "Nintendo Joy-Con Pair", {kFamilySwitch, 0}},
        {unknown, "Joy-Con PS4 adapter", {kFamilyGeneric, 0}},
        {unknown, "X-Box 360 pad", {kFamilyXbox, 1}},
        {unknown, "Xbox Series X", {kFamilyXbox, 2}},
        {unknown, "DualShock clone", {kFamilyPlayStation, 0}},
        {unknown, "Generic XBOX pad", {kFamilyXbox, 0}},
        {SDL_CONTROLLER_TYPE_VIRTUAL, "Switch style", {kFamilySwitch, 0}},
        {99, "8BitDo", {kFamilyGeneric, 0}},
        {unknown, "Pok\xC3\xA9mon Nintendo", {kFamilySwitch, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(detect_controller_family(c.type, c.name), c.expected) << c.type << " " << c.name;
    }
}

TEST(ControllerFamily, ParsesTheSettingsText) {
    EXPECT_EQ(parse_controller_family("auto"), kFamilyAuto);
    EXPECT_EQ(parse_controller_family("xbox"), kFamilyXbox);
    EXPECT_EQ(parse_controller_family("playstation"), kFamilyPlayStation);
    EXPECT_EQ(parse_controller_family("switch"), kFamilySwitch);
    for (const char* bad : {"", "Xbox", "generic", "auto "}) {
        EXPECT_THROW(parse_controller_family(bad), std::invalid_argument) << bad;
    }
}

Controls pad(int family, int subtype, int override_family = kFamilyAuto) {
    Controls controls = make_default_controls();
    controls.active_device = kDeviceController;
    controls.detected_family = family;
    controls.controller_subtype = subtype;
    controls.family_override = override_family;
    return controls;
}

std::string text(const Controls& controls, int kind, int code, int direction = 1) {
    return binding_label(controls, {kind, code, direction}).text;
}

TEST(InputLabels, NameControllerInputsTheWayTheFamilyDoes) {
    Controls ps4 = pad(kFamilyPlayStation, 4);
    EXPECT_EQ(binding_label(ps4, {kInputButton, SDL_CONTROLLER_BUTTON_A, 1}), (BindingLabel{"CROSS", 5, true}));
    EXPECT_EQ(binding_label(ps4, {kInputButton, SDL_CONTROLLER_BUTTON_Y, 1}), (BindingLabel{"TRIANGLE", 8, true}));
    EXPECT_EQ(text(ps4, kInputButton, SDL_CONTROLLER_BUTTON_BACK), "SHARE");
    EXPECT_EQ(text(ps4, kInputButton, SDL_CONTROLLER_BUTTON_START), "OPTIONS");
    EXPECT_EQ(text(ps4, kInputButton, SDL_CONTROLLER_BUTTON_LEFTSTICK), "L3");
    EXPECT_EQ(text(ps4, kInputAxis, SDL_CONTROLLER_AXIS_TRIGGERRIGHT), "R2");
    EXPECT_EQ(text(pad(kFamilyPlayStation, 3), kInputButton, SDL_CONTROLLER_BUTTON_BACK), "SELECT");
    EXPECT_EQ(text(pad(kFamilyPlayStation, 7), kInputButton, SDL_CONTROLLER_BUTTON_BACK), "CREATE");

    Controls joycon = pad(kFamilyGeneric, 11);
    EXPECT_EQ(binding_label(joycon, {kInputButton, SDL_CONTROLLER_BUTTON_A, 1}), (BindingLabel{"SOUTH", 1, true}));
    EXPECT_EQ(text(joycon, kInputButton, SDL_CONTROLLER_BUTTON_Y), "NORTH");
    EXPECT_EQ(text(joycon, kInputButton, SDL_CONTROLLER_BUTTON_START), "MENU");
    EXPECT_EQ(text(joycon, kInputButton, SDL_CONTROLLER_BUTTON_GUIDE), "GUIDE");

    Controls xbox360 = pad(kFamilyXbox, 1);
    EXPECT_EQ(text(pad(kFamilyXbox, 1, kFamilySwitch), kInputButton, SDL_CONTROLLER_BUTTON_START), "PLUS");
    EXPECT_EQ(text(pad(kFamilyXbox, 1, kFamilySwitch), kInputButton, SDL_CONTROLLER_BUTTON_BACK), "-");
    EXPECT_EQ(text(pad(kFamilyXbox, 1, kFamilySwitch), kInputButton, SDL_CONTROLLER_BUTTON_A), "B");
    EXPECT_EQ(text(pad(kFamilyXbox, 1, kFamilyXbox), kInputButton, SDL_CONTROLLER_BUTTON_START), "START");
    EXPECT_EQ(text(xbox360, kInputButton, SDL_CONTROLLER_BUTTON_BACK), "BACK");
    EXPECT_EQ(text(pad(kFamilyXbox, 2), kInputButton, SDL_CONTROLLER_BUTTON_BACK), "VIEW");
    EXPECT_EQ(text(pad(kFamilyXbox, 2), kInputButton, SDL_CONTROLLER_BUTTON_START), "MENU");
    EXPECT_EQ(binding_label(xbox360, {kInputButton, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1}),
              (BindingLabel{"LB", 9, true}));
    EXPECT_EQ(text(pad(kFamilySwitch, 5), kInputButton, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), "R");
    EXPECT_EQ(text(pad(kFamilySwitch, 5), kInputAxis, SDL_CONTROLLER_AXIS_TRIGGERLEFT), "ZL");
    EXPECT_EQ(binding_label(xbox360, {kInputButton, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1}),
              (BindingLabel{"DPAD DOWN", 13, true}));
    EXPECT_EQ(binding_label(xbox360, {kInputButton, SDL_CONTROLLER_BUTTON_TOUCHPAD, 1}),
              (BindingLabel{"TOUCHPAD", 15, true}));
    EXPECT_EQ(binding_label(xbox360, {kInputAxis, SDL_CONTROLLER_AXIS_LEFTX, -1}), (BindingLabel{"LS LEFT", 11, true}));
    EXPECT_EQ(text(xbox360, kInputAxis, SDL_CONTROLLER_AXIS_RIGHTY, -1), "RS UP");
    EXPECT_EQ(text(xbox360, kInputAxis, SDL_CONTROLLER_AXIS_LEFTY, 1), "LS DOWN");
    EXPECT_EQ(binding_label(xbox360, {kInputAxis, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1}), (BindingLabel{"LT", 10, true}));
    EXPECT_THROW(binding_label(xbox360, {kInputAxis, 6, 1}), std::invalid_argument);
}

TEST(InputLabels, NameKeysAndActions) {
    EXPECT_EQ(key_label(SDL_SCANCODE_RETURN), "ENTER");
    EXPECT_EQ(key_label(SDL_SCANCODE_LSHIFT), "SHIFT");
    EXPECT_EQ(key_label(SDL_SCANCODE_RSHIFT), "SHIFT");
    EXPECT_EQ(key_label(SDL_SCANCODE_A), "A");
    EXPECT_EQ(key_label(SDL_SCANCODE_KP_0), "KEYPAD 0");
    EXPECT_EQ(key_label(170), "KEY 170");

    Controls controls = make_default_controls();
    EXPECT_EQ(action_label(controls, kActionStart), (BindingLabel{"ENTER", 0, false}));
    controls.active_device = kDeviceController;
    controls.detected_family = kFamilyXbox;
    EXPECT_EQ(action_label(controls, kActionTrigger), (BindingLabel{"LT", 10, true}));
    replace_device_bindings(controls, kActionTrigger, kDeviceController, {});
    EXPECT_EQ(action_label(controls, kActionTrigger), (BindingLabel{"UNBOUND", 15, true}));
    controls.active_device = kDeviceKeyboard;
    replace_device_bindings(controls, kActionTrigger, kDeviceKeyboard, {});
    EXPECT_EQ(action_label(controls, kActionTrigger), (BindingLabel{"UNBOUND", 15, false}));
    EXPECT_THROW(action_label(controls, 14), std::out_of_range);
}

TEST(ControllerFamily, NamesTheActiveDevice) {
    Controls controls = make_default_controls();
    EXPECT_EQ(active_family_name(controls), "keyboard");
    controls.active_device = kDeviceController;
    EXPECT_EQ(active_family_name(controls), "unknown");
    controls.detected_family = kFamilyPlayStation;
    EXPECT_EQ(active_family_name(controls), "playstation");
    controls.family_override = kFamilySwitch;
    EXPECT_EQ(active_family_name(controls), "switch");
}

}  // namespace
}  // namespace qv
