#include "host/input/glyph_command.h"

#include "host/input/glyph_sprite_images.h"

namespace qv {
namespace {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;

}  // namespace

bool is_valid_glyph_draw(const GlyphDraw& draw) {
    if (draw.sprite >= kGlyphSpriteCount) return false;
    if (draw.size < 8 || draw.size > 32) return false;
    if (draw.alpha < 1 || draw.alpha > 255) return false;
    // Written against the fixed bounds, so that no sum can overflow.
    return draw.x >= 0 && draw.y >= 0 && draw.x <= kScreenWidth - draw.size && draw.y <= kScreenHeight - draw.size;
}

std::vector<uint64_t> encode_glyph_commands(const std::vector<GlyphDraw>& draws) {
    std::vector<uint64_t> commands;
    commands.reserve(draws.size());
    for (const GlyphDraw& draw : draws) {
        if (!is_valid_glyph_draw(draw)) continue;
        uint32_t w0 =
            kGlyphCommandOpcode << 24 | static_cast<uint32_t>(draw.size) << 16 | static_cast<uint32_t>(draw.alpha) << 8;
        uint32_t w1 = static_cast<uint32_t>(draw.sprite) << 20 | static_cast<uint32_t>(draw.x) << 10 |
                      static_cast<uint32_t>(draw.y);
        commands.push_back(static_cast<uint64_t>(w1) << 32 | w0);
    }
    return commands;
}

std::optional<GlyphDraw> decode_glyph_command(uint64_t command) {
    const uint32_t w0 = static_cast<uint32_t>(command);
    const uint32_t w1 = static_cast<uint32_t>(command >> 32);
    if ((w0 & 0xFF0000FF) != kGlyphCommandOpcode << 24) return std::nullopt;
    GlyphDraw draw;
    draw.sprite = static_cast<uint16_t>(w1 >> 20);
    draw.x = static_cast<int>((w1 >> 10) & 0x3FF);
    draw.y = static_cast<int>(w1 & 0x3FF);
    draw.size = static_cast<int>((w0 >> 16) & 0xFF);
    draw.alpha = static_cast<int>((w0 >> 8) & 0xFF);
    if (!is_valid_glyph_draw(draw)) return std::nullopt;
    return draw;
}

}  // namespace qv
