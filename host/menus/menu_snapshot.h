// What the menus show, as immutable records the main thread publishes for the
// overlay renderer. One process-wide slot holds the latest publication: an
// atomically swapped shared pointer to a variant of either menu's snapshot, or
// empty when no menu is shown. A snapshot is never changed after publishing,
// and a loaded pointer keeps it alive while it is drawn, whatever the main
// thread publishes meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "host/input/input_labels.h"
#include "host/menus/pc_menu_view.h"

namespace qv {

struct MainMenuSnapshot {
    uint64_t cursor = 0;  // the selected item, 0..2
    std::array<std::string, 3> items = {"Start Game", "PC Options", "Close Game"};
    BindingLabel confirm_prompt;  // the confirm action for the active device
    int32_t family = kFamilyGeneric;  // for glyph lookups: 1 generic, 2 xbox, 3 playstation, 4 switch
    bool wide = false;
};

struct PcSettingsSnapshot {
    int32_t section = 7;
    uint64_t focus = 0;
    int32_t focus_target = 0;  // 0 row, 1 CONTROLS button, 2 tab
    std::string title;
    std::string status;  // may be empty
    std::vector<PcMenuRow> rows;
    std::array<BindingLabel, 2> prompts;  // confirm, then back
    std::vector<PcMenuRow> buttons;       // the four CONTROLS buttons; none elsewhere
    int32_t device = 0;                   // the listed device: 0 keyboard, 1 controller
    int32_t family = kFamilyGeneric;
    std::string device_text;  // "KEYBOARD" or "CONTROLLER"
    std::string family_text;
    int32_t modal = 0;  // 0 none, 1 capture, 2 restore-defaults confirmation
    bool saving = false;
    int32_t origin = 0;  // 0 pause screen, 1 front-end main menu
    bool wide = false;
};

// Alternative 0 the main menu, alternative 1 the PC settings menu.
using MenuSnapshot = std::variant<std::shared_ptr<const MainMenuSnapshot>, std::shared_ptr<const PcSettingsSnapshot>>;

// Store a new publication in the slot; an empty pointer empties the slot.
void publish_main_menu_snapshot(std::shared_ptr<const MainMenuSnapshot> snapshot);
void publish_pc_settings_snapshot(std::shared_ptr<const PcSettingsSnapshot> snapshot);

// The latest publication, or empty when no menu is shown.
std::shared_ptr<const MenuSnapshot> load_menu_snapshot();

}  // namespace qv
