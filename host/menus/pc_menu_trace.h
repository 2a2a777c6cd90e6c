// The "pc_settings_view" trace (QV_TRACE_PC_SETTINGS, looked up once): what the
// PC settings menu shows, one compact JSON line each time it changes.
#pragma once

#include <memory>
#include <string>

#include "host/menus/menu_snapshot.h"

namespace qv {

// The trace line's text for the snapshot (empty: the menu is closed), without its newline.
std::string pc_settings_view_text(const std::shared_ptr<const PcSettingsSnapshot>& snapshot, int width, int height);

// Prints the view's line when the switch is on and it differs from the last one printed.
void trace_pc_settings_view(const std::shared_ptr<const PcSettingsSnapshot>& snapshot, int width, int height);

}  // namespace qv
