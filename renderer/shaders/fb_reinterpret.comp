#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
#include "framebuffer_codec.glsl"
// Reads a tile copy as the pixels of one size and format and writes it as
// another: each destination texel re-encodes the source texel(s) that hold
// its bits. 16 to 8 bits: a 16-bit pixel's first byte makes the even 8-bit
// pixel, its second byte the odd one. The source pixel is found from the
// bit offset, so sampleScale (the width ratio) is not applied again. Both
// copies are drawn at resolutionScale: a texel belongs to the console pixel
// that covers it, and the source texels read sit at the same place inside
// their console pixels, so detail finer than a console pixel stays. With a
// palette (tlutFormat = type + 1; type 0 RGBA16, 1 IA16) 4- and 8-bit values
// look their colour up in gInputTLUT, the palette's raw TMEM bytes: entry v
// is the big-endian 16-bit value at byte v * 8.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant, scalar) uniform Push { FbReinterpretCB cb; };
layout(set = 0, binding = 1) uniform texture2D gInputColor;
layout(set = 0, binding = 2) uniform utexture1D gInputTLUT;
layout(set = 0, binding = 3) writeonly uniform image2D gOutput;

uint sourceValue(ivec2 srcPixel, ivec2 destPixel) {
    vec4 color = texelFetch(gInputColor, srcPixel, 0);
    uvec2 ditherPixel = uvec2(destPixel) + cb.ditherOffset;
    return encodeColor(color, cb.srcSiz, cb.srcFmt, ditherValue(cb.ditherPattern, ditherPixel, cb.ditherRandomSeed));
}

// The source texel of console source pixel `consolePixel`, at `inside`
// (0..1) across it, clamped into the copy.
ivec2 sourceTexel(uint consolePixel, float inside, int row) {
    float scale = max(cb.resolutionScale.x, 1e-6);
    int x = int(floor((float(consolePixel) + inside) * scale));
    return ivec2(clamp(x, 0, textureSize(gInputColor, 0).x - 1), row);
}

void main() {
    uvec2 pixel = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(pixel, cb.resolution))) return;
    ivec2 at = ivec2(pixel);
    // The console destination pixel this texel belongs to and where inside it.
    float consoleX = (float(pixel.x) + 0.5) / max(cb.resolutionScale.x, 1e-6);
    uint dstPixel = uint(floor(consoleX));
    float inside = consoleX - float(dstPixel);
    // Bits per pixel of each side; a destination pixel takes its bits from
    // the source pixel at the same bit offset in the row.
    uint srcBits = 4u << cb.srcSiz;
    uint dstBits = 4u << cb.dstSiz;
    uint bitOffset = dstPixel * dstBits;
    uint value;
    if (dstBits <= srcBits) {
        uint srcPixel = bitOffset / srcBits;
        uint shift = srcBits - dstBits - (bitOffset % srcBits);
        uint mask = dstBits == 32u ? 0xFFFFFFFFu : (1u << dstBits) - 1u;
        value = (sourceValue(sourceTexel(srcPixel, inside, at.y), at) >> shift) & mask;
    } else {
        uint count = dstBits / srcBits;
        value = 0u;
        for (uint i = 0u; i < count; ++i) {
            uint srcPixel = bitOffset / srcBits + i;
            value = (value << srcBits) | sourceValue(sourceTexel(srcPixel, inside, at.y), at);
        }
    }
    vec4 color;
    if (cb.tlutFormat != 0u && cb.dstSiz <= 1u) {
        int size = textureSize(gInputTLUT, 0);
        int entryByte = int((value & 0xFFu) * 8u);
        uint high = texelFetch(gInputTLUT, entryByte % size, 0).r;
        uint low = texelFetch(gInputTLUT, (entryByte + 1) % size, 0).r;
        uint entry = (high << 8) | low;
        color = decodeColor(entry, 2u, cb.tlutFormat == 2u ? 3u : 0u);
    } else {
        color = decodeColor(value, cb.dstSiz, cb.dstFmt);
    }
    imageStore(gOutput, at, color);
}
