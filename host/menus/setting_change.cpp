#include "host/menus/setting_change.h"

#include <array>

namespace qv {
namespace {

struct ChangeRow {
    std::string_view label;
    bool restart;
};

constexpr std::array<ChangeRow, kSettingChangeCount> kChangeRows = {{
    {"INTERNAL RESOLUTION", true},
    {"ASPECT RATIO", true},
    {"FRAME RATE", true},
    {"WINDOW MODE", false},
    {"ANTI-ALIASING", true},
    {"SCREEN FILTER", false},
    {"TEXTURE FILTER", false},
    {"MASTER VOLUME", false},
    {"MUTE", false},
    {"CONTROLLER FAMILY", false},
}};

std::string scale_text(double scale) {
    if (scale == 1.0) return "240P";
    if (scale == 3.0) return "720P";
    if (scale == 4.5) return "1080P";
    if (scale == 6.0) return "1440P";
    if (scale == 9.0) return "2160P";
    return "CUSTOM";
}

std::string family_text(const std::string& family) {
    if (family == "auto") return "AUTO";
    if (family == "xbox") return "XBOX";
    if (family == "switch") return "SWITCH";
    return "PLAYSTATION";
}

}  // namespace

std::string setting_value_text(const Settings& settings, int32_t change) {
    if (!is_setting_change(change)) return {};
    switch (static_cast<SettingChange>(change)) {
        case SettingChange::scale:
            return scale_text(settings.scale);
        case SettingChange::wide:
            return settings.wide ? "16:9" : "4:3";
        case SettingChange::refresh:
            return settings.refresh == 0 ? "ORIGINAL" : std::to_string(settings.refresh);
        case SettingChange::fullscreen:
            return settings.fullscreen ? "FULL" : "WINDOW";
        case SettingChange::msaa:
            return settings.msaa == 0 ? "OFF" : std::to_string(settings.msaa) + "X";
        case SettingChange::presentation:
            if (settings.presentation == "nearest") return "NEAREST";
            if (settings.presentation == "pixel") return "PIXEL";
            return "LINEAR";
        case SettingChange::texture:
            return settings.texture == "three_point" ? "3-POINT" : "LINEAR";
        case SettingChange::volume:
            return std::to_string(settings.volume) + "%";
        case SettingChange::mute:
            return settings.mute ? "ON" : "OFF";
        case SettingChange::family:
            return family_text(settings.family);
    }
    return {};
}

std::string_view setting_row_label(int32_t change) {
    if (!is_setting_change(change)) return {};
    return kChangeRows[static_cast<size_t>(change)].label;
}

bool setting_needs_restart(int32_t change) {
    return is_setting_change(change) && kChangeRows[static_cast<size_t>(change)].restart;
}

}  // namespace qv
