// The menu overlay's game graphics for tests: a synthetic ROM holding the font
// table and its packed glyphs, a code-segment copy holding the colour table
// and the panel shape, and the assets they yield.
#pragma once

#include <cstdint>
#include <vector>

#include "host/menus/menu_snapshot.h"
#include "host/menus/pc_settings_assets.h"

namespace qv::test {

inline constexpr size_t kMenuCodeCopyBytes = 741744;
inline constexpr uint16_t kLiteralOn = 0x3F3F;  // four pixels of intensity 14

// Where the glyph's packed data lie, as an offset into the item store.
uint32_t menu_glyph_data_offset(size_t glyph);

// Writes glyph g's table entry (offset, size, marker) and its packed words.
void put_menu_glyph(std::vector<uint8_t>& rom, size_t glyph, const std::vector<uint16_t>& words,
                    uint16_t marker = 6);
// 256 literal words, all `word`: a glyph of 512 bytes.
std::vector<uint16_t> literal_glyph(uint16_t word = kLiteralOn);

// Every glyph solid (all pixels of intensity 14).
std::vector<uint8_t> make_menu_font_rom();

// Colours: 4 (highlight) green, 7 (normal) red, 8 (dim) blue, the others grey;
// all opaque. The panel is a 4x4 grid at x 0, 20, 80, 100 and y 0, 10, 40, 50
// (vertex 4r + c at column c, row r), alpha 0 on the outer ring and 200
// inside; its 14 triangles cover the grid's first seven cells.
std::vector<uint8_t> make_menu_code_copy();
void put_panel_vertex(std::vector<uint8_t>& code, size_t vertex, int16_t x, int16_t y, uint8_t alpha);
void put_panel_triangle(std::vector<uint8_t>& code, size_t triangle, uint8_t command, uint8_t a, uint8_t b,
                        uint8_t c);

PcSettingsAssets make_menu_assets();

// A full CONTROLS page on an Xbox pad: fourteen "MOVE LEFT" rows bound
// alternately to "LS LEFT" (a stick direction) and the key "ENTER", the four
// buttons (value "XBOX", the last "GAME OPTIONS"), prompts "A" and "B".
PcSettingsSnapshot controls_snapshot();

}  // namespace qv::test
