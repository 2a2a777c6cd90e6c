// What one PC settings page shows: its title, rows, the CONTROLS buttons and the
// prompt labels, built from the page and a copy of the controls. The menu state
// copies the view into the snapshot the overlay renderer draws.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/input/controls.h"
#include "host/input/input_labels.h"
#include "host/menus/pc_menu_page.h"

namespace qv {

// One line of a page.
struct PcMenuRow {
    std::string label;
    std::string value;                    // the value text
    std::optional<int32_t> setting;       // the change code the row edits
    std::optional<int32_t> action;        // the logical action the row remaps (0..13)
    bool restart = false;                 // the change takes effect at the next launch
    std::optional<BindingLabel> binding;  // the binding an action row shows

    friend bool operator==(const PcMenuRow&, const PcMenuRow&) = default;
};

// The CONTROLS buttons, in order.
enum PcMenuButton : int { kButtonDevice = 0, kButtonFamily = 1, kButtonRestoreDefaults = 2, kButtonLeave = 3 };

struct PcMenuView {
    std::string title;                    // empty for an unknown section
    std::vector<PcMenuRow> rows;          // list rows, or the fourteen action rows on CONTROLS
    std::vector<PcMenuRow> buttons;       // the four CONTROLS buttons (none elsewhere)
    std::string device_text;              // "KEYBOARD" or "CONTROLLER"
    std::string family_text;              // the CONTROLLER FAMILY value text
    int32_t family = kFamilyGeneric;      // controller family for glyph lookups
    std::array<BindingLabel, 2> prompts;  // confirm, then back, for the active device
};

// The view of the page with the bindings of the listed device (0 keyboard,
// 1 controller), whichever device is active; origin 1 (opened from the front-end
// main menu) names the last CONTROLS button "MAIN MENU", else "GAME OPTIONS".
PcMenuView build_page_view(const PcMenuPage& page, const Controls& controls, int32_t device, int32_t origin);

}  // namespace qv
