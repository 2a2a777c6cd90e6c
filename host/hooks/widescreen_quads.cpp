#include "core/hooks/widescreen_quads.h"

#include "core/guest/guest_memory.h"
#include "core/guest/widescreen.h"

namespace qv {
namespace {

// The game data the patches write (gBackdropVertices, gBackdropParity and
// gFullScreenQuads of the game rendering's globals).
constexpr uint32_t kBackdropVertexSets = 0x802FA820;  // two sets of four, by the parity byte
constexpr uint32_t kBackdropParityByte = 0x8036BFC5;
constexpr uint32_t kFullScreenQuadSets = 0x802FA8B0;  // two sets of four, by frame index

// F3D vertices: x, y, z, flag, s, t as s16, then the colour bytes.
constexpr uint32_t kQuadVertexSize = 16;
constexpr uint32_t kQuadVertexX = 0;
constexpr uint32_t kQuadVertexS = 8;

// The backdrop spans x 0..1279 in quarter pixels; wide adds 214 on each side.
constexpr int32_t kBackdropRight = 1279, kBackdropWideMargin = 214;
// The full-screen quads span x 0..319 in pixels; wide adds 54 on each side.
constexpr int16_t kQuadRight = 319, kQuadWideMargin = 54;

}  // namespace

void patch_screen_rects_widescreen(uint8_t* rdram) {
    const bool wide = widescreen();
    const uint32_t set = kBackdropVertexSets + 4 * kQuadVertexSize * (read_u8(rdram, kBackdropParityByte) & 1u);
    const int32_t e = read_s16(rdram, set + kQuadVertexS);
    const int32_t f = read_s16(rdram, set + kQuadVertexSize + kQuadVertexS);
    const int32_t g = wide ? (f - e) * kBackdropWideMargin / kBackdropRight : 0;
    for (uint32_t j = 0; j < 4; ++j) {
        const bool even = j % 2 == 0;
        const int32_t x = even ? kBackdropRight + (wide ? kBackdropWideMargin : 0) : (wide ? -kBackdropWideMargin : 0);
        const uint32_t vertex = set + kQuadVertexSize * j;
        write_u16(rdram, vertex + kQuadVertexX, static_cast<uint16_t>(x));
        write_u16(rdram, vertex + kQuadVertexS, static_cast<uint16_t>(even ? e - g : f + g));
    }
}

void fill_viewport_tables(uint8_t* rdram) {
    const int16_t margin = widescreen() ? kQuadWideMargin : 0;
    for (uint32_t set = 0; set < 2; ++set) {
        for (uint32_t i = 0; i < 4; ++i) {
            const int16_t x = (i == 1 || i == 2) ? static_cast<int16_t>(kQuadRight + margin) : static_cast<int16_t>(-margin);
            write_u16(rdram, kFullScreenQuadSets + 4 * kQuadVertexSize * set + kQuadVertexSize * i + kQuadVertexX,
                      static_cast<uint16_t>(x));
        }
    }
}

}  // namespace qv
