// The renderer's model of the display processor. This holds what the raw
// RDP-list walk needs: the raw-list command table, the command lengths and
// the buffer for a command cut across the end of a list.
#pragma once

#include <array>
#include <cstdint>

#include "renderer/hle/fixed_rect.h"
#include "renderer/hle/gbi.h"

namespace Kiln {

class State;

inline constexpr uint32_t kMaxRawCommandBytes = 176;  // the longest raw command: 22 units of 8 bytes

class RDP {
public:
    explicit RDP(State* state) : state(state) {}

    // Length of a raw command in units of 8 bytes, by id (its low 6 bits used).
    static uint32_t rawCommandLength(uint8_t id);

    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setOtherMode(uint32_t high, uint32_t low);
    // A rectangle in the fill colour, in 10.2 fixed point.
    void drawFillRect(const FixedRect& rect);

    State* state;
    GBI* rawGBI = nullptr;  // the raw-list table, taken from the GBI manager on first use
    std::array<uint8_t, kMaxRawCommandBytes> pendingCommand{};
    uint32_t pendingBytes = 0;
    uint32_t missingBytes = 0;
};

}  // namespace Kiln
