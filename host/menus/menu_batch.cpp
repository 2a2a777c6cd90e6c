#include "host/menus/menu_batch.h"

#include <algorithm>
#include <array>
#include <optional>

#include "host/input/binding_glyph.h"

namespace qv {
namespace {

// The glyph order of the game's font: digits, A to D, 0x7F, E to Z, then the
// punctuation from glyph 38 on.
constexpr std::string_view kGlyphLettersAndDigits = "0123456789ABCD\x7F" "EFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kGlyphPunctuation = "'):,$!.-(%?#/";
constexpr uint32_t kGlyphPunctuationFirst = 38;
constexpr uint32_t kGlyphQuestionMark = 48;

constexpr float kSpaceAdvance = 0.6f;  // in units of the text size
constexpr float kTextPadding = 0.4f;   // added once to a text that is not empty
constexpr float kShadowOffset = 2.0f;  // virtual units, left and down
constexpr float kGlyphBox = 22.0f;     // a prompt's button glyph, virtual units
constexpr float kPromptTextSize = 16.0f;
constexpr float kPanelBand = 12.0f;  // an opaque panel's edge band, virtual units

// An opaque panel axis: the outer fifths of the shape keep a fixed band of the
// extent, the middle stretches.
float banded(float t, float extent, float band) {
    const float b = std::min(extent / 2.0f, band);
    if (t <= 0.2f) return t / 0.2f * b;
    if (t >= 0.8f) return extent - (1.0f - t) / 0.2f * b;
    return (extent - 2.0f * b) * (t - 0.2f) / 0.6f + b;
}

struct StickDirection {
    std::string_view name;
    float dx, dy;
};
constexpr std::array<StickDirection, 4> kStickDirections = {{
    {"LEFT", -1.0f, 0.0f},
    {"RIGHT", 1.0f, 0.0f},
    {"UP", 0.0f, -1.0f},
    {"DOWN", 0.0f, 1.0f},
}};

// The arrow's three triangles, pointing along +x around the glyph's centre.
constexpr std::array<std::array<float, 2>, 9> kArrowPoints = {{
    {3.5f, 0.0f},
    {-0.5f, -2.5f},
    {-0.5f, 2.5f},
    {-3.5f, -0.75f},
    {-0.5f, -0.75f},
    {-0.5f, 0.75f},
    {-3.5f, -0.75f},
    {-0.5f, 0.75f},
    {-3.5f, 0.75f},
}};

std::optional<StickDirection> stick_direction(const BindingLabel& label) {
    if (!label.is_controller || label.glyph_class != kGlyphStickDirection) return std::nullopt;
    const std::string_view text = label.text;
    if (!text.starts_with("LS ") && !text.starts_with("RS ")) return std::nullopt;
    for (const StickDirection& direction : kStickDirections) {
        if (text.substr(3) == direction.name) return direction;
    }
    return std::nullopt;
}

}  // namespace

MenuColor menu_color(const PcSettingsAssets& assets, size_t index) {
    const std::array<uint8_t, 4>& c = assets.colors.at(index);
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

void push_menu_quad(MenuBatch& batch, const MenuRect& rect, MenuTexCoord origin, MenuTexCoord size,
                    const MenuColor& color) {
    const float x1 = rect.x + rect.width;
    const float y1 = rect.y + rect.height;
    const float u1 = origin.u + size.u;
    const float v1 = origin.v + size.v;
    batch.vertices.insert(batch.vertices.end(), {
                                                    {rect.x, rect.y, origin.u, origin.v, color},
                                                    {x1, rect.y, u1, origin.v, color},
                                                    {x1, y1, u1, v1, color},
                                                    {rect.x, rect.y, origin.u, origin.v, color},
                                                    {x1, y1, u1, v1, color},
                                                    {rect.x, y1, origin.u, v1, color},
                                                });
}

void draw_menu_panel(MenuCanvas& canvas, const MenuRect& rect, bool opaque) {
    const auto& vertices = canvas.assets.panel_vertices;
    int32_t min_x = vertices[0].x, max_x = vertices[0].x, min_y = vertices[0].y, max_y = vertices[0].y;
    for (const PanelVertex& vertex : vertices) {
        min_x = std::min<int32_t>(min_x, vertex.x);
        max_x = std::max<int32_t>(max_x, vertex.x);
        min_y = std::min<int32_t>(min_y, vertex.y);
        max_y = std::max<int32_t>(max_y, vertex.y);
    }
    const float range_x = max_x - min_x < 2 ? 1.0f : static_cast<float>(max_x - min_x);
    const float range_y = max_y - min_y < 2 ? 1.0f : static_cast<float>(max_y - min_y);
    const float band = kPanelBand * canvas.scale;
    for (const auto& triangle : canvas.assets.panel_triangles) {
        for (const uint8_t index : triangle) {
            const PanelVertex& vertex = vertices.at(index);
            const float tx = static_cast<float>(vertex.x - min_x) / range_x;
            const float ty = static_cast<float>(vertex.y - min_y) / range_y;
            MenuVertex out;
            out.u = kMenuWhiteTexel.u;
            out.v = kMenuWhiteTexel.v;
            if (opaque) {
                out.x = rect.x + banded(tx, rect.width, band);
                out.y = rect.y + banded(ty, rect.height, band);
                out.color = {0.0f, 0.0f, 0.0f, vertex.alpha != 0 ? 1.0f : 0.0f};
            } else {
                out.x = rect.x + tx * rect.width;
                out.y = rect.y + ty * rect.height;
                out.color = {0.0f, 0.0f, 0.0f, vertex.alpha / 255.0f};
            }
            canvas.batch.vertices.push_back(out);
        }
    }
}

uint32_t menu_glyph_index(char c) {
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (const size_t at = kGlyphLettersAndDigits.find(upper); at != std::string_view::npos) {
        return static_cast<uint32_t>(at);
    }
    if (const size_t at = kGlyphPunctuation.find(c); at != std::string_view::npos) {
        return kGlyphPunctuationFirst + static_cast<uint32_t>(at);
    }
    return kGlyphQuestionMark;
}

float measure_menu_text(const PcSettingsAssets& assets, std::string_view text, float size) {
    float width = text.empty() ? 0.0f : kTextPadding;
    for (const char c : text) width += c == ' ' ? kSpaceAdvance : assets.glyph_advance[menu_glyph_index(c)];
    return width * size;
}

void draw_menu_text(MenuCanvas& canvas, std::string_view text, const MenuRect& rect, float size,
                    const MenuColor& color, MenuAlign align) {
    if (text.empty() || rect.width <= 0.0f) return;
    const float s = canvas.scale;
    const float em =
        std::min(rect.width / std::max(measure_menu_text(canvas.assets, text, 1.0f), 0.01f), size * s);
    float start = rect.x;
    if (align == kAlignCentre) start += (rect.width - measure_menu_text(canvas.assets, text, em)) / 2.0f;
    if (align == kAlignRight) start += rect.width - measure_menu_text(canvas.assets, text, em);

    const MenuColor shadow{0.0f, 0.0f, 0.0f, color.a / 2.0f};
    struct Pass {
        MenuColor color;
        float dx, dy;
    };
    const Pass passes[] = {{shadow, -kShadowOffset * s, kShadowOffset * s}, {color, 0.0f, 0.0f}};
    for (const Pass& pass : passes) {
        float pen = start;
        for (const char c : text) {
            if (c == ' ') {
                pen += kSpaceAdvance * em;
                continue;
            }
            const uint32_t glyph = menu_glyph_index(c);
            push_menu_quad(canvas.batch, {pen + pass.dx, rect.y + pass.dy, em, em}, menu_font_cell(glyph),
                           kMenuCellSize, pass.color);
            pen += canvas.assets.glyph_advance[glyph] * em;
        }
    }
}

void draw_stick_arrow(MenuCanvas& canvas, const BindingLabel& label, const MenuRect& box) {
    const std::optional<StickDirection> direction = stick_direction(label);
    if (!direction) return;
    const float s = canvas.scale;
    const float centre = kGlyphBox / 2.0f;
    for (const auto& [a, b] : kArrowPoints) {
        MenuVertex vertex;
        vertex.x = box.x + (direction->dx * a - direction->dy * b + centre) * s;
        vertex.y = box.y + (direction->dy * a + direction->dx * b + centre) * s;
        vertex.u = kMenuWhiteTexel.u;
        vertex.v = kMenuWhiteTexel.v;
        vertex.color = kMenuWhite;
        canvas.batch.vertices.push_back(vertex);
    }
}

void draw_binding_prompt(MenuCanvas& canvas, const BindingLabel& label, int32_t family, const MenuRect& rect,
                         const MenuColor& color) {
    const float s = canvas.scale;
    MenuRect text_area = rect;
    if (const std::optional<uint16_t> sprite = find_binding_glyph(label, family)) {
        const MenuRect box{rect.x, rect.y, kGlyphBox * s, kGlyphBox * s};
        push_menu_quad(canvas.batch, box, menu_sprite_cell(*sprite), kMenuCellSize, kMenuWhite);
        draw_stick_arrow(canvas, label, box);
        text_area.x += kPromptGlyphAdvance * s;
        text_area.width -= kPromptGlyphAdvance * s;
    }
    draw_menu_text(canvas, label.text, text_area, kPromptTextSize, color, kAlignRight);
}

}  // namespace qv
