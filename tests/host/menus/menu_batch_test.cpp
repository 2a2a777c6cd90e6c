#include "host/menus/menu_batch.h"

#include <gtest/gtest.h>

#include <string>

#include "host/input/binding_glyph.h"
#include "tests/host/menus/menu_quads.h"
#include "tests/support/menu_assets.h"

namespace qv {
namespace {

using test::glyph_quads;
using test::menu_quads;
using test::MenuQuad;

class MenuBatchTest : public ::testing::Test {
protected:
    const PcSettingsAssets assets = test::make_menu_assets();
    MenuBatch batch;
    MenuCanvas canvas{batch, assets, 1.5f};
    const MenuColor red = menu_color(assets, kMenuColorNormal);
};

TEST_F(MenuBatchTest, AQuadIsTwoTrianglesInTheFixedOrder) {
    push_menu_quad(batch, {10, 20, 30, 40}, {0.25f, 0.5f}, {0.0625f, 0.03125f}, red);
    ASSERT_EQ(batch.vertices.size(), 6u);
    const float expected[6][4] = {{10, 20, 0.25f, 0.5f},           {40, 20, 0.3125f, 0.5f},
                                  {40, 60, 0.3125f, 0.53125f},     {10, 20, 0.25f, 0.5f},
                                  {40, 60, 0.3125f, 0.53125f},     {10, 60, 0.25f, 0.53125f}};
    for (size_t i = 0; i < 6; ++i) {
        const MenuVertex& v = batch.vertices[i];
        EXPECT_EQ(v.x, expected[i][0]) << i;
        EXPECT_EQ(v.y, expected[i][1]) << i;
        EXPECT_EQ(v.u, expected[i][2]) << i;
        EXPECT_EQ(v.v, expected[i][3]) << i;
        EXPECT_EQ(v.color, (MenuColor{1, 0, 0, 1})) << i;
    }
}

TEST(MenuGlyphIndex, DigitsLettersAndPunctuationFollowTheFontsOrder) {
    const struct {
        char c;
        uint32_t glyph;
    } cases[] = {{'0', 0},  {'9', 9},  {'A', 10}, {'a', 10}, {'D', 13}, {'\x7F', 14}, {'E', 15}, {'e', 15},
                 {'Z', 36}, {'z', 36}, {'\'', 38}, {')', 39}, {':', 40}, {'$', 42},   {'-', 45}, {'(', 46},
                 {'?', 48}, {'#', 49}, {'/', 50}, {'*', 48}, {'"', 48}, {'\xC3', 48}};
    for (const auto& c : cases) EXPECT_EQ(menu_glyph_index(c.c), c.glyph) << static_cast<int>(c.c);
}

TEST_F(MenuBatchTest, TextWidthIsItsAdvancesPlusPadding) {
    EXPECT_FLOAT_EQ(measure_menu_text(assets, "Save", 10.0f), 28.0f);  // (0.4 + 4 * 0.6) * 10
    EXPECT_EQ(measure_menu_text(assets, "", 10.0f), 0.0f);
    EXPECT_FLOAT_EQ(measure_menu_text(assets, "A B", 1.0f), 2.2f);  // a space advances as a glyph does
}

TEST_F(MenuBatchTest, TextDrawsItsShadowFirstThenItsGlyphs) {
    draw_menu_text(canvas, "aZ", {100, 50, 400, 30}, 20.0f, red, kAlignLeft);
    const std::vector<MenuQuad> quads = menu_quads(batch);
    ASSERT_EQ(quads.size(), 4u);
    const float em = 30.0f;  // 20 * 1.5
    const MenuColor shadow{0, 0, 0, 0.5f};
    // Shadow: 2 virtual units left and down.
    EXPECT_EQ(quads[0].color, shadow);
    EXPECT_FLOAT_EQ(quads[0].rect.x, 97.0f);
    EXPECT_FLOAT_EQ(quads[0].rect.y, 53.0f);
    EXPECT_FLOAT_EQ(quads[1].rect.x, 97.0f + 0.6f * em);
    // Text: lower case uses the upper-case glyph; each glyph an em square at the top.
    EXPECT_EQ(quads[2].color, red);
    EXPECT_EQ(quads[2].uv.u, menu_font_cell(10).u);
    EXPECT_EQ(quads[2].uv.v, menu_font_cell(10).v);
    EXPECT_EQ(quads[3].uv.u, menu_font_cell(36).u);
    EXPECT_EQ(quads[3].uv.v, menu_font_cell(36).v);
    EXPECT_FLOAT_EQ(quads[2].rect.x, 100.0f);
    EXPECT_FLOAT_EQ(quads[2].rect.y, 50.0f);
    EXPECT_FLOAT_EQ(quads[2].rect.width, em);
    EXPECT_FLOAT_EQ(quads[2].rect.height, em);
    EXPECT_FLOAT_EQ(kMenuCellSize.u, 1.0f / 16);
    EXPECT_FLOAT_EQ(kMenuCellSize.v, 1.0f / 32);
}

TEST_F(MenuBatchTest, ASpaceDrawsNothingAndAnUnknownCharacterDrawsTheQuestionMark) {
    draw_menu_text(canvas, "* A", {0, 0, 400, 30}, 10.0f, red, kAlignLeft);
    const std::vector<MenuQuad> text = glyph_quads(batch, 48, red);
    const std::vector<MenuQuad> letter = glyph_quads(batch, 10, red);
    ASSERT_EQ(text.size(), 1u);
    ASSERT_EQ(letter.size(), 1u);
    EXPECT_EQ(menu_quads(batch).size(), 4u);  // two glyphs, two passes
    EXPECT_FLOAT_EQ(letter[0].rect.x - text[0].rect.x, 1.2f * 15.0f);
}

TEST_F(MenuBatchTest, LongTextShrinksToFitExactlyAndShortTextKeepsItsSize) {
    const MenuRect rect{10, 10, 200, 40};
    const struct {
        std::string text;
        MenuAlign align;
    } cases[] = {{"A RATHER LONG LABEL THAT CANNOT FIT", kAlignLeft},
                 {"A RATHER LONG LABEL THAT CANNOT FIT", kAlignRight},
                 {"A RATHER LONG LABEL THAT CANNOT FIT", kAlignCentre},
                 {"OK", kAlignLeft},
                 {"OK", kAlignCentre},
                 {"OK", kAlignRight}};
    for (const auto& c : cases) {
        batch.vertices.clear();
        draw_menu_text(canvas, c.text, rect, 20.0f, red, c.align);
        const std::vector<MenuQuad> quads = menu_quads(batch);
        const std::vector<MenuQuad> text(quads.begin() + static_cast<ptrdiff_t>(quads.size() / 2), quads.end());
        const float em = text.front().rect.width;
        const float width = measure_menu_text(assets, c.text, em);
        if (c.text.size() > 2) {
            EXPECT_NEAR(width, rect.width, 1e-3f) << c.text;
            EXPECT_LT(em, 30.0f);
        } else {
            EXPECT_FLOAT_EQ(em, 30.0f) << "never above its size";
        }
        const float start = c.align == kAlignLeft    ? rect.x
                            : c.align == kAlignRight ? rect.x + rect.width - width
                                                     : rect.x + (rect.width - width) / 2;
        EXPECT_NEAR(text.front().rect.x, start, 1e-3f) << c.text << " " << c.align;
    }
}

TEST_F(MenuBatchTest, EmptyTextOrAnEmptyRectangleDrawsNothing) {
    draw_menu_text(canvas, "", {0, 0, 100, 10}, 10.0f, red, kAlignLeft);
    draw_menu_text(canvas, "A", {0, 0, 0, 10}, 10.0f, red, kAlignLeft);
    draw_menu_text(canvas, "A", {0, 0, -5, 10}, 10.0f, red, kAlignLeft);
    EXPECT_TRUE(batch.vertices.empty());
}

TEST_F(MenuBatchTest, APanelStretchesTheShapeIntoTheRectangle) {
    // The fixture's grid lies at fifths 0, 0.2, 0.8, 1 on both axes.
    const MenuRect rect{100, 200, 300, 100};
    draw_menu_panel(canvas, rect, false);
    ASSERT_EQ(batch.vertices.size(), 42u);
    // Triangle 0 of cell 0: vertices 0, 1, 5.
    EXPECT_FLOAT_EQ(batch.vertices[0].x, 100.0f);
    EXPECT_FLOAT_EQ(batch.vertices[1].x, 160.0f);
    EXPECT_FLOAT_EQ(batch.vertices[2].x, 160.0f);
    EXPECT_FLOAT_EQ(batch.vertices[2].y, 220.0f);
    EXPECT_EQ(batch.vertices[0].color, (MenuColor{0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(batch.vertices[2].color.a, 200.0f / 255.0f);
    for (const MenuVertex& v : batch.vertices) {
        EXPECT_EQ(v.u, kMenuWhiteTexel.u);
        EXPECT_EQ(v.v, kMenuWhiteTexel.v);
    }
    EXPECT_FLOAT_EQ(kMenuWhiteTexel.u, 0.99902344f);
    EXPECT_FLOAT_EQ(kMenuWhiteTexel.v, 0.9995117f);

    // Opaque: the outer fifths keep a band of 12 virtual units (18 pixels) and
    // any alpha becomes solid.
    batch.vertices.clear();
    draw_menu_panel(canvas, rect, true);
    EXPECT_FLOAT_EQ(batch.vertices[1].x, 118.0f);
    EXPECT_FLOAT_EQ(batch.vertices[2].y, 218.0f);
    EXPECT_EQ(batch.vertices[0].color.a, 0.0f);
    EXPECT_EQ(batch.vertices[2].color.a, 1.0f);
    // Cell 2, triangle 0: vertices 2, 3, 7; 3 and 7 lie on the right edge.
    EXPECT_FLOAT_EQ(batch.vertices[12].x, 400.0f - 18.0f);
    EXPECT_FLOAT_EQ(batch.vertices[13].x, 400.0f);

    // A rectangle narrower than two bands splits it in halves.
    batch.vertices.clear();
    draw_menu_panel(canvas, {0, 0, 20, 100}, true);
    EXPECT_FLOAT_EQ(batch.vertices[1].x, 10.0f);
}

TEST_F(MenuBatchTest, AFlatPanelShapeDoesNotDivideByZero) {
    PcSettingsAssets flat = assets;
    for (PanelVertex& vertex : flat.panel_vertices) vertex.x = 5;
    MenuCanvas flat_canvas{batch, flat, 1.0f};
    draw_menu_panel(flat_canvas, {10, 10, 50, 50}, false);
    for (const MenuVertex& v : batch.vertices) EXPECT_FLOAT_EQ(v.x, 10.0f);
}

TEST_F(MenuBatchTest, OnlyAControllerStickDirectionGetsAnArrow) {
    const MenuRect box{100, 100, 33, 33};
    const struct {
        BindingLabel label;
        bool arrow;
    } cases[] = {
        {{"RS UP", kGlyphStickDirection, true}, true},
        {{"LS LEFT", kGlyphStickDirection, true}, true},
        {{"RS UP", kGlyphStickDirection, false}, false},  // a keyboard label never
        {{"RS UP", kGlyphStickClick, true}, false},
        {{"RS UPWARD", kGlyphStickDirection, true}, false},
        {{"RS", kGlyphStickDirection, true}, false},
        {{"XS UP", kGlyphStickDirection, true}, false},
    };
    for (const auto& c : cases) {
        batch.vertices.clear();
        draw_stick_arrow(canvas, c.label, box);
        EXPECT_EQ(batch.vertices.size(), c.arrow ? 9u : 0u) << c.label.text << " " << c.label.is_controller;
    }
}

TEST_F(MenuBatchTest, TheArrowPointsTheSticksWay) {
    const MenuRect box{100, 100, 33, 33};
    const struct {
        const char* text;
        float tip_x, tip_y;  // virtual units from the box's corner
    } cases[] = {{"RS UP", 11, 7.5f}, {"RS DOWN", 11, 14.5f}, {"LS LEFT", 7.5f, 11}, {"LS RIGHT", 14.5f, 11}};
    for (const auto& c : cases) {
        batch.vertices.clear();
        draw_stick_arrow(canvas, {c.text, kGlyphStickDirection, true}, box);
        ASSERT_EQ(batch.vertices.size(), 9u);
        EXPECT_FLOAT_EQ(batch.vertices[0].x, 100 + c.tip_x * 1.5f) << c.text;
        EXPECT_FLOAT_EQ(batch.vertices[0].y, 100 + c.tip_y * 1.5f) << c.text;
        for (const MenuVertex& v : batch.vertices) {
            EXPECT_EQ(v.color, kMenuWhite);
            EXPECT_EQ(v.u, kMenuWhiteTexel.u);
        }
    }
    // "UP": the tail (x -3.5 along the stick) lies below the centre.
    batch.vertices.clear();
    draw_stick_arrow(canvas, {"RS UP", kGlyphStickDirection, true}, box);
    EXPECT_FLOAT_EQ(batch.vertices[3].y, 100 + 14.5f * 1.5f);
}

TEST_F(MenuBatchTest, APromptWithAGlyphDrawsItThenItsTextInWhatIsLeft) {
    const BindingLabel key{"ENTER", kGlyphKey, false};
    const std::optional<uint16_t> sprite = find_binding_glyph(key, kFamilyXbox);
    ASSERT_TRUE(sprite.has_value());
    const MenuRect rect{50, 60, 300, 36};
    draw_binding_prompt(canvas, key, kFamilyXbox, rect, red);
    const std::vector<MenuQuad> quads = menu_quads(batch);
    ASSERT_EQ(quads.size(), 1u + 2 * 5);
    EXPECT_EQ(quads[0].color, kMenuWhite);
    EXPECT_EQ(quads[0].uv.u, menu_sprite_cell(*sprite).u);
    EXPECT_EQ(quads[0].uv.v, menu_sprite_cell(*sprite).v);
    EXPECT_FLOAT_EQ(quads[0].rect.x, 50.0f);
    EXPECT_FLOAT_EQ(quads[0].rect.width, 33.0f);
    EXPECT_FLOAT_EQ(quads[0].rect.height, 33.0f);
    // The text at 16 (24 pixels), right-aligned in the rest of the rectangle.
    const float width = measure_menu_text(assets, "ENTER", 24.0f);
    EXPECT_FLOAT_EQ(quads[6].rect.x, 350.0f - width);
    EXPECT_FLOAT_EQ(quads[6].rect.width, 24.0f);

    // "UNBOUND" has no glyph: text only, in the whole rectangle.
    batch.vertices.clear();
    draw_binding_prompt(canvas, {"UNBOUND", kGlyphOther, false}, kFamilyXbox, rect, red);
    EXPECT_EQ(menu_quads(batch).size(), 2u * 7);
}

TEST(MenuTexture, CellsSpritesAndTheWhiteTexel) {
    EXPECT_FLOAT_EQ(menu_font_cell(9).u, 32.0f / 512);
    EXPECT_FLOAT_EQ(menu_font_cell(9).v, 32.0f / 1024);
    EXPECT_FLOAT_EQ(menu_sprite_cell(17).u, 32.0f / 512);
    EXPECT_FLOAT_EQ(menu_sprite_cell(17).v, 8 * 32.0f / 1024);
}

}  // namespace
}  // namespace qv
