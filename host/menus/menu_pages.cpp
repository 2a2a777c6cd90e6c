#include "host/menus/menu_pages.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "host/input/binding_glyph.h"
#include "host/menus/menu_batch.h"
#include "host/menus/pc_menu_section.h"

namespace qv {
namespace {

constexpr float kVirtualWidth = 640.0f;
constexpr float kMarkerWidth = 12.0f;
constexpr std::string_view kMarker = "-";

// The menus' three colours.
struct MenuPalette {
    MenuColor normal, highlight, dim;
};

MenuPalette palette_of(const PcSettingsAssets& assets) {
    return {menu_color(assets, kMenuColorNormal), menu_color(assets, kMenuColorHighlight),
            menu_color(assets, kMenuColorDim)};
}

// The prompt text's width with the glyph it gets, as a binding prompt draws it.
float prompt_width(const MenuCanvas& canvas, const BindingLabel& label, int32_t family, float size) {
    float width = measure_menu_text(canvas.assets, label.text, size);
    if (find_binding_glyph(label, family)) width += kPromptGlyphAdvance * canvas.scale;
    return width;
}

// The PC SETTINGS page, one builder per part of it, in drawing order.
class PcSettingsPage {
public:
    PcSettingsPage(const PcSettingsSnapshot& snapshot, const PcSettingsAssets& assets, int32_t width, int32_t height,
                   MenuBatch& batch)
        : snap_(snapshot),
          layout_(compute_pc_menu_layout(width, height, snapshot.origin, snapshot.wide)),
          canvas_{batch, assets, layout_.frame.width / kVirtualWidth},
          colors_(palette_of(assets)),
          controls_(snapshot.section == code_of(PcMenuSection::controls)) {}

    void build() {
        draw_frame();
        draw_tabs();
        if (snap_.modal == 0) {
            draw_rows();
            draw_buttons();
        }
        draw_status();
        if (snap_.modal != 1) {
            draw_prompt_box(snap_.prompts[0], "SELECT", {360.0f, 444.0f, 248.0f, 24.0f});
            draw_prompt_box(snap_.prompts[1], "BACK", {32.0f, 444.0f, 248.0f, 24.0f});
        }
        if (snap_.modal != 0) draw_dialog();
    }

private:
    float s() const { return canvas_.scale; }
    MenuRect at(const MenuRect& virtual_rect) const { return menu_rect(layout_, virtual_rect); }
    bool focused(int32_t kind, uint64_t index) const { return snap_.focus_target == kind && snap_.focus == index; }

    void text(std::string_view value, const MenuRect& rect, float size, const MenuColor& color, MenuAlign align) {
        draw_menu_text(canvas_, value, rect, size, color, align);
    }
    void marker(float x, float y, float height) {
        text(kMarker, {x, y, kMarkerWidth * s(), height}, 18.0f, colors_.highlight, kAlignLeft);
    }

    void draw_frame() {
        if (snap_.origin == kPcMenuFromMainMenu) {
            draw_menu_panel(canvas_, at({16.0f, 6.0f, 608.0f, 472.0f}), true);
        } else {
            draw_menu_panel(canvas_, at({16.0f, 100.0f, 608.0f, 308.0f}), false);
        }
        text("PC SETTINGS", layout_.title, 32.0f, colors_.normal, kAlignCentre);
    }

    void draw_tabs() {
        for (size_t i = 0; i < kPcMenuTabOrder.size(); ++i) {
            const MenuRect& tab = layout_.tabs[i];
            const bool tab_focused = focused(kFocusTab, i);
            const bool lit = kPcMenuTabOrder[i] == snap_.section || tab_focused;
            text(pc_menu_section_title(kPcMenuTabOrder[i]), tab, 20.0f, lit ? colors_.highlight : colors_.normal,
                 kAlignCentre);
            if (tab_focused) marker(tab.x, tab.y, tab.height);
        }
    }

    void draw_rows() {
        const size_t limit = controls_ ? layout_.action_rows.size() : layout_.list_rows.size();
        for (size_t k = 0; k < snap_.rows.size() && k < limit; ++k) {
            const PcMenuRow& row = snap_.rows[k];
            const MenuRect& u = controls_ ? layout_.action_rows[k] : layout_.list_rows[k];
            const bool row_focused = focused(kFocusRow, k);
            if (row_focused) marker(u.x - kMarkerWidth * s(), u.y, u.height);
            const MenuColor& color = row_focused ? colors_.highlight : colors_.normal;
            text(row.label, {u.x, u.y, (controls_ ? 158.0f : 340.0f) * s(), u.height}, controls_ ? 18.0f : 22.0f,
                 color, kAlignLeft);
            const float value_x = (controls_ ? 166.0f : 350.0f) * s();
            const MenuRect value_area{u.x + value_x, u.y, u.width - value_x, u.height};
            if (row.binding) {
                draw_binding_prompt(canvas_, *row.binding, snap_.family, value_area, color);
            } else {
                text(row.value, value_area, 22.0f, color, kAlignRight);
            }
            if (row.restart) {
                text("RESTART REQUIRED", {u.x, u.y + 25.0f * s(), u.width, 14.0f * s()}, 12.0f, colors_.dim,
                     kAlignLeft);
            }
        }
    }

