// Small helpers over a draw's render state: the display names of the change
// mask's bits and the test for a texture rectangle drawn one texel per pixel.
#pragma once

#include <cstdint>

namespace Kiln {

// The name of a change-mask bit (the DrawStateChange numbering); "Unknown" for
// a bit without one.
const char* drawStateChangeName(uint32_t bit);

// Both rectangle steps (s5.10) are +1.0 (0x0400) or -1.0 (0xFC00).
bool isUnscaledTexRect(uint16_t dsdx, uint16_t dtdy);

}  // namespace Kiln
