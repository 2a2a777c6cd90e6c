// Colour, depth and noise conversions that the shaders and the CPU share.
// This file is compiled both as GLSL (included by the shaders) and as C++
// (included by renderer/gpu/shader_twins.cpp inside namespace Kiln, with
// small stand-ins for uint, vec4 and inout), so it keeps to the syntax both
// languages read alike: scalar arithmetic, float literals with an f suffix,
// constructor-style casts.
#ifndef KILN_SHADER_TWINS_GLSL
#define KILN_SHADER_TWINS_GLSL

#ifndef KILN_TWIN_INOUT
#define KILN_TWIN_INOUT(type) inout type
#endif

// The depth curve: 3 exponent bits, 11 mantissa bits, 2 unused bits.
float Depth16ToFloat(uint z) {
    uint e = (z >> 13u) & 7u;
    uint m = (z >> 2u) & 0x7FFu;
    uint s = z < 0xC000u ? e : 6u;
    return float((m << (6u - s)) - (0x40000u >> e) + 0x40000u) / 262143.0f;
}

// A 5-bit channel widened to 8 bits, as a fraction of 255.
float RGBA16ChannelToFloat(uint v) { return float((v << 3u) | (v >> 2u)) / 255.0f; }

// RGBA5551.
vec4 RGBA16ToFloat4(uint c) {
    return vec4(RGBA16ChannelToFloat((c >> 11u) & 31u), RGBA16ChannelToFloat((c >> 6u) & 31u),
                RGBA16ChannelToFloat((c >> 1u) & 31u), (c & 1u) != 0u ? 1.0f : 0.0f);
}

// 0xRRGGBBAA.
vec4 RGBA32ToFloat4(uint c) {
    return vec4(float(c >> 24u) / 255.0f, float((c >> 16u) & 0xFFu) / 255.0f, float((c >> 8u) & 0xFFu) / 255.0f,
                float(c & 0xFFu) / 255.0f);
}

// One channel x 255 clamped to [0, 255], rounded to nearest with an exact
// half rounding down; NaN gives 0.
uint FloatToUint8(float v) {
    float scaled = v * 255.0f;
    if (!(scaled > 0.0f)) return 0u;
    if (scaled > 255.0f) scaled = 255.0f;
    uint whole = uint(scaled);
    return whole + uint((scaled - float(whole)) * 1.9999999f);
}

uint Float4ToRGBA32(vec4 c) {
    return (FloatToUint8(c.x) << 24u) | (FloatToUint8(c.y) << 16u) | (FloatToUint8(c.z) << 8u) | FloatToUint8(c.w);
}

// The arc cosine to within 2e-8 of the exact one on [-1, 1] (a polynomial
// in x times sqrt(1 - x)), the same on every device and on the CPU.
float accurateAcos(float x) {
    float a = abs(x);
    float p = -0.0012624911f;
    p = p * a + 0.0066700901f;
    p = p * a - 0.0170881256f;
    p = p * a + 0.0308918810f;
    p = p * a - 0.0501743046f;
    p = p * a + 0.0889789874f;
    p = p * a - 0.2145988016f;
    p = p * a + 1.5707963050f;
    float r = sqrt(1.0f - a) * p;
    return x < 0.0f ? 3.14159265358979f - r : r;
}

// A linear congruential step; the result in [0, 1) from the low 24 bits.
float randomFloat(KILN_TWIN_INOUT(uint) state) {
    state = state * 1664525u + 1013904223u;
    return float(state & 0xFFFFFFu) / 16777216.0f;
}

#endif