    void draw_buttons() {
        if (!controls_) return;
        for (size_t k = 0; k < snap_.buttons.size() && k < layout_.buttons.size(); ++k) {
            const PcMenuRow& button = snap_.buttons[k];
            const MenuRect& b = layout_.buttons[k];
            const bool button_focused = focused(kFocusButton, k);
            if (button_focused) marker(b.x - kMarkerWidth * s(), b.y, b.height);
            std::string label = button.label;
            if (k == kButtonDevice) label = "DEVICE: " + button.value;
            if (k == kButtonFamily) label = "FAMILY: " + button.value;
            const bool left = k == kButtonDevice || k == kButtonRestoreDefaults;
            text(label, b, 18.0f, button_focused ? colors_.highlight : colors_.normal,
                 left ? kAlignLeft : kAlignRight);
        }
    }

    void draw_status() {
        std::string_view status = snap_.status;
        if (status.empty()) {
            if (controls_) {
                status = "SELECT AN ACTION TO REMAP";
            } else if (snap_.section == code_of(PcMenuSection::audio)) {
                status = "CHANGES APPLY IMMEDIATELY";
            } else {
                status = "RESTART MARKED CHANGES APPLY NEXT LAUNCH";
            }
        }
        text(status, layout_.status_line, 16.0f, status == "SAVE FAILED" ? colors_.highlight : colors_.dim,
             kAlignCentre);
    }

    // A prompt and its word: the label in an area of label_width at the box's
    // left (a glyph moves it right), the word from word_x on.
    void draw_prompt_pair(const BindingLabel& prompt, std::string_view word, const MenuRect& box, float label_width,
                          float word_x) {
        draw_binding_prompt(canvas_, prompt, snap_.family, {box.x, box.y, label_width * s(), box.height},
                            colors_.normal);
        text(word, {box.x + word_x * s(), box.y, box.width - word_x * s(), box.height}, 16.0f, colors_.normal,
             kAlignLeft);
    }

    void draw_prompt_box(const BindingLabel& prompt, std::string_view word, const MenuRect& virtual_box) {
        draw_prompt_pair(prompt, word, at(virtual_box), 135.0f, 143.0f);
    }

    void draw_dialog() {
        draw_menu_panel(canvas_, layout_.dialog, false);
        const bool capture = snap_.modal == 1;
        text(capture ? "PRESS AN INPUT" : "RESTORE DEFAULTS?", at({96.0f, 172.0f, 448.0f, 32.0f}), 24.0f,
             colors_.highlight, kAlignCentre);
        if (capture) {
            text("ESC: CANCEL", at({96.0f, 254.0f, 448.0f, 24.0f}), 18.0f, colors_.normal, kAlignCentre);
            // A capture always starts from an action row; no other focus names one.
            if (snap_.focus_target == kFocusRow && snap_.focus < snap_.rows.size()) {
                text(snap_.rows[snap_.focus].label, at({96.0f, 216.0f, 448.0f, 24.0f}), 20.0f, colors_.normal,
                     kAlignCentre);
            }
            return;
        }
        draw_prompt_pair(snap_.prompts[0], "CONFIRM", at(kDialogConfirmButton), 110.0f, 118.0f);
        draw_prompt_pair(snap_.prompts[1], "CANCEL", at(kDialogCancelButton), 110.0f, 118.0f);
        text("ESC: CANCEL", at({96.0f, 292.0f, 448.0f, 24.0f}), 16.0f, colors_.dim, kAlignCentre);
    }

    const PcSettingsSnapshot& snap_;
    const PcMenuLayout layout_;
    MenuCanvas canvas_;
    const MenuPalette colors_;
    const bool controls_;
};

}  // namespace

MenuBatch build_main_menu_page(const MainMenuSnapshot& snapshot, const PcSettingsAssets& assets, int32_t width,
                               int32_t height) {
    MenuBatch batch;
    if (width < 1 || height < 1) return batch;
    const MenuRect frame = fit_menu_frame(width, height, snapshot.wide);
    const float s = frame.width / kVirtualWidth;
    MenuCanvas canvas{batch, assets, s};
    const MenuPalette colors = palette_of(assets);
    auto at = [&](float x, float y, float w, float h) { return MenuRect{frame.x + x * s, frame.y + y * s, w * s, h * s}; };

    draw_menu_panel(canvas, at(96.0f, 186.0f, 448.0f, 167.0f), false);
    draw_menu_text(canvas, "OSTRIVEL", at(32.0f, 146.0f, 576.0f, 40.0f), 40.0f, colors.normal, kAlignCentre);
    constexpr std::array<float, 3> kItemTops = {195.0f, 251.0f, 307.0f};
    for (size_t i = 0; i < kItemTops.size(); ++i) {
        draw_menu_text(canvas, snapshot.items[i], at(96.0f, kItemTops[i], 448.0f, 38.0f), 32.0f,
                       i == snapshot.cursor ? colors.highlight : colors.normal, kAlignCentre);
    }

    // The prompt line, centred across the whole target.
    const float prompt = prompt_width(canvas, snapshot.confirm_prompt, snapshot.family, 16.0f * s);
    const float word = measure_menu_text(assets, "SELECT", 16.0f * s);
    const float x0 = (static_cast<float>(width) - prompt - word - 12.0f * s) / 2.0f;
    const float y = frame.y + 357.0f * s;
    draw_binding_prompt(canvas, snapshot.confirm_prompt, snapshot.family, {x0, y, prompt, 24.0f * s}, colors.normal);
    draw_menu_text(canvas, "SELECT", {x0 + prompt + 12.0f * s, y, word, 24.0f * s}, 16.0f, colors.normal, kAlignLeft);
    return batch;
}

MenuBatch build_pc_settings_page(const PcSettingsSnapshot& snapshot, const PcSettingsAssets& assets, int32_t width,
                                 int32_t height) {
    MenuBatch batch;
    if (width < 1 || height < 1) return batch;
    PcSettingsPage(snapshot, assets, width, height, batch).build();
    return batch;
}

}  // namespace qv
