// Host functions that game code calls for the port's menus.
#pragma once

#include <cstdint>

namespace qv {

// On entering the title menu (state lo 0x10000): unless the current state pair
// is (0, 0x200000), puts the port's main-menu overlay back on its first screen
// and lets the next title-hook call pass once.
void reset_main_menu(uint8_t* rdram);

}  // namespace qv
