#include "host/menus/pc_menu_section.h"

#include <algorithm>

#include "host/menus/setting_change.h"

namespace qv {

bool is_pc_menu_section(int32_t section) { return pc_menu_tab_index(section).has_value(); }

std::optional<size_t> pc_menu_tab_index(int32_t section) {
    auto found = std::find(kPcMenuTabOrder.begin(), kPcMenuTabOrder.end(), section);
    if (found == kPcMenuTabOrder.end()) return std::nullopt;
    return static_cast<size_t>(found - kPcMenuTabOrder.begin());
}

std::string_view pc_menu_section_title(int32_t section) {
    switch (static_cast<PcMenuSection>(section)) {
        case PcMenuSection::display:
            return "DISPLAY";
        case PcMenuSection::graphics:
            return "GRAPHICS";
        case PcMenuSection::audio:
            return "AUDIO";
        case PcMenuSection::controls:
            return "CONTROLS";
    }
    return {};
}

std::vector<int32_t> section_settings(int32_t section) {
    switch (static_cast<PcMenuSection>(section)) {
        case PcMenuSection::display:
            return {code_of(SettingChange::scale), code_of(SettingChange::wide), code_of(SettingChange::refresh),
                    code_of(SettingChange::fullscreen)};
        case PcMenuSection::graphics:
            return {code_of(SettingChange::msaa), code_of(SettingChange::presentation),
                    code_of(SettingChange::texture)};
        case PcMenuSection::audio:
            return {code_of(SettingChange::volume), code_of(SettingChange::mute)};
        case PcMenuSection::controls:
            break;
    }
    return {};
}

}  // namespace qv
