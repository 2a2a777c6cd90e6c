// The front-end pictures are drawn tile by tile: each tile of a 16-bit RGBA
// picture is loaded into TMEM and set up as the render tile before its
// rectangle is drawn.
#pragma once

#include <cstdint>

#include "core/guest/f3d_commands.h"

namespace picture_tiles {

// Loads the w x h texels at (x, y) of the RGBA16 picture (`width` texels per
// row) through the load tile and sets them up as render tile 0, clamped.
inline void load_rgba16_tile(qv::GfxCursor& c, uint32_t picture, uint32_t width, uint32_t x, uint32_t y, uint32_t w,
                             uint32_t h) {
    namespace f3d = qv::f3d;
    const f3d::TileAxes clamped{.cm_t = f3d::kClamp, .cm_s = f3d::kClamp};
    const uint32_t line = (w * 2 + 7) / 8;  // 64-bit words per row of the tile, a part word counting whole
    c.push(0xFD000000 | f3d::bits(f3d::kSize16, 19, 2) | (width - 1), picture);
    f3d::set_tile(c, f3d::kRgba, f3d::kSize16, line, 0, 7, 0, clamped);
    f3d::load_sync(c);
    f3d::load_tile(c, 7, 4 * x, 4 * y, 4 * (x + w - 1), 4 * (y + h - 1));
    f3d::pipe_sync(c);
    f3d::set_tile(c, f3d::kRgba, f3d::kSize16, line, 0, 0, 0, clamped);
    f3d::set_tile_size(c, 0, 4 * x, 4 * y, 4 * (x + w - 1), 4 * (y + h - 1));
}

}  // namespace picture_tiles
