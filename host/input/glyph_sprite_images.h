// The pictures of the glyph sprites, drawn at build time by scripts/glyph_sprites.py
// and compiled in from the generated source. Read them through glyph_sprites.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr size_t kGlyphSpriteCount = 169;
inline constexpr int kGlyphSpriteEdge = 32;
inline constexpr size_t kGlyphSpritePixels = kGlyphSpriteEdge * kGlyphSpriteEdge;

// Sprite n's 32x32 pixels, top row first, each 0xRRGGBBAA (alpha 0 is not drawn).
extern const uint32_t glyph_sprite_images[kGlyphSpriteCount][kGlyphSpritePixels];

}  // namespace qv
