#include "host/input/binding_glyph.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "host/input/glyph_sprites.h"

namespace qv {
namespace {

struct KeyName {
    std::string_view label;   // the key label in lower case
    std::string_view sprite;  // the key part of the sprite name
};

constexpr std::array<KeyName, 44> kKeyNames = {{
    {"return", "enter"},
    {"escape", "esc"},
    {"capslock", "caps"},
    {"left ctrl", "ctrl"},
    {"right ctrl", "ctrl"},
    {"left alt", "alt"},
    {"right alt", "altgr"},
    {"left gui", "cmd"},
    {"right gui", "cmd"},
    {"left shift", "shift"},
    {"right shift", "shift"},
    {"`", "tilde"},
    {"-", "minus"},
    {"=", "equals"},
    {"[", "lbracket"},
    {"]", "rbracket"},
    {"\\", "backslash"},
    {";", "semicolon"},
    {"'", "apostrophe"},
    {",", "comma"},
    {".", "period"},
    {"/", "slash"},
    {"numlock", "numlock"},
    {"numlockclear", "numlock"},
    {"pageup", "pageup"},
    {"pagedown", "pagedown"},
    {"printscreen", "printscreen"},
    {"scrolllock", "scrolllock"},
    {"keypad 0", "num0"},
    {"keypad 1", "num1"},
    {"keypad 2", "num2"},
    {"keypad 3", "num3"},
    {"keypad 4", "num4"},
    {"keypad 5", "num5"},
    {"keypad 6", "num6"},
    {"keypad 7", "num7"},
    {"keypad 8", "num8"},
    {"keypad 9", "num9"},
    {"keypad .", "numdecimal"},
    {"keypad /", "numdivide"},
    {"keypad *", "nummultiply"},
    {"keypad -", "numminus"},
    {"keypad +", "numplus"},
    {"keypad enter", "numenter"},
}};

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> choices) {
    return std::find(choices.begin(), choices.end(), text) != choices.end();
}

// The family's name for the start or back button: switch, playstation, xbox, generic.
std::string_view by_family(int family, std::string_view on_switch, std::string_view on_playstation,
                           std::string_view on_xbox, std::string_view otherwise) {
    switch (family) {
        case kFamilySwitch:
            return on_switch;
        case kFamilyPlayStation:
            return on_playstation;
        case kFamilyXbox:
            return on_xbox;
        default:
            return otherwise;
    }
}

// The button part of a controller sprite name for the lower-case label text.
std::string controller_part(std::string text, int glyph_class, int family) {
    const bool generic = family != kFamilyXbox && family != kFamilyPlayStation && family != kFamilySwitch;
    switch (glyph_class) {
        case kGlyphFaceSouth:
        case kGlyphFaceSouth + 1:
        case kGlyphFaceSouth + 2:
        case kGlyphFaceSouth + 3:
            if (generic) return std::to_string(glyph_class - kGlyphFaceSouth + 1);
            return text;
        case kGlyphShoulder:
            if (generic) return text == "lb" || text == "l" ? "l" : "r";
            return text;
        case kGlyphStickDirection:
            return text.starts_with("ls ") ? "l_stick" : "r_stick";
        case kGlyphStickClick:
            return text == "l3" || text.starts_with("ls ") ? "l3" : "r3";
        case kGlyphDpad:
            std::replace(text.begin(), text.end(), ' ', '_');
            return text;
        case kGlyphSystem:
            if (is_one_of(text, {"start", "menu", "options", "plus"}))
                return std::string(by_family(family, "plus", "options", "menu", "start"));
            if (is_one_of(text, {"back", "view", "select", "share", "create", "-"}))
                return std::string(by_family(family, "minus", "share", "view", "select"));
            return "home";
        case kGlyphOther:
            if (family == kFamilySwitch && text == "misc1") return "capture";
            return text;
        default:
            return text;
    }
}

}  // namespace

std::optional<uint16_t> find_binding_glyph(const BindingLabel& label, int family) {
    if (label.text == "UNBOUND") return std::nullopt;
    std::string text = lower(label.text);
    if (label.is_controller) {
        std::string_view prefix = by_family(family, "switch_", "playstation_", "xbox_", "generic_");
        return find_glyph_sprite(std::string(prefix) + controller_part(std::move(text), label.glyph_class, family));
    }
    for (const KeyName& pair : kKeyNames) {
        if (pair.label == text) {
            text = pair.sprite;
            break;
        }
    }
    if (std::optional<uint16_t> sprite = find_glyph_sprite("key_" + text)) return sprite;
    return find_glyph_sprite("key_blank");
}

}  // namespace qv
