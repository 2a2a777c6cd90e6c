// The 64-bit hash that identifies a texture: XXH3-64 (seed 0) over the TMEM
// bytes a tile reads, its palette entries and its parameters. Packs record the
// version of the hash they were made with, so every version from 0 to 5 is
// computed; 5 is the current one.
#pragma once

#include <cstdint>
#include <span>

#include "renderer/shaders/gpu_layouts.h"

namespace Kiln {

inline constexpr uint32_t kCurrentTMEMHashVersion = 5;
inline constexpr uint32_t kTMEMSize = 4096;

// The tile parameters the hash reads: format, texel size (0 = 4-bit, 1 = 8-bit,
// 2 = 16-bit, 3 = 32-bit), row length and TMEM address in 64-bit words, and
// the palette number of a 4-bit texture.
struct TMEMHashTile {
    uint8_t fmt = 0;
    uint8_t siz = 0;
    uint16_t line = 0;
    uint16_t tmem = 0;
    uint8_t palette = 0;
};

// tlut is the TLUT mode (0 when no palette is used). Reads at most the 4096
// TMEM bytes, whatever the tile, width and height (a height of 0 included).
uint64_t hashTMEM(std::span<const uint8_t, kTMEMSize> TMEM, const TMEMHashTile& tile, uint16_t width, uint16_t height,
                  uint32_t tlut, uint32_t version);
// The same over the tile descriptor a load used (its fmt, siz, line, tmem and palette).
uint64_t hashTMEM(std::span<const uint8_t, kTMEMSize> TMEM, const TileDescriptor& tile, uint16_t width,
                  uint16_t height, uint32_t tlut, uint32_t version);

}  // namespace Kiln
