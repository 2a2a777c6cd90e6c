// The console's framebuffer pixels and the renderer's colour and depth:
// decoding (RAM to GPU) and encoding with dither (GPU to RAM). Pixel sizes
// siz 0..3 are 4, 8, 16 and 32 bits; formats fmt 0 RGBA, 1 YUV, 2 CI, 3 IA,
// 4 I and 5 depth. Pixels reach the shaders as the console's big-endian
// bytes: a 16-bit texel holds its first byte in bits 0-7.
#ifndef KILN_FRAMEBUFFER_CODEC_GLSL
#define KILN_FRAMEBUFFER_CODEC_GLSL

#include "shader_twins.glsl"

const uint kFmtRGBA = 0u;
const uint kFmtYUV = 1u;
const uint kFmtCI = 2u;
const uint kFmtIA = 3u;
const uint kFmtI = 4u;
const uint kFmtDepth = 5u;

// Colour dither modes of the other mode H bits 6-7.
const uint kDitherMagicSquare = 0u;
const uint kDitherBayer = 1u;
const uint kDitherNoise = 2u;
const uint kDitherNone = 3u;

uint swapBytes16(uint v) { return ((v & 0xFFu) << 8) | ((v >> 8) & 0xFFu); }

uint swapBytes32(uint v) {
    return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}

// The inverse of the curve, rounding to the nearest 18-bit step and then down
// to the mantissa; the two unused bits are zero.
uint FloatToDepth16(float depth) {
    uint v = uint(clamp(depth, 0.0, 1.0) * 262143.0 + 0.5);
    v = min(v, 0x3FFFFu);
    uint e = 0u;
    while (e < 7u && v >= 0x40000u - (0x40000u >> (e + 1u))) {
        e++;
    }
    uint s = e < 6u ? e : 6u;
    uint base = 0x40000u - (0x40000u >> e);
    uint m = min((v - base) >> (6u - s), 0x7FFu);
    return (e << 13) | (m << 2);
}

// Each channel x 255 clamped, rounded to nearest with an exact half rounding down.
uvec4 Float4ToUint8(vec4 c) {
    return uvec4(FloatToUint8(c.r), FloatToUint8(c.g), FloatToUint8(c.b), FloatToUint8(c.a));
}

// Decodes one pixel value (in the console's bit order) into a colour.
vec4 decodeColor(uint value, uint siz, uint fmt) {
    if (siz == 3u) return RGBA32ToFloat4(value);
    if (siz == 2u) {
        if (fmt == kFmtIA || fmt == kFmtI) {
            float i = float(value >> 8) / 255.0;
            return vec4(i, i, i, float(value & 0xFFu) / 255.0);
        }
        return RGBA16ToFloat4(value);
    }
    if (siz == 1u) {
        if (fmt == kFmtIA) {
            float i = float(value >> 4) / 15.0;
            return vec4(i, i, i, float(value & 15u) / 15.0);
        }
        return vec4(float(value) / 255.0);
    }
    if (fmt == kFmtIA) {
        float i = float(value >> 1) / 7.0;
        return vec4(i, i, i, float(value & 1u));
    }
    return vec4(float(value) / 15.0);
}

uint hashPixel(uvec3 v) {
    uint h = v.x * 0x8DA6B343u ^ v.y * 0xD8163841u ^ v.z * 0xCB1AB31Fu;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    return h ^ (h >> 16);
}

// The value 0..7 added to an 8-bit channel before it is cut to 5 bits.
uint ditherValue(uint pattern, uvec2 pixel, uint seed) {
    if (pattern == kDitherMagicSquare) {
        const uint magic[16] = uint[16](0u, 6u, 1u, 7u, 4u, 2u, 5u, 3u, 3u, 5u, 2u, 4u, 7u, 1u, 6u, 0u);
        return magic[(pixel.y & 3u) * 4u + (pixel.x & 3u)];
    }
    if (pattern == kDitherBayer) {
        const uint bayer[16] = uint[16](0u, 4u, 1u, 5u, 6u, 2u, 7u, 3u, 1u, 5u, 0u, 4u, 7u, 3u, 6u, 2u);
        return bayer[(pixel.y & 3u) * 4u + (pixel.x & 3u)];
    }
    if (pattern == kDitherNoise) return hashPixel(uvec3(pixel, seed)) & 7u;
    return 0u;
}

// Encodes a colour into one pixel value of siz and fmt; I, IA and CI take
// the red channel as intensity or index.
uint encodeColor(vec4 color, uint siz, uint fmt, uint dither) {
    uvec4 b = Float4ToUint8(color);
    if (siz == 3u) return (b.r << 24) | (b.g << 16) | (b.b << 8) | b.a;
    if (siz == 2u) {
        if (fmt == kFmtIA || fmt == kFmtI) return (b.r << 8) | b.a;
        uvec3 rgb = min(b.rgb + uvec3(dither), uvec3(255u)) >> 3;
        return (rgb.r << 11) | (rgb.g << 6) | (rgb.b << 1) | (color.a >= 0.5 ? 1u : 0u);
    }
    vec4 c = clamp(color, 0.0, 1.0);
    if (siz == 1u) {
        if (fmt == kFmtIA) return (uint(c.r * 15.0 + 0.5) << 4) | uint(c.a * 15.0 + 0.5);
        return b.r;
    }
    if (fmt == kFmtIA) return (uint(c.r * 7.0 + 0.5) << 1) | (c.a >= 0.5 ? 1u : 0u);
    return uint(c.r * 15.0 + 0.5);
}

// The render-target texels that make one console pixel of a target drawn at
// `scale` target pixels per console pixel, on one axis: those whose centres
// lie inside the pixel's footprint [pixel * scale, (pixel + 1) * scale), at
// most 16; the texel under the footprint's centre when no centre lies in it.
// Returns (first texel, count).
uvec2 scaledTexelRange(uint pixel, float scale) {
    float start = float(pixel) * scale;
    float end = float(pixel + 1u) * scale;
    int first = int(ceil(start - 0.5));
    int last = int(ceil(end - 0.5));
    if (last <= first) return uvec2(uint(max(floor((start + end) * 0.5), 0.0)), 1u);
    return uvec2(uint(max(first, 0)), uint(min(last - first, 16)));
}

// The texel under the centre of a console pixel's footprint.
uint scaledCenterTexel(uint pixel, float scale) {
    return uint(max(floor((float(pixel) + 0.5) * scale), 0.0));
}

#endif
