// Hands the two menus to the input layer and to the program's entry and main
// loop. The renderer's overlay fields of the menu hooks are kept as installed.
#pragma once

namespace qv {

// Once at start-up, before the runtime starts.
void install_menus();

}  // namespace qv
