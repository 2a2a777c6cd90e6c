// The editable PC settings by change code. One code names the settings field,
// the menu row that edits it and the save action the main loop carries out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/settings/settings.h"

namespace qv {

enum class SettingChange : int32_t {
    scale = 0,
    wide = 1,
    refresh = 2,
    fullscreen = 3,
    msaa = 4,
    presentation = 5,
    texture = 6,
    volume = 7,
    mute = 8,
    family = 9,
};

inline constexpr int32_t kSettingChangeCount = 10;

constexpr int32_t code_of(SettingChange change) { return static_cast<int32_t>(change); }

constexpr bool is_setting_change(int32_t change) { return change >= 0 && change < kSettingChangeCount; }

// What the menu shows for the field: "720P", "16:9", "ORIGINAL", "4X", "3-POINT",
// "80%", "PLAYSTATION" and so on; empty for a code outside 0..9.
std::string setting_value_text(const Settings& settings, int32_t change);

// The row label ("INTERNAL RESOLUTION" ...); empty for a code outside 0..9.
std::string_view setting_row_label(int32_t change);

// Whether a change takes effect only at the next launch (scale, wide, refresh, msaa).
bool setting_needs_restart(int32_t change);

}  // namespace qv
