// The two menu pages as one batch of triangles each, rebuilt from their
// snapshot for every presented frame: the front-end main menu and the
// "PC SETTINGS" page. Positions come from the shared 640x480 menu frame fitted
// into the target; a target smaller than one pixel gives an empty batch.
#pragma once

#include <cstdint>

#include "host/menus/menu_batch.h"
#include "host/menus/menu_snapshot.h"

namespace qv {

MenuBatch build_main_menu_page(const MainMenuSnapshot& snapshot, const PcSettingsAssets& assets, int32_t width,
                               int32_t height);

MenuBatch build_pc_settings_page(const PcSettingsSnapshot& snapshot, const PcSettingsAssets& assets, int32_t width,
                                 int32_t height);

}  // namespace qv
