#include "host/menus/pc_menu_view.h"

#include <string_view>
#include <utility>

#include "host/input/controller_family.h"
#include "host/menus/pc_menu_layout.h"
#include "host/menus/pc_menu_section.h"
#include "host/menus/setting_change.h"

namespace qv {
namespace {

PcMenuRow plain_row(std::string_view label, std::string value = {}) {
    PcMenuRow row;
    row.label = label;
    row.value = std::move(value);
    return row;
}

std::vector<PcMenuRow> controls_buttons(const PcMenuView& view, int32_t origin) {
    std::vector<PcMenuRow> buttons;
    buttons.push_back(plain_row("DEVICE", view.device_text));
    PcMenuRow family = plain_row("CONTROLLER FAMILY", view.family_text);
    family.setting = code_of(SettingChange::family);
    buttons.push_back(std::move(family));
    buttons.push_back(plain_row("RESTORE DEFAULTS"));
    buttons.push_back(plain_row(origin == kPcMenuFromMainMenu ? "MAIN MENU" : "GAME OPTIONS"));
    return buttons;
}

std::vector<PcMenuRow> action_rows(const Controls& controls, int32_t device) {
    Controls listed = controls;
    listed.active_device = device;
    std::vector<PcMenuRow> rows;
    for (int action = 0; action < kLogicalActionCount; ++action) {
        BindingLabel binding = action_label(listed, action);
        PcMenuRow row = plain_row(action_display_label(action), binding.text);
        row.action = action;
        row.binding = std::move(binding);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

PcMenuView build_page_view(const PcMenuPage& page, const Controls& controls, int32_t device, int32_t origin) {
    PcMenuView view;
    view.title = pc_menu_section_title(page.section);
    view.device_text = device == kDeviceController ? "CONTROLLER" : "KEYBOARD";
    view.family_text = setting_value_text(page.settings, code_of(SettingChange::family));
    view.prompts = {action_label(controls, kActionConfirm), action_label(controls, kActionBack)};
    view.family = effective_family(controls);
    if (view.title.empty()) return view;

    if (page.section == code_of(PcMenuSection::controls)) {
        view.buttons = controls_buttons(view, origin);
        view.rows = action_rows(controls, device);
        return view;
    }
    for (int32_t change : section_settings(page.section)) {
        PcMenuRow row = plain_row(setting_row_label(change), setting_value_text(page.settings, change));
        row.setting = change;
        row.restart = setting_needs_restart(change);
        view.rows.push_back(std::move(row));
    }
    return view;
}

}  // namespace qv
