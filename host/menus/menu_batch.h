// The triangles of one menu frame and the primitives the pages are built from:
// coloured quads, the game's panel shape, text in the game's upper-case font
// with a drop shadow, and binding prompts with their button glyphs and stick
// arrows. Positions are target pixels (origin top-left, y downward); text
// sizes are virtual units, made pixels by the frame scale.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/input/input_labels.h"
#include "host/menus/menu_texture.h"
#include "host/menus/pc_menu_layout.h"
#include "host/menus/pc_settings_assets.h"

namespace qv {

struct MenuColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

    friend bool operator==(const MenuColor&, const MenuColor&) = default;
};

// 32 bytes, as the overlay's vertex buffer holds it.
struct MenuVertex {
    float x = 0.0f, y = 0.0f;
    float u = 0.0f, v = 0.0f;
    MenuColor color;
};
static_assert(sizeof(MenuVertex) == 32);

// Three vertices per triangle, drawn in order (later ones on top).
struct MenuBatch {
    std::vector<MenuVertex> vertices;
};

// A batch being built, with the assets its colours and glyphs come from and
// the frame scale s (frame width / 640).
struct MenuCanvas {
    MenuBatch& batch;
    const PcSettingsAssets& assets;
    float scale = 1.0f;
};

enum MenuAlign : int { kAlignLeft = 0, kAlignCentre = 1, kAlignRight = 2 };

inline constexpr MenuColor kMenuWhite{1.0f, 1.0f, 1.0f, 1.0f};

// How far a prompt's text starts after its button glyph, virtual units.
inline constexpr float kPromptGlyphAdvance = 25.0f;

// Colour n of the assets' table, each byte / 255.
MenuColor menu_color(const PcSettingsAssets& assets, size_t index);

// Two triangles over the rectangle, the texture rectangle from origin to
// origin + size, all in one colour.
void push_menu_quad(MenuBatch& batch, const MenuRect& rect, MenuTexCoord origin, MenuTexCoord size,
                    const MenuColor& color);

// The game's panel shape stretched into the rectangle, in black with the
// shape's own alpha; opaque keeps its edges at their size and fills it solid.
void draw_menu_panel(MenuCanvas& canvas, const MenuRect& rect, bool opaque);

// The font glyph of a character: digits, letters (either case) and
// "'):,$!.-(%?#/"; anything else is drawn as "?".
uint32_t menu_glyph_index(char c);

// Width in pixels of the text at a size in pixels; 0 for an empty text.
float measure_menu_text(const PcSettingsAssets& assets, std::string_view text, float size);

// The text with its shadow in the rectangle at its top, shrunk to fit its
// width and never grown above size (virtual units).
void draw_menu_text(MenuCanvas& canvas, std::string_view text, const MenuRect& rect, float size,
                    const MenuColor& color, MenuAlign align);

// A white arrow the stick's way in the 22x22 glyph box, for a controller label
// "LS " or "RS " and a direction; nothing for any other label.
void draw_stick_arrow(MenuCanvas& canvas, const BindingLabel& label, const MenuRect& box);

// The label's glyph (when the family has one) at the rectangle's left, then
// its text right-aligned in what is left of the rectangle.
void draw_binding_prompt(MenuCanvas& canvas, const BindingLabel& label, int32_t family, const MenuRect& rect,
                         const MenuColor& color);

}  // namespace qv
