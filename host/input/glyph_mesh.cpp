#include "host/input/glyph_mesh.h"

namespace qv {
namespace {

constexpr int kEdge = kGlyphSpriteEdge;

// Calls visit(row, first column, end column, pixel) for each run of equal, drawn pixels.
template <typename Visit>
void for_each_run(GlyphSpriteImage image, Visit visit) {
    for (int row = 0; row < kEdge; ++row) {
        const uint32_t* line = image.data() + row * kEdge;
        int column = 0;
        while (column < kEdge) {
            const uint32_t pixel = line[column];
            if ((pixel & 0xFF) == 0) {
                ++column;
                continue;
            }
            int end = column + 1;
            while (end < kEdge && line[end] == pixel) ++end;
            visit(row, column, end, pixel);
            column = end;
        }
    }
}

}  // namespace

GlyphMesh rasterize_glyph_image(const GlyphDraw& draw, GlyphSpriteImage image) {
    GlyphMesh mesh;
    if (!is_valid_glyph_draw(draw)) return mesh;

    size_t quads = 0;
    for_each_run(image, [&](int, int, int, uint32_t) { ++quads; });
    mesh.positions.reserve(quads * 6 * 4);
    mesh.texture_coords.reserve(quads * 6 * 2);
    mesh.colors.reserve(quads * 6 * 4);

    const float scale = static_cast<float>(draw.size) / static_cast<float>(kEdge);
    const float left = static_cast<float>(draw.x);
    const float top = static_cast<float>(draw.y);
    for_each_run(image, [&](int row, int first, int end, uint32_t pixel) {
        const float x0 = left + static_cast<float>(first) * scale;
        const float x1 = left + static_cast<float>(end) * scale;
        const float y0 = top + static_cast<float>(row) * scale;
        const float y1 = y0 + scale;
        const float red = static_cast<float>(pixel >> 24) / 255.0f;
        const float green = static_cast<float>((pixel >> 16) & 0xFF) / 255.0f;
        const float blue = static_cast<float>((pixel >> 8) & 0xFF) / 255.0f;
        const float alpha = static_cast<float>(draw.alpha * static_cast<int>(pixel & 0xFF)) / 65025.0f;
        const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
        for (const auto& corner : corners) {
            mesh.positions.insert(mesh.positions.end(), {corner[0], corner[1], 0.0f, 1.0f});
            mesh.texture_coords.insert(mesh.texture_coords.end(), {0.0f, 0.0f});
            mesh.colors.insert(mesh.colors.end(), {red, green, blue, alpha});
        }
    });
    return mesh;
}

GlyphMesh rasterize_glyph_sprite(const GlyphDraw& draw) {
    if (!is_valid_glyph_draw(draw)) return {};
    return rasterize_glyph_image(draw, glyph_sprite_image(draw.sprite));
}

}  // namespace qv
