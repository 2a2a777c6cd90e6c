// The glyph command 0xD5: one glyph draw carried through the game's display list
// to the renderer, in two words like every command of the game's microcode
// (which never issues 0xD5 itself).
//
//   w0: bits 24..31 0xD5, 16..23 size, 8..15 alpha, 0..7 zero
//   w1: bits 20..31 sprite, 10..19 x, 0..9 y
//
// As one 64-bit value w0 is the low half (the word at the 8-aligned address)
// and w1 the high half.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

inline constexpr uint32_t kGlyphCommandOpcode = 0xD5;

// One glyph in the game's 320x240 screen space.
struct GlyphDraw {
    uint16_t sprite = 0;  // sprite number
    int x = 0;            // top-left corner
    int y = 0;
    int size = 0;   // edge length of the square glyph, 8..32
    int alpha = 0;  // 1..255, multiplied into each pixel's alpha

    friend bool operator==(const GlyphDraw&, const GlyphDraw&) = default;
};

// A known sprite, 8..32 units, alpha 1..255, wholly on the 320x240 screen.
bool is_valid_glyph_draw(const GlyphDraw& draw);

// One command per valid draw, in order; invalid draws are skipped.
std::vector<uint64_t> encode_glyph_commands(const std::vector<GlyphDraw>& draws);

// The draw a command carries, or none for another command or an invalid draw.
std::optional<GlyphDraw> decode_glyph_command(uint64_t command);

}  // namespace qv
