#include "host/menus/pc_menu_layout.h"

#include <algorithm>

#include "host/menus/pc_menu_section.h"

namespace qv {
namespace {

constexpr float kVirtualWidth = 640.0f;
constexpr float kVirtualHeight = 480.0f;
constexpr float kWideVirtualWidth = 853.3333f;
constexpr float kMainMenuVerticalScale = 0.8f;

constexpr MenuRect kTitle{32.0f, 20.0f, 576.0f, 32.0f};
constexpr MenuRect kStatusLine{32.0f, 410.0f, 576.0f, 24.0f};
constexpr MenuRect kDialog{80.0f, 136.0f, 480.0f, 208.0f};
constexpr std::array<MenuRect, 4> kButtons = {{
    {32.0f, 108.0f, 280.0f, 32.0f},
    {328.0f, 108.0f, 280.0f, 32.0f},
    {32.0f, 382.0f, 280.0f, 24.0f},
    {328.0f, 382.0f, 280.0f, 24.0f},
}};

MenuRect tab(int i) { return {32.0f + 144.0f * static_cast<float>(i), 60.0f, 140.0f, 32.0f}; }
MenuRect list_row(int i) { return {40.0f, 124.0f + 58.0f * static_cast<float>(i), 560.0f, 44.0f}; }
MenuRect action_row(int i) {
    return {32.0f + 296.0f * static_cast<float>(i / 7), 154.0f + 32.0f * static_cast<float>(i % 7), 280.0f, 28.0f};
}

template <size_t N>
std::optional<uint64_t> hit_in(const std::array<MenuRect, N>& rects, uint64_t count, float x, float y) {
    for (uint64_t i = 0; i < std::min<uint64_t>(count, N); ++i) {
        if (menu_rect_contains(rects[i], x, y)) return i;
    }
    return std::nullopt;
}

}  // namespace

MenuRect fit_menu_frame(int32_t width, int32_t height, bool wide) {
    const float w = static_cast<float>(std::max(width, 0));
    const float h = static_cast<float>(std::max(height, 0));
    const float virtual_width = wide ? kWideVirtualWidth : kVirtualWidth;
    const float s = std::min(h / kVirtualHeight, w / virtual_width);
    return {(w - kVirtualWidth * s) / 2.0f, (h - kVirtualHeight * s) / 2.0f, kVirtualWidth * s, kVirtualHeight * s};
}

MenuRect menu_rect(const PcMenuLayout& layout, const MenuRect& virtual_rect) {
    const float s = layout.frame.width / kVirtualWidth;
    const float v = layout.vertical_scale;
    return {layout.frame.x + virtual_rect.x * s, layout.frame.y + virtual_rect.y * s * v, virtual_rect.width * s,
            virtual_rect.height * s * v};
}

PcMenuLayout compute_pc_menu_layout(int32_t width, int32_t height, int32_t origin, bool wide) {
    PcMenuLayout layout;
    layout.frame = fit_menu_frame(width, height, wide);
    layout.vertical_scale = origin == kPcMenuFromMainMenu ? kMainMenuVerticalScale : 1.0f;
    layout.title = menu_rect(layout, kTitle);
    layout.status_line = menu_rect(layout, kStatusLine);
    layout.dialog = menu_rect(layout, kDialog);
    for (int i = 0; i < 4; ++i) {
        layout.tabs[static_cast<size_t>(i)] = menu_rect(layout, tab(i));
        layout.list_rows[static_cast<size_t>(i)] = menu_rect(layout, list_row(i));
        layout.buttons[static_cast<size_t>(i)] = menu_rect(layout, kButtons[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < kPcMenuActionRows; ++i) {
        layout.action_rows[static_cast<size_t>(i)] = menu_rect(layout, action_row(i));
    }
    return layout;
}

bool menu_rect_contains(const MenuRect& rect, float x, float y) {
    return rect.width > 0.0f && rect.height > 0.0f && rect.x <= x && x < rect.x + rect.width && rect.y <= y &&
           y < rect.y + rect.height;
}

std::optional<uint64_t> hit_action_row(const PcMenuLayout& layout, float x, float y) {
    return hit_in(layout.action_rows, kPcMenuActionRows, x, y);
}

std::optional<PcMenuHit> hit_test_pc_menu(const PcMenuLayout& layout, int32_t section, uint64_t row_count, float x,
                                          float y) {
    if (std::optional<uint64_t> i = hit_in(layout.tabs, layout.tabs.size(), x, y)) return PcMenuHit{kFocusTab, *i};
    if (section == code_of(PcMenuSection::controls)) {
        if (std::optional<uint64_t> i = hit_in(layout.buttons, layout.buttons.size(), x, y)) {
            return PcMenuHit{kFocusButton, *i};
        }
        if (std::optional<uint64_t> i = hit_action_row(layout, x, y)) return PcMenuHit{kFocusRow, *i};
        return std::nullopt;
    }
    if (std::optional<uint64_t> i = hit_in(layout.list_rows, row_count, x, y)) return PcMenuHit{kFocusRow, *i};
    return std::nullopt;
}

}  // namespace qv
