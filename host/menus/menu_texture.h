// The overlay's one texture, 512x1024 RGBA8: the font atlas in the top-left
// 256x224 texels, the 169 button glyph sprites in 32x32 cells from row 224
// (sixteen to a row), and one opaque white texel in the last corner, which
// untextured geometry samples. Everything else is zero.
#pragma once

#include <cstdint>
#include <vector>

#include "host/menus/pc_settings_assets.h"

namespace qv {

inline constexpr uint32_t kMenuTextureWidth = 512;
inline constexpr uint32_t kMenuTextureHeight = 1024;

struct MenuTexCoord {
    float u = 0.0f;
    float v = 0.0f;
};

// Every cell, font or sprite, is this big in texture coordinates.
inline constexpr MenuTexCoord kMenuCellSize{32.0f / kMenuTextureWidth, 32.0f / kMenuTextureHeight};
// The centre of the white texel.
inline constexpr MenuTexCoord kMenuWhiteTexel{511.5f / kMenuTextureWidth, 1023.5f / kMenuTextureHeight};

// The top-left corner of font glyph g's cell and of sprite n's cell.
MenuTexCoord menu_font_cell(uint32_t glyph);
MenuTexCoord menu_sprite_cell(uint32_t sprite);

// The texture's 2 MiB, rows top to bottom, four bytes a texel.
std::vector<uint8_t> build_menu_texture_image(const PcSettingsAssets& assets);

}  // namespace qv
