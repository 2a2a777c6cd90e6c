#include <gtest/gtest.h>

#include <vector>

#include "host/menus/pc_menu_layout.h"
#include "host/menus/pc_menu_section.h"

namespace qv {
namespace {

void expect_rect(const MenuRect& actual, const MenuRect& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-3) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-3) << what;
}

TEST(PcMenuLayout, FitsTheVirtualFrameIntoTheWindow) {
    struct Case {
        int32_t width;
        int32_t height;
        bool wide;
        MenuRect frame;
    };
    const Case cases[] = {
        {1920, 1080, true, {240, 0, 1440, 1080}},
        {1920, 1080, false, {240, 0, 1440, 1080}},
        {960, 720, true, {120, 90, 720, 540}},
        {960, 720, false, {0, 0, 960, 720}},
        {1280, 720, true, {160, 0, 960, 720}},
        {640, 960, false, {0, 240, 640, 480}},
        {0, 0, true, {0, 0, 0, 0}},
        {-100, 600, false, {0, 300, 0, 0}},
        {800, -1, true, {400, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        expect_rect(fit_menu_frame(c.width, c.height, c.wide), c.frame, "frame");
        expect_rect(compute_pc_menu_layout(c.width, c.height, kPcMenuFromPause, c.wide).frame, c.frame, "layout");
    }
}

TEST(PcMenuLayout, MapsEveryRectangleFromVirtualUnits) {
    // A 1280x960 window: the frame fills it at twice the virtual size.
    PcMenuLayout layout = compute_pc_menu_layout(1280, 960, kPcMenuFromPause, false);
    EXPECT_EQ(layout.vertical_scale, 1.0f);
    expect_rect(layout.title, {64, 40, 1152, 64}, "title");
    expect_rect(layout.status_line, {64, 820, 1152, 48}, "status line");
    expect_rect(layout.dialog, {160, 272, 960, 416}, "dialog");
    expect_rect(layout.tabs[3], {928, 120, 280, 64}, "tab 3");
    expect_rect(layout.list_rows[2], {80, 480, 1120, 88}, "list row 2");
    expect_rect(layout.action_rows[6], {64, 692, 560, 56}, "action row 6");
    expect_rect(layout.action_rows[7], {656, 308, 560, 56}, "action row 7");
    expect_rect(layout.action_rows[13], {656, 692, 560, 56}, "action row 13");
    expect_rect(layout.buttons[0], {64, 216, 560, 64}, "button 0");
    expect_rect(layout.buttons[3], {656, 764, 560, 48}, "button 3");
    expect_rect(menu_rect(layout, kDialogCancelButton), {656, 460, 416, 52}, "cancel");
}

TEST(PcMenuLayout, FromTheMainMenuOnlyHeightsAndVerticalPlacesShrink) {
    const PcMenuLayout pause = compute_pc_menu_layout(1920, 1080, kPcMenuFromPause, true);
    const PcMenuLayout main_menu = compute_pc_menu_layout(1920, 1080, kPcMenuFromMainMenu, true);
    EXPECT_FLOAT_EQ(main_menu.vertical_scale, 0.8f);
    expect_rect(main_menu.frame, pause.frame, "frame");
    std::vector<std::pair<MenuRect, MenuRect>> pairs = {
        {pause.title, main_menu.title}, {pause.status_line, main_menu.status_line}, {pause.dialog, main_menu.dialog}};
    for (size_t i = 0; i < 4; ++i) {
        pairs.push_back({pause.tabs[i], main_menu.tabs[i]});
        pairs.push_back({pause.list_rows[i], main_menu.list_rows[i]});
        pairs.push_back({pause.buttons[i], main_menu.buttons[i]});
    }
    for (size_t i = 0; i < 14; ++i) pairs.push_back({pause.action_rows[i], main_menu.action_rows[i]});
    const float top = pause.frame.y;
    for (const auto& [full, squeezed] : pairs) {
        expect_rect(squeezed, {full.x, top + (full.y - top) * 0.8f, full.width, full.height * 0.8f}, "rect");
    }
}

TEST(PcMenuLayout, HitTestFindsTabsButtonsAndRowsWithOpenRightAndBottomEdges) {
    // 640x480, not wide: window pixels are virtual units.
    const PcMenuLayout layout = compute_pc_menu_layout(640, 480, kPcMenuFromPause, false);
    const int32_t display = code_of(PcMenuSection::display);
    const int32_t audio = code_of(PcMenuSection::audio);
    const int32_t controls = code_of(PcMenuSection::controls);
    struct Case {
        int32_t section;
        uint64_t rows;
        float x;
        float y;
        std::optional<PcMenuHit> hit;
    };
    const Case cases[] = {
        {display, 4, 32, 60, PcMenuHit{kFocusTab, 0}},
        {display, 4, 171.9f, 91.9f, PcMenuHit{kFocusTab, 0}},
        {display, 4, 172, 60, std::nullopt},  // right edge of tab 0, before tab 1
        {display, 4, 100, 92, std::nullopt},  // bottom edge of the tabs
        {controls, 14, 600, 60, PcMenuHit{kFocusTab, 3}},
        {display, 4, 40, 124, PcMenuHit{kFocusRow, 0}},
        {display, 4, 599.9f, 341.9f, PcMenuHit{kFocusRow, 3}},
        {display, 4, 600, 300, std::nullopt},
        {display, 3, 40, 300, std::nullopt},  // row 3 of a section with three rows
        {audio, 2, 40, 240, std::nullopt},
        {audio, 2, 40, 190, PcMenuHit{kFocusRow, 1}},
        {controls, 14, 40, 124, PcMenuHit{kFocusButton, 0}},
        {controls, 14, 400, 139.9f, PcMenuHit{kFocusButton, 1}},
        {controls, 14, 40, 390, PcMenuHit{kFocusButton, 2}},
        {controls, 14, 607.9f, 405.9f, PcMenuHit{kFocusButton, 3}},
        {controls, 14, 40, 300, PcMenuHit{kFocusRow, 4}},
        {controls, 14, 328, 154, PcMenuHit{kFocusRow, 7}},
        {controls, 14, 328, 182, std::nullopt},  // between action rows 7 and 8
        {controls, 14, 600, 373, PcMenuHit{kFocusRow, 13}},
        {controls, 14, 20, 200, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hit_test_pc_menu(layout, c.section, c.rows, c.x, c.y), c.hit)
            << "section " << c.section << " at " << c.x << "," << c.y;
    }
    EXPECT_EQ(hit_action_row(layout, 32, 186), 1u);
    EXPECT_EQ(hit_action_row(layout, 312, 186), std::nullopt);
}

TEST(PcMenuLayout, AnEmptyWindowHasNothingToHit) {
    for (auto [width, height] : {std::pair{0, 0}, std::pair{-640, -480}, std::pair{640, 0}}) {
        const PcMenuLayout layout = compute_pc_menu_layout(width, height, kPcMenuFromPause, true);
        for (int32_t section : kPcMenuTabOrder) {
            for (float x : {-1.0f, 0.0f, 0.5f, 100.0f, 320.0f}) {
                for (float y : {-1.0f, 0.0f, 0.5f, 100.0f, 240.0f}) {
                    EXPECT_EQ(hit_test_pc_menu(layout, section, 14, x, y), std::nullopt);
                }
            }
        }
    }
}

}  // namespace
}  // namespace qv
