// How a draw's tile records are built from the RDP's tile descriptors.
#pragma once

#include <cstdint>

#include "renderer/frame/draw_call.h"
#include "renderer/shaders/gpu_layouts.h"

namespace Kiln {

// 1 / 2^n for shifts 0..10, 32, 16, 8, 4, 2 for 11..15.
float tileShiftFactor(uint8_t shift);
// The tile is 32-bit RGBA.
inline bool isRGBA32(uint8_t fmt, uint8_t siz) { return fmt == 0 && siz == 3; }
// Bytes of TMEM the tile's samples span.
uint32_t tmemSampleBytes(uint16_t line, uint16_t sampleWidth, uint16_t sampleHeight, uint8_t siz);
// Whether those bytes exceed TMEM (2048 with RGBA32 or a TLUT, else 4096).
bool tileExceedsTMEM(const DrawCallTile& tile);
// 1..9 for the wrap/mirror/clamp sampler pair whose masks the tile spans
// exactly, 0 when none fits (`cms`, `cmt` with the clamp bit already added).
uint32_t tileNativeSampler(const TileDescriptor& d, uint32_t cms, uint32_t cmt);

// Fills the CPU and GPU records of one tile from its descriptor. The TMEM
// source (framebuffer data, tile copies, forced hashes) is the caller's.
void buildDrawCallTile(const TileDescriptor& d, uint32_t otherModeH, bool textureOn, DrawCallTile& tile,
                       RDPTile& gpuTile);

}  // namespace Kiln
