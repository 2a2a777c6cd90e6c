#include "tests/support/menu_assets.h"

#include "tests/support/big_endian_bytes.h"

namespace qv::test {
namespace {

constexpr size_t kFontTable = 0xC740;
constexpr size_t kItemStore = 0x4CE0;
constexpr size_t kRomBytes = 0x20000;
constexpr size_t kColorTable = 0xAFFF0;
constexpr size_t kPanelVertices = 0xB4FF0;
constexpr size_t kPanelTriangles = 0xB50F8;

}  // namespace

uint32_t menu_glyph_data_offset(size_t glyph) { return static_cast<uint32_t>(0x8000 + glyph * 0x400); }

void put_menu_glyph(std::vector<uint8_t>& rom, size_t glyph, const std::vector<uint16_t>& words, uint16_t marker) {
    const uint32_t offset = menu_glyph_data_offset(glyph);
    const size_t entry = kFontTable + 8 * glyph;
    put_u16(rom, entry, static_cast<uint16_t>(offset >> 16));
    put_u16(rom, entry + 2, static_cast<uint16_t>(offset));
    put_u16(rom, entry + 4, static_cast<uint16_t>(words.size() * 2));
    put_u16(rom, entry + 6, marker);
    for (size_t i = 0; i < words.size(); ++i) put_u16(rom, kItemStore + offset + 2 * i, words[i]);
}

std::vector<uint16_t> literal_glyph(uint16_t word) { return std::vector<uint16_t>(256, word); }

std::vector<uint8_t> make_menu_font_rom() {
    std::vector<uint8_t> rom(kRomBytes, 0);
    for (size_t g = 0; g < kMenuFontGlyphs; ++g) put_menu_glyph(rom, g, literal_glyph());
    return rom;
}

void put_panel_vertex(std::vector<uint8_t>& code, size_t vertex, int16_t x, int16_t y, uint8_t alpha) {
    const size_t at = kPanelVertices + 16 * vertex;
    put_u16(code, at, static_cast<uint16_t>(x));
    put_u16(code, at + 2, static_cast<uint16_t>(y));
    code.at(at + 15) = alpha;
}

void put_panel_triangle(std::vector<uint8_t>& code, size_t triangle, uint8_t command, uint8_t a, uint8_t b,
                        uint8_t c) {
    const size_t at = kPanelTriangles + 8 * triangle;
    code.at(at) = command;
    code.at(at + 5) = a;
    code.at(at + 6) = b;
    code.at(at + 7) = c;
}

std::vector<uint8_t> make_menu_code_copy() {
    std::vector<uint8_t> code(kMenuCodeCopyBytes, 0);
    for (size_t n = 0; n < 23; ++n) {
        uint8_t color[4] = {128, 128, 128, 255};
        if (n == kMenuColorHighlight) color[0] = 0, color[1] = 255, color[2] = 0;
        if (n == kMenuColorNormal) color[0] = 255, color[1] = 0, color[2] = 0;
        if (n == kMenuColorDim) color[0] = 0, color[1] = 0, color[2] = 255;
        for (size_t c = 0; c < 4; ++c) code.at(kColorTable + 8 * n + c) = color[c];
    }
    const int16_t xs[4] = {0, 20, 80, 100};
    const int16_t ys[4] = {0, 10, 40, 50};
    for (size_t r = 0; r < 4; ++r) {
        for (size_t c = 0; c < 4; ++c) {
            const bool inner = (r == 1 || r == 2) && (c == 1 || c == 2);
            put_panel_vertex(code, 4 * r + c, xs[c], ys[r], inner ? 200 : 0);
        }
    }
    for (size_t cell = 0; cell < 7; ++cell) {
        const auto top_left = static_cast<uint8_t>(4 * (cell / 3) + cell % 3);
        const auto index = [](uint8_t vertex) { return static_cast<uint8_t>(vertex * 10); };
        put_panel_triangle(code, 2 * cell, 0xBF, index(top_left), index(top_left + 1), index(top_left + 5));
        put_panel_triangle(code, 2 * cell + 1, 0xBF, index(top_left), index(top_left + 5), index(top_left + 4));
    }
    return code;
}

PcSettingsAssets make_menu_assets() {
    return build_original_pc_settings_assets(make_menu_font_rom(), make_menu_code_copy());
}

PcSettingsSnapshot controls_snapshot() {
    PcSettingsSnapshot snapshot;
    snapshot.section = 5;
    snapshot.title = "CONTROLS";
    for (int i = 0; i < 14; ++i) {
        PcMenuRow row;
        row.label = "MOVE LEFT";
        row.action = i;
        row.binding = i % 2 == 0 ? BindingLabel{"LS LEFT", kGlyphStickDirection, true}
                                 : BindingLabel{"ENTER", kGlyphKey, false};
        snapshot.rows.push_back(row);
    }
    for (const char* label : {"DEVICE", "CONTROLLER FAMILY", "RESTORE DEFAULTS", "GAME OPTIONS"}) {
        PcMenuRow button;
        button.label = label;
        button.value = "XBOX";
        snapshot.buttons.push_back(button);
    }
    snapshot.prompts = {BindingLabel{"A", kGlyphFaceSouth, true}, BindingLabel{"B", kGlyphFaceSouth + 1, true}};
    snapshot.family = kFamilyXbox;
    return snapshot;
}

}  // namespace qv::test
