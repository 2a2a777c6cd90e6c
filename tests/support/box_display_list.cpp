#include "tests/support/box_display_list.h"

namespace qv::test {

namespace {

constexpr GfxRow kPipeSync{0xE7000000, 0};
constexpr GfxRow kOneCycle{0xBA001402, 0};
constexpr GfxRow kPointSampled{0xBA000C02, 0};
constexpr GfxRow kPerspective{0xBA001301, 0x00080000};
constexpr GfxRow kOpaqueDepthSurface{0xB900031D, 0x00552078};
constexpr GfxRow kClearGeometry{0xB6000000, 0xFFFFFFFF};
constexpr GfxRow kDepthShadeSmooth{0xB7000000, 0x00000205};
constexpr GfxRow kCombineShade{0xFCFFFFFF, 0xFFFE793C};
constexpr GfxRow kCombineTexture{0xFCFFFFFF, 0xFFFCF279};

}  // namespace

GfxRows solid_colour_setup() {
    return {kPipeSync, kOneCycle, kOpaqueDepthSurface, kClearGeometry, kDepthShadeSmooth, {0xBB000000, 0},
            kCombineShade};
}

GfxRows texture_setup(uint32_t image) {
    return {kPipeSync,
            kOneCycle,
            kPointSampled,
            kPerspective,
            kOpaqueDepthSurface,
            kClearGeometry,
            kDepthShadeSmooth,
            {0xBB000001, 0xFFFFFFFF},  // texture on, tile 0, scale 1
            kCombineTexture,
            {0xFD100000, image},  // image: RGBA, 16-bit
            {0xF5100000, 0x07000000},  // load tile 7
            {0xE6000000, 0},
            {0xF3000000, 0x073FF100},  // 1024 texels, 8 words a line
            kPipeSync,
            {0xF5101000, 0x00014050},  // tile 0: RGBA 16-bit, 8 words a line, 32 x 32 wrapping
            {0xF2000000, 0x0007C07C}};
}

std::vector<GuestVertex> box_vertices(const BoxBounds& b, uint32_t rgb) {
    const auto r = static_cast<uint8_t>(rgb >> 16), g = static_cast<uint8_t>(rgb >> 8), bl = static_cast<uint8_t>(rgb);
    std::vector<GuestVertex> vertices;
    for (int16_t y : {b.y0, b.y1}) {
        for (auto [x, z] : {std::pair{b.x0, b.z0}, {b.x1, b.z0}, {b.x1, b.z1}, {b.x0, b.z1}}) {
            vertices.push_back({x, y, z, 0, 0, 0, r, g, bl, 0xFF});
        }
    }
    return vertices;
}

GfxRow load_vertices(uint32_t vertices, uint32_t count) {
    return {0x04000000 | (count - 1) << 20 | count * kGuestVertexSize, vertices};
}

GfxRow triangle(uint32_t a, uint32_t b, uint32_t c) { return {0xBF000000, (a * 10) << 16 | (b * 10) << 8 | c * 10}; }

GfxRows box_triangles(uint32_t vertices) {
    GfxRows rows = {load_vertices(vertices, 8)};
    // The bottom, the top, then the four sides.
    const uint32_t faces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
    for (const auto& f : faces) {
        rows.push_back(triangle(f[0], f[1], f[2]));
        rows.push_back(triangle(f[0], f[2], f[3]));
    }
    return rows;
}

}  // namespace qv::test
