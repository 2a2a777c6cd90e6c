#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "host/input/glyph_command.h"
#include "host/input/glyph_mesh.h"
#include "host/input/glyph_sprites.h"

namespace qv {
namespace {

uint64_t command(uint32_t w0, uint32_t w1) { return static_cast<uint64_t>(w1) << 32 | w0; }

TEST(GlyphCommand, EncodesTheTwoWordsAndDecodesThemBack) {
    std::vector<uint64_t> words = encode_glyph_commands({{5, 10, 20, 16, 200}});
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0], command(0xD510C800, 5u << 20 | 10u << 10 | 20u));

    const std::vector<GlyphDraw> draws = {
        {0, 0, 0, 8, 1}, {168, 312, 232, 8, 255}, {79, 288, 208, 32, 128}, {100, 150, 100, 13, 77}};
    words = encode_glyph_commands(draws);
    ASSERT_EQ(words.size(), draws.size());
    for (size_t i = 0; i < draws.size(); ++i) EXPECT_EQ(decode_glyph_command(words[i]), draws[i]) << i;
}

TEST(GlyphCommand, EncodingSkipsInvalidDrawsAndKeepsTheOrder) {
    const std::vector<GlyphDraw> draws = {{1, 0, 0, 8, 10},          {169, 0, 0, 8, 10}, {2, 0, 0, 7, 10},
                                          {3, 313, 0, 8, 10},        {4, 0, -1, 8, 10},  {5, 0, 0, 8, 0},
                                          {6, 2147483647, 0, 8, 10}, {7, 0, 0, 8, 10}};
    std::vector<uint64_t> words = encode_glyph_commands(draws);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(decode_glyph_command(words[0])->sprite, 1);
    EXPECT_EQ(decode_glyph_command(words[1])->sprite, 7);
}

TEST(GlyphCommand, DecodesNothingForOtherCommandsAndInvalidDraws) {
    const uint32_t w0 = 0xD5108000;                   // size 16, alpha 128
    const uint32_t w1 = 10u << 20 | 20u << 10 | 30u;  // sprite 10 at (20, 30)
    ASSERT_TRUE(decode_glyph_command(command(w0, w1)).has_value());
    struct Case {
        const char* what;
        uint32_t w0;
        uint32_t w1;
    };
    const Case cases[] = {
        {"low byte of w0 not zero", w0 | 0x01, w1},
        {"another opcode", 0xD4108000, w1},
        {"size 7", 0xD5078000, w1},
        {"size 33", 0xD5218000, w1},
        {"alpha 0", 0xD5100000, w1},
        {"sprite 169", w0, 169u << 20 | 20u << 10 | 30u},
        {"x + size = 321", w0, 10u << 20 | 305u << 10 | 30u},
        {"y + size = 241", w0, 10u << 20 | 20u << 10 | 225u},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_glyph_command(command(c.w0, c.w1)), std::nullopt) << c.what;
    // Right at the screen's edges is still on it.
    EXPECT_TRUE(decode_glyph_command(command(w0, 10u << 20 | 304u << 10 | 224u)).has_value());
}

std::array<uint32_t, kGlyphSpritePixels> uniform(uint32_t pixel) {
    std::array<uint32_t, kGlyphSpritePixels> image;
    image.fill(pixel);
    return image;
}

TEST(GlyphMesh, OneColourSpriteGivesOneQuadPerRow) {
    const auto image = uniform(0x336699CC);
    const GlyphDraw draw{0, 10, 20, 16, 128};
    GlyphMesh mesh = rasterize_glyph_image(draw, image);
    ASSERT_EQ(mesh.vertex_count(), 192u);
    ASSERT_EQ(mesh.texture_coords.size(), 192u * 2);
    ASSERT_EQ(mesh.colors.size(), 192u * 4);
    // Each array is allocated once, at its final size.
    EXPECT_EQ(mesh.positions.capacity(), mesh.positions.size());
    EXPECT_EQ(mesh.texture_coords.capacity(), mesh.texture_coords.size());
    EXPECT_EQ(mesh.colors.capacity(), mesh.colors.size());

    // Row 0 spans x 10..26, y 20..20.5, as (x0,y0) (x1,y0) (x1,y1) (x0,y0) (x1,y1) (x0,y1).
    const float expected[6][2] = {{10, 20}, {26, 20}, {26, 20.5f}, {10, 20}, {26, 20.5f}, {10, 20.5f}};
    for (size_t v = 0; v < 6; ++v) {
        EXPECT_FLOAT_EQ(mesh.positions[v * 4 + 0], expected[v][0]) << v;
        EXPECT_FLOAT_EQ(mesh.positions[v * 4 + 1], expected[v][1]) << v;
        EXPECT_EQ(mesh.positions[v * 4 + 2], 0.0f);
        EXPECT_EQ(mesh.positions[v * 4 + 3], 1.0f);
    }
    // The last row ends at the glyph's bottom edge.
    EXPECT_FLOAT_EQ(mesh.positions[191 * 4 + 1], 36.0f);
    for (size_t v = 0; v < 192; ++v) {
        EXPECT_EQ(mesh.texture_coords[v * 2], 0.0f);
        EXPECT_EQ(mesh.texture_coords[v * 2 + 1], 0.0f);
        EXPECT_FLOAT_EQ(mesh.colors[v * 4 + 0], 0x33 / 255.0f);
        EXPECT_FLOAT_EQ(mesh.colors[v * 4 + 1], 0x66 / 255.0f);
        EXPECT_FLOAT_EQ(mesh.colors[v * 4 + 2], 0x99 / 255.0f);
        EXPECT_FLOAT_EQ(mesh.colors[v * 4 + 3], 128.0f * 0xCC / 65025.0f);
    }
}

