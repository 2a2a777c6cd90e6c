// The open PC settings page and its changes. A change steps one setting on the
// page's working copy and hands it over as a pending action; the page stays busy,
// taking no further change, until the save result arrives. These are plain
// functions: the menu state that owns the page holds its lock around them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/settings/settings.h"

namespace qv {

// A settings change for the main loop: the page's working settings with the
// change applied, and the change code.
struct PcMenuAction {
    Settings settings;
    int32_t change = 0;

    friend bool operator==(const PcMenuAction&, const PcMenuAction&) = default;
};

struct PcMenuPage {
    Settings settings;    // the working copy shown on the page
    int32_t section = 7;  // DISPLAY, GRAPHICS, AUDIO or CONTROLS
    bool busy = false;    // from a change until its save result
    int32_t last_change = 0;
    std::string status;                   // "", "SAVING", "SAVED", "SAVED RESTART" or "SAVE FAILED"
    std::optional<PcMenuAction> pending;  // not yet taken over by the menu state
};

// A fresh page on DISPLAY with the menu's saved settings.
PcMenuPage make_pc_menu_page(const Settings& saved);

// Shows the section when the code is one of the four; any other code is ignored.
void select_section(PcMenuPage& page, int32_t section);

// One step of the setting, forward for a positive direction, backward for a
// negative one; nothing while busy, for direction 0 or for an unknown code. A step
// that leaves the value text unchanged starts no save.
void change_setting(PcMenuPage& page, int32_t change, int direction);

// Sets the volume directly (clamped to 0..100), as the pointer drags it.
void set_volume_value(PcMenuPage& page, int32_t volume);

// Ends a change: the page shows the menu's saved settings again and the status
// says how the save went ("SAVE FAILED", "SAVED RESTART" or "SAVED").
void finish_page_save(PcMenuPage& page, const Settings& saved, bool succeeded);

// The base with the action's one field replaced, validated: throws the
// validation's std::invalid_argument for an invalid result, and
// std::invalid_argument("Invalid settings change") for a code outside 0..9.
Settings apply_settings_change(const Settings& base, const PcMenuAction& action);

}  // namespace qv
