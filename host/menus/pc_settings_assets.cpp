#include "host/menus/pc_settings_assets.h"

#include <stdexcept>

namespace qv {
namespace {

// The font table: one 8-byte entry per glyph (offset into the item store, size,
// packing marker), the glyph data in the item store.
constexpr uint64_t kFontTable = 0xC740;
constexpr uint64_t kItemStore = 0x4CE0;
constexpr uint16_t kFontMarker = 6;
constexpr size_t kGlyphBytes = 512;  // 32x32 pixels of 4 bits

// In the code segment (offsets from guest 0x802447C0).
constexpr uint64_t kColorTable = 0xAFFF0;      // 8-byte records, the colour first
constexpr uint64_t kPanelVertices = 0xB4FF0;   // 16-byte vertex records
constexpr uint64_t kPanelTriangles = 0xB50F8;  // 8-byte triangle commands
constexpr uint8_t kTriangleCommand = 0xBF;
constexpr uint8_t kVertexIndexScale = 10;  // the triangle command stores indices times 10

[[noreturn]] void invalid() { throw std::runtime_error("Invalid original PC settings assets"); }

// The bytes [offset, offset + size) of the buffer, or the refusal.
std::span<const uint8_t> bytes_at(std::span<const uint8_t> buffer, uint64_t offset, uint64_t size) {
    if (offset > buffer.size() || size > buffer.size() - offset) invalid();
    return buffer.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
}

uint16_t be16(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

uint32_t be32(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(be16(bytes, at)) << 16 | be16(bytes, at + 2);
}

// Two 3-bit intensities widened to the even 4-bit values 0..14.
uint8_t widen_literal(uint8_t packed) {
    return static_cast<uint8_t>(((packed >> 3) & 7) << 5 | (packed & 7) << 1);
}

// The glyph's 512 bytes: big-endian words, each either two literal bytes or a
// back reference (bit 15) to bytes already produced.
std::array<uint8_t, kGlyphBytes> decode_glyph(std::span<const uint8_t> packed) {
    std::array<uint8_t, kGlyphBytes> out{};
    size_t produced = 0;
    for (size_t at = 0; at < packed.size(); at += 2) {
        const uint16_t word = be16(packed, at);
        if ((word & 0x8000) != 0) {
            const size_t distance = (word >> 5) & 0x3FF;
            const size_t count = static_cast<size_t>(word & 0x1F) * 2;
            if (distance == 0 || distance % 2 != 0 || distance > produced) invalid();
            if (count > kGlyphBytes - produced) invalid();
            // One byte at a time: the copy may overlap what it writes.
            for (size_t i = 0; i < count; ++i, ++produced) out[produced] = out[produced - distance];
        } else {
            if (kGlyphBytes - produced < 2) invalid();
            out[produced++] = widen_literal(static_cast<uint8_t>(word >> 8));
            out[produced++] = widen_literal(static_cast<uint8_t>(word & 0xFF));
        }
    }
    if (produced != kGlyphBytes) invalid();
    return out;
}

// Glyph g into its atlas cell: 4-bit pixels, 32 to a line, high nibble first;
// the glyph's first line lands at the bottom of the cell.
void place_glyph(std::vector<uint8_t>& atlas, size_t glyph, const std::array<uint8_t, kGlyphBytes>& pixels) {
    const size_t cell_x = (glyph % 8) * kMenuFontCell;
    const size_t cell_y = (glyph / 8) * kMenuFontCell;
    for (size_t k = 0; k < kGlyphBytes * 2; ++k) {
        const uint8_t byte = pixels[k / 2];
        const uint8_t nibble = k % 2 == 0 ? byte >> 4 : byte & 0xF;
        const size_t x = cell_x + k % kMenuFontCell;
        const size_t y = cell_y + kMenuFontCell - 1 - k / kMenuFontCell;
        uint8_t* texel = &atlas[(y * kMenuFontAtlasWidth + x) * 4];
        texel[0] = texel[1] = texel[2] = 255;
        texel[3] = static_cast<uint8_t>(nibble * 17);
    }
}

void read_font(std::span<const uint8_t> rom, PcSettingsAssets& assets) {
    assets.atlas.assign(kMenuFontAtlasBytes, 0);
    for (size_t g = 0; g < kMenuFontGlyphs; ++g) {
        const std::span<const uint8_t> entry = bytes_at(rom, kFontTable + 8 * g, 8);
        const uint32_t offset = be32(entry, 0);
        const uint16_t size = be16(entry, 4);
        if (be16(entry, 6) != kFontMarker || size == 0 || size % 2 != 0) invalid();
        place_glyph(assets.atlas, g, decode_glyph(bytes_at(rom, kItemStore + offset, size)));
    }
    assets.glyph_advance.fill(0.6f);
}

void read_code_tables(std::span<const uint8_t> code, PcSettingsAssets& assets) {
    for (size_t n = 0; n < assets.colors.size(); ++n) {
        const std::span<const uint8_t> color = bytes_at(code, kColorTable + 8 * n, 4);
        for (size_t c = 0; c < 4; ++c) assets.colors[n][c] = color[c];
    }
    for (size_t v = 0; v < assets.panel_vertices.size(); ++v) {
        const std::span<const uint8_t> record = bytes_at(code, kPanelVertices + 16 * v, 16);
        assets.panel_vertices[v] = {static_cast<int16_t>(be16(record, 0)), static_cast<int16_t>(be16(record, 2)),
                                    record[15]};
    }
    for (size_t t = 0; t < assets.panel_triangles.size(); ++t) {
        const std::span<const uint8_t> command = bytes_at(code, kPanelTriangles + 8 * t, 8);
        if (command[0] != kTriangleCommand) invalid();
        for (size_t i = 0; i < 3; ++i) {
            const uint8_t stored = command[5 + i];
            if (stored % kVertexIndexScale != 0 || stored / kVertexIndexScale >= 16) invalid();
            assets.panel_triangles[t][i] = static_cast<uint8_t>(stored / kVertexIndexScale);
        }
    }
}

}  // namespace

PcSettingsAssets build_original_pc_settings_assets(std::span<const uint8_t> rom, std::span<const uint8_t> code) {
    PcSettingsAssets assets;
    read_font(rom, assets);
    read_code_tables(code, assets);
    return assets;
}

}  // namespace qv
