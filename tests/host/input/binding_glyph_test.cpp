#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>

#include "host/input/binding_glyph.h"
#include "host/input/controls.h"
#include "host/input/glyph_sprites.h"
#include "host/input/input_labels.h"

namespace qv {
namespace {

// The sprite name found for a label, or "(none)".
std::string glyph_name(const BindingLabel& label, int family) {
    std::optional<uint16_t> sprite = find_binding_glyph(label, family);
    return sprite ? std::string(glyph_sprite_name(*sprite)) : "(none)";
}

Controls pad(int family, int subtype = 0) {
    Controls controls = make_default_controls();
    controls.active_device = kDeviceController;
    controls.detected_family = family;
    controls.controller_subtype = subtype;
    return controls;
}

InputBinding button(int code) { return {kInputButton, code, 1}; }
InputBinding axis(int code, int direction) { return {kInputAxis, code, direction}; }
InputBinding key(int scancode) { return {kInputKey, scancode, 1}; }

// Controller labels as the input layer names them, on each family.
TEST(BindingGlyph, ControllerLabelsFindTheirFamilysSprite) {
    struct Case {
        int family;
        int subtype;
        InputBinding binding;
        const char* sprite;
    };
    const Case cases[] = {
        {kFamilyXbox, 0, button(SDL_CONTROLLER_BUTTON_A), "xbox_a"},
        {kFamilyXbox, 0, button(SDL_CONTROLLER_BUTTON_Y), "xbox_y"},
        {kFamilyGeneric, 0, button(SDL_CONTROLLER_BUTTON_A), "generic_1"},
        {kFamilyGeneric, 0, button(SDL_CONTROLLER_BUTTON_Y), "generic_4"},
        {kFamilyPlayStation, 0, button(SDL_CONTROLLER_BUTTON_A), "playstation_cross"},
        {kFamilyPlayStation, 0, button(SDL_CONTROLLER_BUTTON_Y), "playstation_triangle"},
        {kFamilySwitch, 0, button(SDL_CONTROLLER_BUTTON_A), "switch_b"},
        {kFamilySwitch, 0, button(SDL_CONTROLLER_BUTTON_X), "switch_y"},
        {kFamilyXbox, 0, axis(SDL_CONTROLLER_AXIS_LEFTX, -1), "xbox_l_stick"},
        {kFamilyPlayStation, 0, axis(SDL_CONTROLLER_AXIS_RIGHTY, -1), "playstation_r_stick"},
        {kFamilySwitch, 0, button(SDL_CONTROLLER_BUTTON_DPAD_UP), "switch_dpad_up"},
        {kFamilyGeneric, 0, button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), "generic_dpad_right"},
        {kFamilyXbox, 0, button(SDL_CONTROLLER_BUTTON_LEFTSTICK), "xbox_l3"},
        {kFamilyPlayStation, 0, button(SDL_CONTROLLER_BUTTON_RIGHTSTICK), "playstation_r3"},
        {kFamilyXbox, 0, button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), "xbox_lb"},
        {kFamilyPlayStation, 0, button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), "playstation_l1"},
        {kFamilySwitch, 0, button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), "switch_r"},
        {kFamilyGeneric, 0, button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), "generic_l"},
        {kFamilyGeneric, 0, button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), "generic_r"},
        {kFamilyXbox, 0, axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1), "xbox_lt"},
        {kFamilyPlayStation, 0, axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1), "playstation_l2"},
        {kFamilySwitch, 0, axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1), "switch_zr"},
        {kFamilyGeneric, 0, axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1), "generic_rt"},
        {kFamilyXbox, 0, button(SDL_CONTROLLER_BUTTON_START), "xbox_menu"},
        {kFamilyXbox, 0, button(SDL_CONTROLLER_BUTTON_BACK), "xbox_view"},
        {kFamilyXbox, 0, button(SDL_CONTROLLER_BUTTON_GUIDE), "xbox_home"},
        {kFamilyXbox, SDL_CONTROLLER_TYPE_XBOX360, button(SDL_CONTROLLER_BUTTON_START), "xbox_menu"},
        {kFamilyXbox, SDL_CONTROLLER_TYPE_XBOX360, button(SDL_CONTROLLER_BUTTON_BACK), "xbox_view"},
        {kFamilyPlayStation, 0, button(SDL_CONTROLLER_BUTTON_START), "playstation_options"},
        {kFamilyPlayStation, SDL_CONTROLLER_TYPE_PS3, button(SDL_CONTROLLER_BUTTON_BACK), "playstation_share"},
        {kFamilyPlayStation, SDL_CONTROLLER_TYPE_PS5, button(SDL_CONTROLLER_BUTTON_BACK), "playstation_share"},
        {kFamilyPlayStation, 0, button(SDL_CONTROLLER_BUTTON_GUIDE), "(none)"},
        {kFamilyPlayStation, 0, button(SDL_CONTROLLER_BUTTON_TOUCHPAD), "playstation_touchpad"},
        {kFamilySwitch, 0, button(SDL_CONTROLLER_BUTTON_START), "switch_plus"},
        {kFamilySwitch, 0, button(SDL_CONTROLLER_BUTTON_BACK), "switch_minus"},
        {kFamilySwitch, 0, button(SDL_CONTROLLER_BUTTON_GUIDE), "switch_home"},
        {kFamilySwitch, 0, button(SDL_CONTROLLER_BUTTON_MISC1), "switch_capture"},
        {kFamilyGeneric, 0, button(SDL_CONTROLLER_BUTTON_START), "generic_start"},
        {kFamilyGeneric, 0, button(SDL_CONTROLLER_BUTTON_BACK), "generic_select"},
        {kFamilyGeneric, 0, button(SDL_CONTROLLER_BUTTON_GUIDE), "generic_home"},
        {kFamilyXbox, 0, button(SDL_CONTROLLER_BUTTON_PADDLE1), "(none)"},
        {kFamilyXbox, 0, button(SDL_CONTROLLER_BUTTON_MISC1), "(none)"},
    };
    for (const Case& c : cases) {
        BindingLabel label = binding_label(pad(c.family, c.subtype), c.binding);
        EXPECT_EQ(glyph_name(label, c.family), c.sprite) << label.text << " on family " << c.family;
    }
}

