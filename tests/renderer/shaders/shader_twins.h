#pragma once

// CPU twins of the framebuffer codec and the TMEM decode of
// renderer/shaders/include/, written from the same arithmetic (the colour and
// depth conversions are the renderer's own shared ones), for the tests that
// check the shaders against them.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "renderer/gpu/shader_twins.h"

namespace twin {

using Color = std::array<float, 4>;

inline Color fromFloat4(const Kiln::Float4& c) { return {c.x, c.y, c.z, c.w}; }

inline float depth16ToFloat(uint32_t z) { return Kiln::Depth16ToFloat(z); }

inline Color rgba16ToFloat4(uint32_t c) { return fromFloat4(Kiln::RGBA16ToFloat4(c)); }

inline Color rgba32ToFloat4(uint32_t c) { return fromFloat4(Kiln::RGBA32ToFloat4(c)); }

inline Color gray(float i, float a) { return {i, i, i, a}; }

inline Color decodeColor(uint32_t value, uint32_t siz, uint32_t fmt) {
    if (siz == 3) return rgba32ToFloat4(value);
    if (siz == 2) {
        if (fmt == 3 || fmt == 4) return gray(float(value >> 8) / 255.0f, float(value & 0xFFu) / 255.0f);
        return rgba16ToFloat4(value);
    }
    if (siz == 1) {
        if (fmt == 3) return gray(float(value >> 4) / 15.0f, float(value & 15u) / 15.0f);
        return gray(float(value) / 255.0f, float(value) / 255.0f);
    }
    if (fmt == 3) return gray(float(value >> 1) / 7.0f, float(value & 1u));
    return gray(float(value) / 15.0f, float(value) / 15.0f);
}

// The value 0..7 the dither modes add before an 8-bit channel is cut to 5 bits
// (the noise mode is not twinned).
inline uint32_t ditherValue(uint32_t pattern, uint32_t x, uint32_t y) {
    static constexpr uint32_t kMagic[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
    static constexpr uint32_t kBayer[16] = {0, 4, 1, 5, 6, 2, 7, 3, 1, 5, 0, 4, 7, 3, 6, 2};
    if (pattern == 0) return kMagic[(y & 3) * 4 + (x & 3)];
    if (pattern == 1) return kBayer[(y & 3) * 4 + (x & 3)];
    return 0;
}

// A 16-bit RGBA pixel from 8-bit channels with a dither value added.
inline uint32_t encodeRGBA16(std::array<uint32_t, 4> bytes, uint32_t dither) {
    auto cut = [&](uint32_t v) { return std::min(v + dither, 255u) >> 3; };
    return (cut(bytes[0]) << 11) | (cut(bytes[1]) << 6) | (cut(bytes[2]) << 1) | (bytes[3] >= 128 ? 1u : 0u);
}

inline uint32_t tmemHalf(const std::vector<uint8_t>& tmem, uint32_t address) {
    return (uint32_t(tmem[address & 0xFFFu]) << 8) | tmem[(address + 1u) & 0xFFFu];
}

inline Color decodeIA16(uint32_t v) { return gray(float(v >> 8) / 255.0f, float(v & 0xFFu) / 255.0f); }

inline Color paletteColor(const std::vector<uint8_t>& tmem, uint32_t index, uint32_t tlut) {
    const uint32_t entry = tmemHalf(tmem, 0x800u + (index & 0xFFu) * 8u);
    return tlut == 0xC000u ? decodeIA16(entry) : rgba16ToFloat4(entry);
}

inline Color decodeTMEMTexel(const std::vector<uint8_t>& tmem, uint32_t x, uint32_t y, uint32_t fmt, uint32_t siz,
                             uint32_t address, uint32_t stride, uint32_t tlut, uint32_t palette) {
    const uint32_t row = address + y * stride, swizzle = (y & 1u) * 4u;
    if (siz == 3) {
        const uint32_t at = ((row + x * 2u) ^ swizzle) & 0x7FFu;
        return rgba32ToFloat4((tmemHalf(tmem, at) << 16) | tmemHalf(tmem, at | 0x800u));
    }
    if (siz == 2) {
        const uint32_t value = tmemHalf(tmem, (row + x * 2u) ^ swizzle);
        if (fmt == 1) {
            const uint32_t pair = (row + (x & ~1u) * 2u) ^ swizzle;
            const float u = float(tmem[pair & 0xFFFu]) / 255.0f - 0.5f;
            const float v = float(tmem[(pair + 2u) & 0xFFFu]) / 255.0f - 0.5f;
            const float l = float(value & 0xFFu) / 255.0f;
            auto c = [](float f) { return std::clamp(f, 0.0f, 1.0f); };
            return {c(l + 1.402f * v), c(l - 0.344136f * u - 0.714136f * v), c(l + 1.772f * u), 1.0f};
        }
        if (fmt == 3 || fmt == 4) return decodeIA16(value);
        return rgba16ToFloat4(value);
    }
    if (siz == 1) {
        const uint32_t value = tmem[((row + x) ^ swizzle) & 0xFFFu];
        if (tlut != 0) return paletteColor(tmem, value, tlut);
        return decodeColor(value, 1, fmt);
    }
    const uint32_t packed = tmem[((row + x / 2u) ^ swizzle) & 0xFFFu];
    const uint32_t value = (x & 1u) == 0 ? packed >> 4 : packed & 15u;
    if (tlut != 0) return paletteColor(tmem, (palette << 4) | value, tlut);
    return decodeColor(value, 0, fmt);
}

// The target texels of one console pixel at a resolution scale, on one axis:
// those whose centres lie in [pixel * scale, (pixel + 1) * scale), else the
// one under the footprint's centre.
struct TexelRange {
    uint32_t first;
    uint32_t count;
};

inline TexelRange scaledTexelRange(uint32_t pixel, float scale) {
    const double start = double(pixel) * scale, end = double(pixel + 1) * scale;
    const int first = int(std::ceil(start - 0.5)), last = int(std::ceil(end - 0.5));
    if (last <= first) return {uint32_t(std::floor((start + end) * 0.5)), 1};
    return {uint32_t(first), uint32_t(std::min(last - first, 16))};
}

inline uint32_t scaledCenterTexel(uint32_t pixel, float scale) {
    return uint32_t(std::floor((double(pixel) + 0.5) * scale));
}

// A colour as the bytes of an 8-bit unsigned normalised texel.
inline std::array<uint8_t, 4> unorm8(const Color& c) {
    std::array<uint8_t, 4> bytes{};
    for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
    return bytes;
}

}  // namespace twin