TEST(GlyphMesh, RunsEndAtAnyChangeOfThePixelWord) {
    auto image = uniform(0);
    // Row 3: two red, two red with another alpha, a gap of two coloured but
    // transparent pixels, then one red.
    uint32_t* row = image.data() + 3 * 32;
    row[0] = row[1] = 0xFF0000FF;
    row[2] = row[3] = 0xFF000080;
    row[4] = row[5] = 0x00FF0000;
    row[6] = 0xFF0000FF;
    row[31] = 0x0000FFFF;  // a run that ends at the row's last column
    GlyphMesh mesh = rasterize_glyph_image({0, 0, 0, 32, 255}, image);
    ASSERT_EQ(mesh.vertex_count(), 4u * 6);
    const float spans[4][2] = {{0, 2}, {2, 4}, {6, 7}, {31, 32}};
    for (size_t quad = 0; quad < 4; ++quad) {
        EXPECT_EQ(mesh.positions[quad * 24 + 0], spans[quad][0]) << quad;
        EXPECT_EQ(mesh.positions[quad * 24 + 4], spans[quad][1]) << quad;
        EXPECT_EQ(mesh.positions[quad * 24 + 1], 3.0f) << quad;
    }
    EXPECT_FLOAT_EQ(mesh.colors[1 * 24 + 3], 255.0f * 0x80 / 65025.0f);
}

TEST(GlyphMesh, InvalidDrawGivesAnEmptyMesh) {
    const auto image = uniform(0xFFFFFFFF);
    for (const GlyphDraw& draw : {GlyphDraw{0, 0, 0, 7, 255}, GlyphDraw{0, 300, 0, 32, 255}, GlyphDraw{0, 0, 0, 16, 0},
                                  GlyphDraw{169, 0, 0, 16, 255}}) {
        EXPECT_EQ(rasterize_glyph_image(draw, image).vertex_count(), 0u);
        EXPECT_EQ(rasterize_glyph_sprite(draw).vertex_count(), 0u);
    }
}

TEST(GlyphMesh, EveryBuiltInSpriteRasterizesWithinItsSquare) {
    for (uint16_t sprite = 0; sprite < kGlyphSpriteCount; ++sprite) {
        GlyphMesh mesh = rasterize_glyph_sprite({sprite, 100, 50, 16, 255});
        ASSERT_GT(mesh.vertex_count(), 0u) << glyph_sprite_name(sprite);
        EXPECT_EQ(mesh.vertex_count() % 6, 0u);
        EXPECT_LE(mesh.vertex_count(), 32u * 32 * 6);
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (size_t v = 0; v < mesh.vertex_count(); ++v) {
            left = std::min(left, mesh.positions[v * 4]);
            right = std::max(right, mesh.positions[v * 4]);
            top = std::min(top, mesh.positions[v * 4 + 1]);
            bottom = std::max(bottom, mesh.positions[v * 4 + 1]);
        }
        EXPECT_GE(left, 100.0f) << glyph_sprite_name(sprite);
        EXPECT_LE(right, 116.0f) << glyph_sprite_name(sprite);
        EXPECT_GE(top, 50.0f) << glyph_sprite_name(sprite);
        EXPECT_LE(bottom, 66.0f) << glyph_sprite_name(sprite);
    }
}

}  // namespace
}  // namespace qv