// Every standard button and axis has a picture of the family's own, except the
// PlayStation guide button.
TEST(BindingGlyph, EveryStandardInputHasAFamilySprite) {
    struct Family {
        int code;
        const char* prefix;
    };
    for (Family family : {Family{kFamilyGeneric, "generic_"}, Family{kFamilyXbox, "xbox_"},
                          Family{kFamilyPlayStation, "playstation_"}, Family{kFamilySwitch, "switch_"}}) {
        std::vector<InputBinding> bindings;
        for (int code = 0; code <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT; ++code) bindings.push_back(button(code));
        for (int code = 0; code < kAxisCount; ++code) {
            bindings.push_back(axis(code, 1));
            bindings.push_back(axis(code, -1));
        }
        for (const InputBinding& binding : bindings) {
            BindingLabel label = binding_label(pad(family.code), binding);
            std::string name = glyph_name(label, family.code);
            if (family.code == kFamilyPlayStation && binding == button(SDL_CONTROLLER_BUTTON_GUIDE)) {
                EXPECT_EQ(name, "(none)");
                continue;
            }
            EXPECT_TRUE(name.starts_with(family.prefix)) << label.text << " gives " << name;
        }
    }
}

TEST(BindingGlyph, KeyLabelsFindKeySpritesOrTheBlankKey) {
    struct Case {
        int scancode;
        const char* sprite;
    };
    const Case cases[] = {
        {SDL_SCANCODE_LSHIFT, "key_shift"},
        {SDL_SCANCODE_RSHIFT, "key_shift"},
        {SDL_SCANCODE_RETURN, "key_enter"},
        {SDL_SCANCODE_SPACE, "key_space"},
        {SDL_SCANCODE_F1, "key_blank"},
        {SDL_SCANCODE_F12, "key_blank"},
        {SDL_SCANCODE_A, "key_a"},
        {SDL_SCANCODE_Z, "key_z"},
        {SDL_SCANCODE_0, "key_0"},
        {SDL_SCANCODE_UP, "key_up"},
        {SDL_SCANCODE_RIGHT, "key_right"},
        {SDL_SCANCODE_ESCAPE, "key_esc"},
        {SDL_SCANCODE_TAB, "key_tab"},
        {SDL_SCANCODE_CAPSLOCK, "key_caps"},
        {SDL_SCANCODE_BACKSPACE, "key_backspace"},
        {SDL_SCANCODE_LCTRL, "key_ctrl"},
        {SDL_SCANCODE_RCTRL, "key_ctrl"},
        {SDL_SCANCODE_LALT, "key_alt"},
        {SDL_SCANCODE_RALT, "key_altgr"},
        {SDL_SCANCODE_LGUI, "key_cmd"},
        {SDL_SCANCODE_GRAVE, "key_tilde"},
        {SDL_SCANCODE_MINUS, "key_minus"},
        {SDL_SCANCODE_BACKSLASH, "key_backslash"},
        {SDL_SCANCODE_APOSTROPHE, "key_apostrophe"},
        {SDL_SCANCODE_SLASH, "key_slash"},
        {SDL_SCANCODE_INSERT, "key_insert"},
        {SDL_SCANCODE_DELETE, "key_delete"},
        {SDL_SCANCODE_PAGEDOWN, "key_pagedown"},
        {SDL_SCANCODE_PRINTSCREEN, "key_printscreen"},
        {SDL_SCANCODE_NUMLOCKCLEAR, "key_numlock"},
        {SDL_SCANCODE_KP_7, "key_num7"},
        {SDL_SCANCODE_KP_0, "key_num0"},
        {SDL_SCANCODE_KP_PERIOD, "key_numdecimal"},
        {SDL_SCANCODE_KP_MULTIPLY, "key_nummultiply"},
        {SDL_SCANCODE_KP_ENTER, "key_numenter"},
        {SDL_SCANCODE_APPLICATION, "key_blank"},
        {200, "key_blank"},
    };
    Controls keyboard = make_default_controls();
    for (const Case& c : cases) {
        BindingLabel label = binding_label(keyboard, key(c.scancode));
        for (int family : {kFamilyGeneric, kFamilyXbox, kFamilySwitch}) {
            EXPECT_EQ(glyph_name(label, family), c.sprite) << label.text;
        }
    }
    // Key-name table entries that SDL's names reach only through other spellings.
    EXPECT_EQ(glyph_name({"RETURN", kGlyphKey, false}, kFamilyXbox), "key_enter");
    EXPECT_EQ(glyph_name({"Left Shift", kGlyphKey, false}, kFamilyXbox), "key_shift");
    EXPECT_EQ(glyph_name({"NUMLOCK", kGlyphKey, false}, kFamilyXbox), "key_numlock");
}

TEST(BindingGlyph, UnboundHasNoGlyphOnEitherDevice) {
    Controls controls = make_default_controls();
    controls.bindings[kActionConfirm].clear();
    for (int device : {kDeviceKeyboard, kDeviceController}) {
        controls.active_device = device;
        BindingLabel label = action_label(controls, kActionConfirm);
        ASSERT_EQ(label.text, "UNBOUND");
        EXPECT_EQ(find_binding_glyph(label, kFamilyXbox), std::nullopt);
    }
}

}  // namespace
}  // namespace qv
