// Where the PC settings page lies in the window. The page is designed on a
// virtual 640x480 frame, which is scaled into the window and centred; every
// rectangle is kept in window pixels (x to the right, y downward, origin at the
// window's top-left corner). The frame fit is shared with the front-end main menu.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace qv {

struct MenuRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    friend bool operator==(const MenuRect&, const MenuRect&) = default;
};

// Where the menu was opened from: the layout of the front-end one is squeezed
// vertically.
enum PcMenuOrigin : int32_t { kPcMenuFromPause = 0, kPcMenuFromMainMenu = 1 };

inline constexpr int kPcMenuActionRows = 14;  // two columns of seven

struct PcMenuLayout {
    float vertical_scale = 1.0f;  // 0.8 when opened from the front-end main menu
    MenuRect frame;               // the 640x480 virtual frame
    MenuRect title;
    MenuRect status_line;
    MenuRect dialog;
    std::array<MenuRect, 4> tabs;
    std::array<MenuRect, 4> list_rows;  // rows of DISPLAY, GRAPHICS and AUDIO
    std::array<MenuRect, kPcMenuActionRows> action_rows;
    std::array<MenuRect, 4> buttons;  // the CONTROLS buttons
};

// The dialog's two buttons in virtual units, mapped with menu_rect when needed.
inline constexpr MenuRect kDialogConfirmButton{104.0f, 230.0f, 208.0f, 26.0f};
inline constexpr MenuRect kDialogCancelButton{328.0f, 230.0f, 208.0f, 26.0f};

// What the pointer is over: a list or action row, a CONTROLS button or a tab.
enum PcMenuFocusKind : int32_t { kFocusRow = 0, kFocusButton = 1, kFocusTab = 2 };

struct PcMenuHit {
    int32_t kind = kFocusRow;
    uint64_t index = 0;

    friend bool operator==(const PcMenuHit&, const PcMenuHit&) = default;
};

// The 640x480 frame fitted into the window. In wide mode the scale is chosen as if
// an 853.333x480 screen had to fit. A negative size counts as 0.
MenuRect fit_menu_frame(int32_t width, int32_t height, bool wide);

PcMenuLayout compute_pc_menu_layout(int32_t width, int32_t height, int32_t origin, bool wide);

// A virtual rectangle in window pixels; only y and height take the vertical scale.
MenuRect menu_rect(const PcMenuLayout& layout, const MenuRect& virtual_rect);

// Whether the point lies in the rectangle: its left and top edges are inside, its
// right and bottom edges outside, and an empty rectangle holds no point.
bool menu_rect_contains(const MenuRect& rect, float x, float y);

// The CONTROLS action row under the point.
std::optional<uint64_t> hit_action_row(const PcMenuLayout& layout, float x, float y);

// Tabs first; then on CONTROLS the buttons and the action rows, on the other
// sections the first row_count list rows.
std::optional<PcMenuHit> hit_test_pc_menu(const PcMenuLayout& layout, int32_t section, uint64_t row_count, float x,
                                          float y);

}  // namespace qv
