// A framebuffer's pixel rectangle as a tile: what a TMEM load read of a
// framebuffer, the key of the tile copy made of it. 32 bytes, hashed raw
// (the padding stays zero); right and bottom are exclusive.
#pragma once

#include <cstdint>

namespace Kiln {

struct FramebufferTile {
    uint32_t address = 0;  // the framebuffer's addressStart
    uint8_t siz = 0;
    uint8_t fmt = 0;
    uint8_t padding[2] = {};
    uint32_t left = 0;
    uint32_t top = 0;
    uint32_t right = 0;
    uint32_t bottom = 0;
    uint32_t lineWidth = 0;  // texels per TMEM line of the load
    uint32_t ditherPattern = 0;

    // XXH3-64 of the 32 bytes.
    uint64_t hash() const;
    bool isValid() const { return left < right && top < bottom; }
};
static_assert(sizeof(FramebufferTile) == 32);

}  // namespace Kiln
