// The built-in button and key glyphs: 169 named 32x32 sprites in a fixed order,
// the sprite number being the index. Prompts, the glyph command and the menu
// overlay all name sprites by number.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "host/input/glyph_sprite_images.h"

namespace qv {

using GlyphSpriteImage = std::span<const uint32_t, kGlyphSpritePixels>;

// The sprite's name, or an empty text for a number above 168.
std::string_view glyph_sprite_name(uint32_t sprite);

// The number of the sprite with exactly that name.
std::optional<uint16_t> find_glyph_sprite(std::string_view name);

// The sprite's pixels, 0xRRGGBBAA, row-major with the top row first.
// Throws std::out_of_range for a number above 168.
GlyphSpriteImage glyph_sprite_image(uint32_t sprite);

}  // namespace qv
