// The port's own command tables for the game's two microcodes, installed by
// the renderer context on every graphics task right after the interpreter
// identified the task's microcode: the line microcode's adapter and the hooked
// copy of the main microcode's table. Either may replace the interpreter's
// current table. Addresses are guest RAM offsets (masked to 26 bits).
#pragma once

#include <cstdint>

namespace Kiln {
class Interpreter;
}

namespace qv {

void apply_l3d_adapter(Kiln::Interpreter& interpreter, uint32_t text_address, uint32_t data_address);
void apply_display_list_hooks(Kiln::Interpreter& interpreter, uint32_t text_address);

}  // namespace qv
