// The RDP command handlers shared by every high-level table (ids 0xE4-0xFF)
// and the raw RDP-list table (the same commands at 0x24-0x3F, plus the eight
// triangle commands 0x08-0x0F decoded from their edge coefficients).
#pragma once

#include "renderer/hle/gbi.h"

namespace Kiln {

// Installs the handlers at the high-level ids (`hle`) or the raw ids; id
// 0x00 becomes a no-operation. No other entry of the table is touched.
void setupRDPCommands(GBI& gbi, bool hle);

// The high-level texture rectangle: s and t ride in the second word of the
// command after it, the steps in that of the next; the pointer ends on the last.
void texRectHLE(State* state, CommandPointer& pointer);

}  // namespace Kiln
