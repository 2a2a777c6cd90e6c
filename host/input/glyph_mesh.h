// A glyph as coloured triangles: every run of equal pixels in a sprite row
// becomes one quad (two triangles, six vertices), in the game's 320x240 space.
// The renderer's 0xD5 handler maps the mesh to its output and draws it untextured.
#pragma once

#include <vector>

#include "host/input/glyph_command.h"
#include "host/input/glyph_sprites.h"

namespace qv {

// Three parallel arrays, one entry per vertex.
struct GlyphMesh {
    std::vector<float> positions;       // x, y, 0, 1
    std::vector<float> texture_coords;  // 0, 0
    std::vector<float> colors;          // red, green, blue, alpha, each 0..1

    size_t vertex_count() const { return positions.size() / 4; }
};

// The draw's sprite as triangles; empty for an invalid draw. Allocates only the
// three arrays, each once.
GlyphMesh rasterize_glyph_sprite(const GlyphDraw& draw);

// The same for any picture in the sprite format, at the draw's place, size and alpha
// (the draw's sprite number is not read).
GlyphMesh rasterize_glyph_image(const GlyphDraw& draw, GlyphSpriteImage image);

}  // namespace qv
