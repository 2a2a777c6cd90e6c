#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <stdexcept>
#include <string>

#include "host/input/controls.h"
#include "host/input/controls_json.h"

namespace qv {
namespace {

using nlohmann::json;

std::string content_error(const json& document) {
    try {
        controls_from_json(document);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "accepted";
}

json one_action(const char* action, json member) {
    return json{{"schema", 1}, {"actions", {{action, std::move(member)}}}};
}

TEST(ControlsFromJson, RefusesEachMalformedDocumentWithItsMessage) {
    json key_z = {{"key", "Z"}};
    struct Case {
        const char* what;
        json document;
        const char* message;
    };
    const Case cases[] = {
        {"not an object", json::array(), "Controls must be an object"},
        {"schema 2", json{{"schema", 2}}, "Unsupported controls version"},
        {"schema 1.0", json{{"schema", 1.0}}, "Unsupported controls version"},
        {"schema text", json{{"schema", "1"}}, "Unsupported controls version"},
        {"actions not an object", json{{"schema", 1}, {"actions", json::array()}}, "Control actions must be an object"},
        {"action not an object", one_action("confirm", 3), "Logical action must be an object"},
        {"list not an array", one_action("confirm", {{"keyboard", key_z}}),
         "Input bindings must be an array of at most four controls"},
        {"five keys",
         one_action("confirm",
                    {{"keyboard",
                      json::array({{{"key", "A"}}, {{"key", "B"}}, {{"key", "C"}}, {{"key", "D"}}, {{"key", "E"}}})}}),
         "Input bindings must be an array of at most four controls"},
        {"duplicate", one_action("confirm", {{"keyboard", json::array({key_z, key_z})}}), "Duplicate input binding"},
        {"element not an object", one_action("confirm", {{"keyboard", json::array({"Z"})}}),
         "Input binding must be an object"},
        {"two inputs", one_action("confirm", {{"controller", json::array({{{"button", "a"}, {"axis", "leftx"}}})}}),
         "Input binding needs exactly one key, button or axis"},
        {"no input", one_action("confirm", {{"controller", json::array({json::object()})}}),
         "Input binding needs exactly one key, button or axis"},
        {"direction on a key", one_action("confirm", {{"keyboard", json::array({{{"key", "Z"}, {"direction", 1}}})}}),
         "Axis direction must be +1 or -1"},
        {"direction on a button",
         one_action("confirm", {{"controller", json::array({{{"button", "a"}, {"direction", 1}}})}}),
         "Axis direction must be +1 or -1"},
        {"direction 2", one_action("confirm", {{"controller", json::array({{{"axis", "leftx"}, {"direction", 2}}})}}),
         "Axis direction must be +1 or -1"},
        {"direction 1.0",
         one_action("confirm", {{"controller", json::array({{{"axis", "leftx"}, {"direction", 1.0}}})}}),
         "Axis direction must be +1 or -1"},
        {"unknown key name", one_action("confirm", {{"keyboard", json::array({{{"key", "NoSuchKey"}}})}}),
         "Invalid input binding"},
        {"unknown button name", one_action("confirm", {{"controller", json::array({{{"button", "zz"}}})}}),
         "Invalid input binding"},
        {"button in the keyboard list", one_action("confirm", {{"keyboard", json::array({{{"button", "a"}}})}}),
         "Binding does not match input device"},
        {"key in the controller list", one_action("confirm", {{"controller", json::array({key_z})}}),
         "Binding does not match input device"},
        {"legacy form with actions", json{{"actions", json::object()}}, "Versioned controls need a schema version"},
        {"legacy unknown button", json{{"confirm", "nope"}}, "Invalid input binding"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(content_error(c.document), c.message) << c.what;
    }
}

TEST(ControlsFromJson, TypeErrorsComeFromTheJsonLibrary) {
    EXPECT_THROW(controls_from_json(json{{"confirm", 5}}), json::type_error);
    EXPECT_THROW(controls_from_json(one_action("back", {{"keyboard", json::array({{{"key", 7}}})}})), json::type_error);
}

TEST(ControlsFromJson, LaysTheDocumentOverTheDefaults) {
    json document = {
        {"schema", 1u},
        {"extra", true},
        {"actions",
         {{"confirm", {{"keyboard", json::array({{{"key", "Space"}}, {{"key", "Return"}}})}, {"note", "kept"}}},
          {"move_left",
           {{"controller",
             json::array({{{"axis", "leftx"}, {"direction", -1}}, {{"axis", "rightx"}, {"direction", 1u}}})}}},
          {"unknown_action", 4}}}};
    Controls controls = controls_from_json(document);
    Controls defaults = make_default_controls();
    // The confirm controller bindings stay first, then the new keys in order.
    std::vector<InputBinding> confirm = {{kInputButton, SDL_CONTROLLER_BUTTON_A, 1},
                                         {kInputAxis, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1},
                                         {kInputKey, SDL_SCANCODE_SPACE, 1},
                                         {kInputKey, SDL_SCANCODE_RETURN, 1}};
    EXPECT_EQ(controls.bindings[kActionConfirm], confirm);
    std::vector<InputBinding> move_left = {{kInputKey, SDL_SCANCODE_LEFT, 1},
                                           {kInputAxis, SDL_CONTROLLER_AXIS_LEFTX, -1},
                                           {kInputAxis, SDL_CONTROLLER_AXIS_RIGHTX, 1}};
    EXPECT_EQ(controls.bindings[kActionMoveLeft], move_left);
    for (int action = kActionBack; action < kLogicalActionCount; ++action) {
        if (action != kActionMoveLeft) {
            EXPECT_EQ(controls.bindings[action], defaults.bindings[action]) << action;
        }
    }
}

TEST(ControlsFromJson, LegacyFormReplacesOnlyTheControllerBindings) {
    Controls controls = controls_from_json(json{{"confirm", "x"}, {"unrelated", 1}});
    std::vector<InputBinding> confirm = {{kInputKey, SDL_SCANCODE_Z, 1}, {kInputButton, SDL_CONTROLLER_BUTTON_X, 1}};
    EXPECT_EQ(controls.bindings[kActionConfirm], confirm);
    EXPECT_EQ(controls.bindings[kActionBack], make_default_controls().bindings[kActionBack]);
}

TEST(BindingToJson, UsesSdlPortableNames) {
    EXPECT_EQ(binding_to_json({kInputKey, SDL_SCANCODE_LSHIFT, 1}), (json{{"key", "Left Shift"}}));
    EXPECT_EQ(binding_to_json({kInputButton, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1}), (json{{"button", "dpleft"}}));
    EXPECT_EQ(binding_to_json({kInputAxis, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1}),
              (json{{"axis", "righttrigger"}, {"direction", 1}}));
    EXPECT_EQ(binding_to_json({kInputAxis, SDL_CONTROLLER_AXIS_LEFTY, -1}),
              (json{{"axis", "lefty"}, {"direction", -1}}));
}

TEST(BindingToJson, RefusesBadAndNamelessBindings) {
    auto message = [](const InputBinding& binding) {
        try {
            binding_to_json(binding);
        } catch (const std::invalid_argument& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(message({kInputKey, 170, 1}), "Input binding has no portable name");
    EXPECT_EQ(message({kInputKey, 0, 1}), "Invalid input binding");
    EXPECT_EQ(message({kInputButton, 21, 1}), "Invalid input binding");
    EXPECT_EQ(message({kInputButton, 0, -1}), "Invalid input binding");
    EXPECT_EQ(message({kInputAxis, 6, 1}), "Invalid input binding");
    EXPECT_EQ(message({3, 0, 1}), "Invalid input binding");
}

TEST(ReplaceDeviceBindings, KeepsTheOtherDeviceFirstAndChecksTheList) {
    Controls controls = make_default_controls();
    replace_device_bindings(controls, kActionTrigger, kDeviceController, {{kInputButton, SDL_CONTROLLER_BUTTON_X, 1}});
    std::vector<InputBinding> trigger = {{kInputKey, SDL_SCANCODE_LSHIFT, 1},
                                         {kInputButton, SDL_CONTROLLER_BUTTON_X, 1}};
    EXPECT_EQ(controls.bindings[kActionTrigger], trigger);

    const Controls before = controls;
    auto message = [&](int device, const std::vector<InputBinding>& list) {
        try {
            replace_device_bindings(controls, kActionTrigger, device, list);
        } catch (const std::invalid_argument& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    InputBinding key_a{kInputKey, SDL_SCANCODE_A, 1};
    EXPECT_EQ(message(kDeviceKeyboard, {key_a, key_a, key_a, key_a, key_a}), "Too many input bindings");
    EXPECT_EQ(message(kDeviceKeyboard, {key_a, {kInputKey, 512, 1}}), "Invalid input binding");
    EXPECT_EQ(message(kDeviceKeyboard, {key_a, {kInputButton, 0, 1}}), "Binding does not match input device");
    EXPECT_EQ(controls.bindings, before.bindings);
}

}  // namespace
}  // namespace qv
