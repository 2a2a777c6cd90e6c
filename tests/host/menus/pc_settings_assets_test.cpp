#include "host/menus/pc_settings_assets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/error_of.h"
#include "tests/support/menu_assets.h"

namespace qv {
namespace {

using test::literal_glyph;
using test::put_menu_glyph;

struct Texel {
    uint8_t r, g, b, a;
};

Texel atlas_texel(const PcSettingsAssets& assets, size_t x, size_t y) {
    const uint8_t* t = &assets.atlas[(y * kMenuFontAtlasWidth + x) * 4];
    return {t[0], t[1], t[2], t[3]};
}

// A glyph of the given words followed by zero literals up to 512 bytes.
std::vector<uint16_t> padded(std::vector<uint16_t> words, size_t produced_bytes) {
    words.resize(words.size() + (512 - produced_bytes) / 2, 0);
    return words;
}

PcSettingsAssets build_with_glyph(size_t glyph, const std::vector<uint16_t>& words) {
    std::vector<uint8_t> rom = test::make_menu_font_rom();
    put_menu_glyph(rom, glyph, words);
    return build_original_pc_settings_assets(rom, test::make_menu_code_copy());
}

TEST(PcSettingsAssets, LiteralBytesWidenTheirTwoIntensities) {
    // 0x3F: both intensities 7, stored as 0xEE; 0x08: 1 and 0, stored as 0x20.
    const PcSettingsAssets assets = build_with_glyph(0, padded({0x3F08}, 2));
    // Glyph 0's first line is the cell's bottom row, 31.
    const uint8_t expected_alpha[] = {14 * 17, 14 * 17, 2 * 17, 0};
    for (size_t x = 0; x < 4; ++x) {
        const Texel texel = atlas_texel(assets, x, 31);
        EXPECT_EQ(texel.a, expected_alpha[x]) << x;
        EXPECT_EQ(texel.r, 255);
        EXPECT_EQ(texel.g, 255);
        EXPECT_EQ(texel.b, 255);
    }
    EXPECT_EQ(atlas_texel(assets, 4, 31).a, 0);
}

TEST(PcSettingsAssets, ABackReferenceMayOverlapWhatItWrites) {
    // "EE 20", then ten bytes copied from two back: the pair five more times.
    const uint16_t back_two_ten = 0x8000 | (2 << 5) | 5;
    const PcSettingsAssets assets = build_with_glyph(0, padded({0x3F08, back_two_ten}, 12));
    for (size_t x = 0; x < 24; ++x) {
        const uint8_t alpha = x % 4 < 2 ? 14 * 17 : x % 4 == 2 ? 2 * 17 : 0;
        EXPECT_EQ(atlas_texel(assets, x, 31).a, alpha) << x;
    }
    EXPECT_EQ(atlas_texel(assets, 24, 31).a, 0);
}

TEST(PcSettingsAssets, GlyphLinesRunUpTheirCell) {
    // Glyph 8 is the first of the second cell row (atlas rows 32..63): its first
    // line (16 bytes) solid, its last line 0x20 pairs, the lines between empty.
    std::vector<uint16_t> words(8, test::kLiteralOn);
    words.resize(248, 0);
    words.resize(256, 0x0808);
    const PcSettingsAssets assets = build_with_glyph(8, words);
    for (size_t x = 0; x < 32; ++x) {
        EXPECT_EQ(atlas_texel(assets, x, 63).a, 14 * 17) << x;
        EXPECT_EQ(atlas_texel(assets, x, 32).a, x % 2 == 0 ? 2 * 17 : 0) << x;
        for (size_t y = 33; y < 63; ++y) ASSERT_EQ(atlas_texel(assets, x, y).a, 0) << x << "," << y;
    }
    // The neighbouring cells are glyphs 9 and 0: solid.
    EXPECT_EQ(atlas_texel(assets, 32, 40).a, 14 * 17);
    EXPECT_EQ(atlas_texel(assets, 0, 31).a, 14 * 17);
}

TEST(PcSettingsAssets, TheUnusedCellsStayEmptyAndEveryAdvanceIsSixTenths) {
    const PcSettingsAssets assets = test::make_menu_assets();
    ASSERT_EQ(assets.atlas.size(), 0x38000u);
    // Glyph 50 is the third cell of the last row; cells 51..55 follow it.
    EXPECT_EQ(atlas_texel(assets, 2 * 32 + 5, 6 * 32 + 5).a, 14 * 17);
    for (size_t x = 3 * 32; x < 256; ++x) {
        for (size_t y = 6 * 32; y < 224; ++y) ASSERT_EQ(atlas_texel(assets, x, y).a, 0) << x << "," << y;
    }
    for (float advance : assets.glyph_advance) EXPECT_EQ(advance, 0.6f);
}

TEST(PcSettingsAssets, ColoursAndThePanelComeFromTheCodeSegment) {
    std::vector<uint8_t> code = test::make_menu_code_copy();
    code[0xAFFF0 + 8 * 22 + 0] = 0x12;
    code[0xAFFF0 + 8 * 22 + 3] = 0x34;
    code[0xAFFF0 + 8 * 22 + 4] = 0x99;  // the record's second half is not colour
    test::put_panel_vertex(code, 15, -300, 0x1234, 7);
    test::put_panel_triangle(code, 13, 0xBF, 150, 0, 10);
    const PcSettingsAssets assets = build_original_pc_settings_assets(test::make_menu_font_rom(), code);
    EXPECT_EQ(assets.colors[4], (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(assets.colors[22], (std::array<uint8_t, 4>{0x12, 128, 128, 0x34}));
    EXPECT_EQ(assets.panel_vertices[15].x, -300);
    EXPECT_EQ(assets.panel_vertices[15].y, 0x1234);
    EXPECT_EQ(assets.panel_vertices[15].alpha, 7);
    EXPECT_EQ(assets.panel_vertices[5].x, 20);
    EXPECT_EQ(assets.panel_vertices[5].y, 10);
    EXPECT_EQ(assets.panel_vertices[5].alpha, 200);
    EXPECT_EQ(assets.panel_triangles[0], (std::array<uint8_t, 3>{0, 1, 5}));
    EXPECT_EQ(assets.panel_triangles[13], (std::array<uint8_t, 3>{15, 0, 1}));
}

TEST(PcSettingsAssets, DataThatDoNotDecodeExactlyAreRefused) {
    using Edit = std::function<void(std::vector<uint8_t>& rom, std::vector<uint8_t>& code)>;
    auto glyph = [](std::vector<uint16_t> words, uint16_t marker = 6) -> Edit {
        return [words, marker](std::vector<uint8_t>& rom, std::vector<uint8_t>&) {
            put_menu_glyph(rom, 7, words, marker);
        };
    };
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"marker 5", glyph(literal_glyph(), 5)},
        {"size 0", glyph({})},
        {"odd size",
         [](std::vector<uint8_t>& rom, std::vector<uint8_t>&) {
             rom[0xC740 + 8 * 7 + 5] = 0xFF;  // 511
         }},
        {"distance 0", glyph(padded({0x3F08, 0x8000 | 1}, 4))},
        {"odd distance", glyph(padded({0x3F08, 0x3F08, 0x8000 | (3 << 5) | 1}, 6))},
        {"distance past the output", glyph(padded({0x3F08, 0x8000 | (4 << 5) | 1}, 4))},
        {"count past 512", glyph({0x3F08, 0x8000 | (2 << 5) | 31, 0x8000 | (2 << 5) | 31, 0x8000 | (2 << 5) | 31,
                                  0x8000 | (2 << 5) | 31, 0x8000 | (2 << 5) | 31, 0x8000 | (2 << 5) | 31,
                                  0x8000 | (2 << 5) | 31, 0x8000 | (2 << 5) | 31, 0x8000 | (2 << 5) | 31})},
        {"510 bytes", glyph(std::vector<uint16_t>(255, 0))},
        {"514 bytes", glyph(std::vector<uint16_t>(257, 0))},
        {"glyph data past the ROM",
         [](std::vector<uint8_t>& rom, std::vector<uint8_t>&) {
             rom[0xC740 + 8 * 7] = 0xFF;  // offset 0xFF00xxxx
         }},
        {"font table past the ROM", [](std::vector<uint8_t>& rom, std::vector<uint8_t>&) { rom.resize(0xC8D0); }},
        {"no 0xBF", [](std::vector<uint8_t>&, std::vector<uint8_t>& code) { code[0xB50F8 + 8 * 3] = 0xBE; }},
        {"vertex byte 155", [](std::vector<uint8_t>&, std::vector<uint8_t>& code) { code[0xB50F8 + 8 * 13 + 7] = 155; }},
        {"vertex byte 160", [](std::vector<uint8_t>&, std::vector<uint8_t>& code) { code[0xB50F8 + 5] = 160; }},
        {"short code copy", [](std::vector<uint8_t>&, std::vector<uint8_t>& code) { code.resize(0xB5167); }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> rom = test::make_menu_font_rom();
        std::vector<uint8_t> code = test::make_menu_code_copy();
        c.edit(rom, code);
        EXPECT_EQ(test::error_of([&] { build_original_pc_settings_assets(rom, code); }),
                  "Invalid original PC settings assets")
            << c.name;
    }
    // The unedited fixture decodes.
    EXPECT_EQ(test::error_of([] { test::make_menu_assets(); }), "(no error)");
}

}  // namespace
}  // namespace qv
