#include "host/menus/menu_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/host/menus/menu_quads.h"
#include "tests/support/menu_assets.h"

namespace qv {
namespace {

using test::glyph_quads;
using test::menu_quads;
using test::MenuQuad;

constexpr uint32_t kDash = 45;
constexpr int32_t kControls = 5;
constexpr int32_t kDisplay = 7;

class MenuPagesTest : public ::testing::Test {
protected:
    static PcSettingsSnapshot display_page() {
        PcSettingsSnapshot snapshot;
        snapshot.section = kDisplay;
        snapshot.title = "DISPLAY";
        for (const char* label : {"SCALE", "WIDESCREEN", "REFRESH", "FULLSCREEN"}) {
            PcMenuRow row;
            row.label = label;
            row.value = "ON";
            snapshot.rows.push_back(row);
        }
        snapshot.prompts = {BindingLabel{"ENTER", kGlyphKey, false}, BindingLabel{"ESCAPE", kGlyphKey, false}};
        return snapshot;
    }

    const PcSettingsAssets assets = test::make_menu_assets();
    const MenuColor normal = menu_color(assets, kMenuColorNormal);
    const MenuColor highlight = menu_color(assets, kMenuColorHighlight);
    const MenuColor dim = menu_color(assets, kMenuColorDim);
};

bool inside(const MenuRect& inner, const MenuRect& outer) {
    constexpr float e = 1e-3f;
    return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.width <= outer.x + outer.width + e &&
           inner.y + inner.height <= outer.y + outer.height + e;
}

TEST_F(MenuPagesTest, ATargetBelowOnePixelGivesAnEmptyBatch) {
    const int32_t sizes[][2] = {{0, 720}, {960, 0}, {-1, 720}, {960, -5}};
    for (const auto& size : sizes) {
        EXPECT_TRUE(build_main_menu_page(MainMenuSnapshot{}, assets, size[0], size[1]).vertices.empty());
        EXPECT_TRUE(build_pc_settings_page(display_page(), assets, size[0], size[1]).vertices.empty());
    }
    EXPECT_FALSE(build_main_menu_page(MainMenuSnapshot{}, assets, 1, 1).vertices.empty());
}

TEST_F(MenuPagesTest, TheMainMenuLightsTheItemUnderTheCursor) {
    for (uint64_t cursor = 0; cursor < 3; ++cursor) {
        MainMenuSnapshot snapshot;
        snapshot.cursor = cursor;
        const MenuBatch batch = build_main_menu_page(snapshot, assets, 960, 720);
        std::vector<MenuQuad> lit;
        for (const MenuQuad& quad : menu_quads(batch)) {
            if (quad.color == highlight) lit.push_back(quad);
        }
        ASSERT_FALSE(lit.empty());
        // s = 1.5; item i lies at y = (195 + 56 i) * 1.5.
        const MenuRect item{144.0f, (195.0f + 56.0f * static_cast<float>(cursor)) * 1.5f, 672.0f, 57.0f};
        for (const MenuQuad& quad : lit) EXPECT_TRUE(inside(quad.rect, item)) << cursor << " y " << quad.rect.y;
        EXPECT_EQ(lit.size(), snapshot.items[cursor].size() - 1);  // one space in each
    }
}

TEST_F(MenuPagesTest, TheMainMenuPromptLineIsCentredAcrossTheTarget) {
    MainMenuSnapshot snapshot;
    snapshot.confirm_prompt = {"UNBOUND", kGlyphOther, false};  // no glyph
    const MenuBatch batch = build_main_menu_page(snapshot, assets, 1000, 720);
    const float s = 1.5f;
    const float prompt = measure_menu_text(assets, "UNBOUND", 16 * s);
    const float word = measure_menu_text(assets, "SELECT", 16 * s);
    const float x0 = (1000.0f - prompt - word - 12 * s) / 2;
    // "SELECT" starts with S (glyph 29), drawn normal at the prompt line.
    std::vector<MenuQuad> s_quads = glyph_quads(batch, 29, normal);
    const auto select =
        std::find_if(s_quads.begin(), s_quads.end(), [&](const MenuQuad& q) { return q.rect.y == 357 * s; });
    ASSERT_NE(select, s_quads.end());
    EXPECT_FLOAT_EQ(select->rect.x, x0 + prompt + 12 * s);
}

TEST_F(MenuPagesTest, AFocusedTabGetsItsMarkerInsideTheTab) {
    PcSettingsSnapshot snapshot = display_page();
    snapshot.focus_target = kFocusTab;
    snapshot.focus = 2;
    const MenuBatch batch = build_pc_settings_page(snapshot, assets, 960, 720);
    const PcMenuLayout layout = compute_pc_menu_layout(960, 720, 0, false);
    const std::vector<MenuQuad> markers = glyph_quads(batch, kDash, highlight);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_TRUE(inside(markers[0].rect, layout.tabs[2]));
    // The focused tab and the section's tab are lit; the other two are not.
    const std::vector<MenuQuad> lit = menu_quads(batch);
    const auto lit_in = [&](size_t tab) {
        return std::any_of(lit.begin(), lit.end(), [&](const MenuQuad& q) {
            return q.color == highlight && inside(q.rect, layout.tabs[tab]);
        });
    };
    EXPECT_TRUE(lit_in(0));
    EXPECT_FALSE(lit_in(1));
    EXPECT_TRUE(lit_in(2));
    EXPECT_FALSE(lit_in(3));
}

TEST_F(MenuPagesTest, AFocusedRowGetsItsMarkerLeftOfTheRowAndIsLit) {
    PcSettingsSnapshot snapshot = display_page();
    snapshot.focus_target = kFocusRow;
    snapshot.focus = 1;
    const MenuBatch batch = build_pc_settings_page(snapshot, assets, 960, 720);
    const PcMenuLayout layout = compute_pc_menu_layout(960, 720, 0, false);
    const MenuRect& row = layout.list_rows[1];
    const std::vector<MenuQuad> markers = glyph_quads(batch, kDash, highlight);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_NEAR(markers[0].rect.x + markers[0].rect.width, row.x, 1e-3f);
    EXPECT_FLOAT_EQ(markers[0].rect.y, row.y);
    // W of WIDESCREEN in the highlight colour, at the row's left.
    const std::vector<MenuQuad> w = glyph_quads(batch, 33, highlight);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_FLOAT_EQ(w[0].rect.x, row.x);
    for (const MenuQuad& q : menu_quads(batch)) {
        EXPECT_FALSE(q.color == highlight && inside(q.rect, layout.list_rows[0])) << "row 0 stays normal";
    }
}

TEST_F(MenuPagesTest, ACaptureDialogNamesOnlyAFocusedRow) {
    PcSettingsSnapshot snapshot = display_page();
    snapshot.rows[0].label = "QQQ";  // Q is glyph 27 and nowhere else on the page
    snapshot.modal = 1;
    const struct {
        int32_t target;
        uint64_t focus;
        bool named;
    } cases[] = {{kFocusRow, 0, true}, {kFocusButton, 0, false}, {kFocusTab, 0, false}, {kFocusRow, 4, false}};
    for (const auto& c : cases) {
        snapshot.focus_target = c.target;
        snapshot.focus = c.focus;
        const MenuBatch batch = build_pc_settings_page(snapshot, assets, 960, 720);
        EXPECT_EQ(glyph_quads(batch, 27, normal).size(), c.named ? 3u : 0u) << c.target << " " << c.focus;
    }
}

TEST_F(MenuPagesTest, OnlyASaveFailureIsHighlighted) {
    const PcMenuLayout layout = compute_pc_menu_layout(960, 720, 0, false);
    const struct {
        const char* status;
        bool lit;
    } cases[] = {{"SAVE FAILED", true}, {"SAVED", false}, {"SAVING", false}, {"", false}, {"SAVE FAILED!", false}};
    for (const auto& c : cases) {
        PcSettingsSnapshot snapshot = display_page();
        snapshot.status = c.status;
        snapshot.focus_target = kFocusTab;  // no row lit
        snapshot.focus = 0;
        const std::vector<MenuQuad> quads = menu_quads(build_pc_settings_page(snapshot, assets, 960, 720));
        size_t lit = 0, dimmed = 0;
        for (const MenuQuad& q : quads) {
            if (!inside(q.rect, layout.status_line)) continue;
            lit += q.color == highlight;
            dimmed += q.color == dim;
        }
        EXPECT_EQ(lit > 0, c.lit) << c.status;
        EXPECT_EQ(dimmed > 0, !c.lit) << c.status;
    }
}

TEST_F(MenuPagesTest, ControllerStickBindingsGetArrowsAndKeysNever) {
    PcSettingsSnapshot snapshot = display_page();
    snapshot.section = kControls;
    snapshot.rows.clear();
    snapshot.buttons.clear();
    for (int i = 0; i < 14; ++i) {
        PcMenuRow row;
        row.label = "ACTION";
        row.action = i;
        row.binding = i == 3 ? BindingLabel{"RS UP", kGlyphStickDirection, true} : BindingLabel{"K", kGlyphKey, false};
        snapshot.rows.push_back(row);
    }
    snapshot.family = kFamilyXbox;
    const MenuBatch batch = build_pc_settings_page(snapshot, assets, 960, 720);
    // An arrow is three white triangles at the white texel, not a quad.
    size_t white_untextured = 0;
    for (const MenuVertex& v : batch.vertices) white_untextured += v.color == kMenuWhite && v.u == kMenuWhiteTexel.u;
    EXPECT_EQ(white_untextured, 9u);
}

TEST_F(MenuPagesTest, OpenedFromTheMainMenuThePageIsSqueezedButTextKeepsItsSize) {
    PcSettingsSnapshot pause = display_page();
    PcSettingsSnapshot main = display_page();
    main.origin = 1;
    const MenuBatch from_pause = build_pc_settings_page(pause, assets, 960, 720);
    const MenuBatch from_main = build_pc_settings_page(main, assets, 960, 720);
    // The panel comes first: 42 vertices, opaque (16, 6, 608, 472) from the main menu.
    auto panel_height = [](const MenuBatch& batch) {
        float top = 1e9f, bottom = -1e9f;
        for (size_t i = 0; i < 42; ++i) {
            top = std::min(top, batch.vertices[i].y);
            bottom = std::max(bottom, batch.vertices[i].y);
        }
        return bottom - top;
    };
    EXPECT_FLOAT_EQ(panel_height(from_pause), 308 * 1.5f);
    EXPECT_FLOAT_EQ(panel_height(from_main), 472 * 1.5f * 0.8f);
    // The title's P: the same em in both, at the squeezed title's top.
    const std::vector<MenuQuad> p_pause = glyph_quads(from_pause, 26, normal);
    const std::vector<MenuQuad> p_main = glyph_quads(from_main, 26, normal);
    ASSERT_FALSE(p_pause.empty());
    ASSERT_FALSE(p_main.empty());
    EXPECT_FLOAT_EQ(p_pause[0].rect.width, 48.0f);
    EXPECT_FLOAT_EQ(p_main[0].rect.width, 48.0f);
    EXPECT_FLOAT_EQ(p_pause[0].rect.y, 20 * 1.5f);
    EXPECT_FLOAT_EQ(p_main[0].rect.y, 20 * 1.5f * 0.8f);
}

TEST_F(MenuPagesTest, AFullControlsPageDrawsEveryPart) {
    PcSettingsSnapshot snapshot = test::controls_snapshot();
    snapshot.rows[0].restart = true;
    snapshot.rows.resize(16, snapshot.rows[1]);  // two more than the page shows
    snapshot.focus_target = kFocusButton;
    snapshot.focus = 1;
    const MenuBatch batch = build_pc_settings_page(snapshot, assets, 1280, 720);
    const PcMenuLayout layout = compute_pc_menu_layout(1280, 720, 0, false);
    // Fourteen rows are drawn, each with one M (and "GAME OPTIONS" one more).
    EXPECT_EQ(glyph_quads(batch, 23 /* M */, normal).size(), 15u);
    const MenuRect& focused = layout.buttons[1];
    const std::vector<MenuQuad> markers = glyph_quads(batch, kDash, highlight);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_NEAR(markers[0].rect.x + markers[0].rect.width, focused.x, 1e-3f);
    // "FAMILY: XBOX" right-aligned in the focused button, lit.
    const std::vector<MenuQuad> x = glyph_quads(batch, 34, highlight);
    ASSERT_FALSE(x.empty());
    EXPECT_NEAR(x.back().rect.x + x.back().rect.width * 0.6f + 0.4f * x.back().rect.width,
                focused.x + focused.width, 1e-2f);
    // RESTART REQUIRED under row 0, dim.
    const std::vector<MenuQuad> r = glyph_quads(batch, 28 /* R */, dim);
    ASSERT_FALSE(r.empty());
    EXPECT_NEAR(r[0].rect.y, layout.action_rows[0].y + 25 * layout.frame.width / 640, 1e-3f);
}

}  // namespace
}  // namespace qv
