#include "host/menus/menu_texture.h"

#include <algorithm>

#include "host/input/glyph_sprites.h"

namespace qv {
namespace {

constexpr uint32_t kSpriteFirstRow = 7;  // in cells: the sprites start below the font's seven rows
constexpr uint32_t kSpritesPerRow = 16;

}  // namespace

MenuTexCoord menu_font_cell(uint32_t glyph) {
    return {static_cast<float>((glyph % 8) * 32) / kMenuTextureWidth,
            static_cast<float>((glyph / 8) * 32) / kMenuTextureHeight};
}

MenuTexCoord menu_sprite_cell(uint32_t sprite) {
    return {static_cast<float>((sprite % kSpritesPerRow) * 32) / kMenuTextureWidth,
            static_cast<float>((kSpriteFirstRow + sprite / kSpritesPerRow) * 32) / kMenuTextureHeight};
}

std::vector<uint8_t> build_menu_texture_image(const PcSettingsAssets& assets) {
    constexpr size_t kRowBytes = kMenuTextureWidth * 4;
    std::vector<uint8_t> image(kRowBytes * kMenuTextureHeight, 0);
    const size_t atlas_row_bytes = kMenuFontAtlasWidth * 4;
    const size_t atlas_rows = std::min<size_t>(assets.atlas.size() / atlas_row_bytes, kMenuFontAtlasHeight);
    for (size_t y = 0; y < atlas_rows; ++y) {
        std::copy_n(assets.atlas.begin() + static_cast<ptrdiff_t>(y * atlas_row_bytes), atlas_row_bytes,
                    image.begin() + static_cast<ptrdiff_t>(y * kRowBytes));
    }
    for (uint32_t n = 0; n < kGlyphSpriteCount; ++n) {
        const GlyphSpriteImage sprite = glyph_sprite_image(n);
        const size_t x0 = (n % kSpritesPerRow) * kGlyphSpriteEdge;
        const size_t y0 = (kSpriteFirstRow + n / kSpritesPerRow) * kGlyphSpriteEdge;
        for (size_t p = 0; p < kGlyphSpritePixels; ++p) {
            const uint32_t rgba = sprite[p];
            uint8_t* texel = &image[(y0 + p / kGlyphSpriteEdge) * kRowBytes + (x0 + p % kGlyphSpriteEdge) * 4];
            texel[0] = static_cast<uint8_t>(rgba >> 24);
            texel[1] = static_cast<uint8_t>(rgba >> 16);
            texel[2] = static_cast<uint8_t>(rgba >> 8);
            texel[3] = static_cast<uint8_t>(rgba);
        }
    }
    std::fill_n(image.end() - 4, 4, uint8_t{255});
    return image;
}

}  // namespace qv
