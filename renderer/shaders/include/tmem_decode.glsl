// Texels of the RDP's texture memory as colours. TMEM is 4096 bytes in the
// console's byte order; the 32-bit words of odd rows are swapped (byte
// address XOR 4); 32-bit texels keep red and green in the low half and blue
// and alpha at the same address in the high half; palettes sit in the high
// half, each 16-bit entry written four times (8 bytes an entry).
//
// A shader including this defines `uint tmemByte(uint address)` first,
// returning the TMEM byte at address (0..4095).
#ifndef KILN_TMEM_DECODE_GLSL
#define KILN_TMEM_DECODE_GLSL

#include "framebuffer_codec.glsl"

const uint kTlutNone = 0u;
const uint kTlutRGBA16 = 0x8000u;
const uint kTlutIA16 = 0xC000u;

uint tmemHalf(uint address) { return (tmemByte(address & 0xFFFu) << 8) | tmemByte((address + 1u) & 0xFFFu); }

vec4 decodeIA16(uint value) {
    float i = float(value >> 8) / 255.0;
    return vec4(i, i, i, float(value & 0xFFu) / 255.0);
}

vec4 paletteColor(uint index, uint tlut) {
    uint entry = tmemHalf(0x800u + (index & 0xFFu) * 8u);
    return tlut == kTlutIA16 ? decodeIA16(entry) : RGBA16ToFloat4(entry);
}

vec3 yuvToRGB(float y, float u, float v) {
    return clamp(vec3(y + 1.402 * v, y - 0.344136 * u - 0.714136 * v, y + 1.772 * u), 0.0, 1.0);
}

// The colour of texel (x, y) of a tile at byte `address` with `stride` bytes a row.
vec4 decodeTMEMTexel(uvec2 texel, uint fmt, uint siz, uint address, uint stride, uint tlut, uint palette) {
    uint row = address + texel.y * stride;
    uint swizzle = (texel.y & 1u) * 4u;
    if (siz == 3u) {
        uint at = ((row + texel.x * 2u) ^ swizzle) & 0x7FFu;
        uint rg = tmemHalf(at);
        uint ba = tmemHalf(at | 0x800u);
        return RGBA32ToFloat4((rg << 16) | ba);
    }
    if (siz == 2u) {
        uint at = (row + texel.x * 2u) ^ swizzle;
        uint value = tmemHalf(at);
        if (fmt == kFmtYUV) {
            // U Y0 V Y1: each pair of texels shares its chroma.
            uint pair = (row + (texel.x & ~1u) * 2u) ^ swizzle;
            float u = float(tmemByte(pair & 0xFFFu)) / 255.0 - 0.5;
            float v = float(tmemByte((pair + 2u) & 0xFFFu)) / 255.0 - 0.5;
            float y = float(value & 0xFFu) / 255.0;
            return vec4(yuvToRGB(y, u, v), 1.0);
        }
        if (fmt == kFmtIA || fmt == kFmtI) return decodeIA16(value);
        return RGBA16ToFloat4(value);
    }
    if (siz == 1u) {
        uint value = tmemByte(((row + texel.x) ^ swizzle) & 0xFFFu);
        if (tlut != kTlutNone) return paletteColor(value, tlut);
        if (fmt == kFmtIA) {
            float i = float(value >> 4) / 15.0;
            return vec4(i, i, i, float(value & 15u) / 15.0);
        }
        return vec4(float(value) / 255.0);
    }
    uint packed = tmemByte(((row + texel.x / 2u) ^ swizzle) & 0xFFFu);
    uint value = (texel.x & 1u) == 0u ? packed >> 4 : packed & 15u;
    if (tlut != kTlutNone) return paletteColor((palette << 4) | value, tlut);
    if (fmt == kFmtIA) {
        float i = float(value >> 1) / 7.0;
        return vec4(i, i, i, float(value & 1u));
    }
    return vec4(float(value) / 15.0);
}

#endif
