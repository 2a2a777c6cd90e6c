// Reading a menu batch back as the quads it was built from, for tests.
#pragma once

#include <vector>

#include "host/menus/menu_batch.h"

namespace qv::test {

struct MenuQuad {
    MenuRect rect;
    MenuTexCoord uv;  // the texture origin
    MenuColor color;
};

inline bool same_point(const MenuVertex& a, const MenuVertex& b) {
    return a.x == b.x && a.y == b.y && a.u == b.u && a.v == b.v && a.color == b.color;
}

// Every run of six vertices in the quad pattern of push_menu_quad; other
// triangles (panel, arrows) are stepped over.
inline std::vector<MenuQuad> menu_quads(const MenuBatch& batch) {
    std::vector<MenuQuad> quads;
    const std::vector<MenuVertex>& v = batch.vertices;
    for (size_t i = 0; i + 6 <= v.size();) {
        const bool quad = same_point(v[i], v[i + 3]) && same_point(v[i + 2], v[i + 4]) && v[i + 1].y == v[i].y &&
                          v[i + 1].x == v[i + 2].x && v[i + 5].x == v[i].x && v[i + 5].y == v[i + 2].y &&
                          v[i].color == v[i + 5].color;
        if (!quad) {
            ++i;
            continue;
        }
        quads.push_back({{v[i].x, v[i].y, v[i + 2].x - v[i].x, v[i + 2].y - v[i].y}, {v[i].u, v[i].v}, v[i].color});
        i += 6;
    }
    return quads;
}

// The quads of font glyph g in a colour.
inline std::vector<MenuQuad> glyph_quads(const MenuBatch& batch, uint32_t glyph, const MenuColor& color) {
    std::vector<MenuQuad> found;
    const MenuTexCoord cell = menu_font_cell(glyph);
    for (const MenuQuad& quad : menu_quads(batch)) {
        if (quad.uv.u == cell.u && quad.uv.v == cell.v && quad.color == color) found.push_back(quad);
    }
    return found;
}

}  // namespace qv::test
