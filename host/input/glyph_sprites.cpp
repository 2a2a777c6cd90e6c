#include "host/input/glyph_sprites.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace qv {
namespace {

constexpr std::array<std::string_view, kGlyphSpriteCount> kGlyphSpriteNames = {
#include "host/input/glyph_sprite_names.inc"
};
static_assert(!kGlyphSpriteNames.back().empty(), "every sprite needs a name");

struct NameIndex {
    std::string_view name;
    uint16_t sprite;
};

// The names in byte order, for the lookup by name.
std::array<NameIndex, kGlyphSpriteCount> sorted_names() {
    std::array<NameIndex, kGlyphSpriteCount> index{};
    for (size_t i = 0; i < kGlyphSpriteCount; ++i) index[i] = {kGlyphSpriteNames[i], static_cast<uint16_t>(i)};
    std::sort(index.begin(), index.end(), [](const NameIndex& a, const NameIndex& b) { return a.name < b.name; });
    return index;
}

}  // namespace

std::string_view glyph_sprite_name(uint32_t sprite) {
    if (sprite >= kGlyphSpriteCount) return {};
    return kGlyphSpriteNames[sprite];
}

std::optional<uint16_t> find_glyph_sprite(std::string_view name) {
    static const std::array<NameIndex, kGlyphSpriteCount> index = sorted_names();
    auto found = std::lower_bound(index.begin(), index.end(), name,
                                  [](const NameIndex& entry, std::string_view key) { return entry.name < key; });
    if (found == index.end() || found->name != name) return std::nullopt;
    return found->sprite;
}

GlyphSpriteImage glyph_sprite_image(uint32_t sprite) {
    if (sprite >= kGlyphSpriteCount) throw std::out_of_range("Glyph sprite out of range");
    return GlyphSpriteImage(glyph_sprite_images[sprite], kGlyphSpritePixels);
}

}  // namespace qv
