// Two 32 x 32 RGBA 16-bit textures for a cross-fade by the LOD fraction, as
// the explosive boxes and the ripple surface load them: the first into TMEM 0,
// the second into TMEM 0x100 (each through the load tile 7), then render tiles
// 0 and 1 over them with the given axes, their sizes 0.5 to 31.5 texels.
// Texture addresses are the loaders' stored ones; 0x80000000 is added.
#pragma once

#include <cstdint>

#include "core/guest/f3d_commands.h"

inline void cross_fade_textures(qv::GfxCursor& list, uint32_t first, uint32_t second, qv::f3d::TileAxes axes) {
    namespace f3d = qv::f3d;
    constexpr uint32_t kTextureBase = 0x80000000;
    f3d::set_texture_image(list, f3d::kRgba, f3d::kSize16, 1, first + kTextureBase);
    f3d::set_tile(list, f3d::kRgba, f3d::kSize16, 0, 0, 7, 0, {});
    f3d::load_sync(list);
    f3d::load_block(list, 7, 0x3FF, 0x100);
    f3d::set_texture_image(list, f3d::kRgba, f3d::kSize16, 1, second + kTextureBase);
    f3d::tile_sync(list);
    f3d::set_tile(list, f3d::kRgba, f3d::kSize16, 0, 0x100, 7, 0, {});
    f3d::load_sync(list);
    f3d::load_block(list, 7, 0x3FF, 0x100);
    f3d::set_tile(list, f3d::kRgba, f3d::kSize16, 8, 0, 0, 0, axes);
    f3d::set_tile_size(list, 0, 2, 2, 126, 126);
    f3d::set_tile(list, f3d::kRgba, f3d::kSize16, 8, 0x100, 1, 0, axes);
    f3d::set_tile_size(list, 1, 2, 2, 126, 126);
}
