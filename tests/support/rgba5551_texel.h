#pragma once

// The opaque 16-bit RGBA (5-5-5-1) texel of an 0xRRGGBB colour, as the
// synthetic image's pictures store their colours.

#include <cstdint>

namespace qv::test {

constexpr uint16_t rgba5551_texel(uint32_t rgb) {
    const auto five = [rgb](int shift) { return static_cast<uint16_t>(((rgb >> shift) & 0xFF) >> 3); };
    return static_cast<uint16_t>(five(16) << 11 | five(8) << 6 | five(0) << 1 | 1);
}

}  // namespace qv::test
