// The menu overlay's graphics, taken from the game itself: its upper-case font
// (packed glyphs in the ROM), its colour table and the shape of its menu panel
// (both in the code segment). Every read is checked against its buffer; data
// that do not decode exactly as expected are refused as a whole.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qv {

inline constexpr size_t kMenuFontGlyphs = 51;
inline constexpr uint32_t kMenuFontCell = 32;                 // pixels, square
inline constexpr uint32_t kMenuFontAtlasWidth = 256;          // 8 cells across
inline constexpr uint32_t kMenuFontAtlasHeight = 224;         // 7 cells down
inline constexpr size_t kMenuFontAtlasBytes = 256 * 224 * 4;  // RGBA8, 0x38000

// Colours the menus use from the table.
inline constexpr size_t kMenuColorHighlight = 4;
inline constexpr size_t kMenuColorNormal = 7;
inline constexpr size_t kMenuColorDim = 8;

struct PanelVertex {
    int16_t x = 0;
    int16_t y = 0;
    uint8_t alpha = 0;
};

struct PcSettingsAssets {
    // Rows top to bottom, RGBA8; glyph g in the cell at ((g mod 8) * 32, (g div 8) * 32).
    std::vector<uint8_t> atlas;
    std::array<float, kMenuFontGlyphs> glyph_advance{};  // in units of the text size
    std::array<std::array<uint8_t, 4>, 23> colors{};     // red, green, blue, alpha
    std::array<PanelVertex, 16> panel_vertices{};
    std::array<std::array<uint8_t, 3>, 14> panel_triangles{};  // vertex indices, each below 16
};

// From the verified ROM (big-endian) and the code segment as it lies in guest
// RAM from 0x802447C0, in the guest's byte order. Throws std::runtime_error
// "Invalid original PC settings assets" when they do not yield the assets.
PcSettingsAssets build_original_pc_settings_assets(std::span<const uint8_t> rom, std::span<const uint8_t> code);

}  // namespace qv
