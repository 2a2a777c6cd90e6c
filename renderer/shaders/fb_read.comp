#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
#include "framebuffer_codec.glsl"
// RAM to GPU: decodes each pixel of gNewInput into the colour (or, for depth,
// the depth) output and sets the change mask. With COMPARE only the pixels
// that differ from gCurInput are marked, and counted in gOutputCount.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant, scalar) uniform Push { FbCommonCB cb; };
layout(set = 0, binding = 1) uniform utextureBuffer gNewInput;
#ifdef COMPARE
layout(set = 0, binding = 2) uniform utextureBuffer gCurInput;
layout(set = 0, binding = 3) buffer OutputCount { uint gOutputCount; };
#endif
layout(set = 1, binding = 0) writeonly uniform image2D gOutputChangeColor;
layout(set = 1, binding = 1) writeonly uniform image2D gOutputChangeDepth;
layout(set = 1, binding = 2) writeonly uniform uimage2D gOutputChangeBoolean;

// A pixel's value in the console's bit order from its texel: 4-bit pixels
// share a byte, the even one in the high nibble.
uint texelIndex(uint index) { return cb.siz == 0u ? index / 2u : index; }

uint pixelValue(uint texel, uint index) {
    if (cb.siz == 3u) return swapBytes32(texel);
    if (cb.siz == 2u) return swapBytes16(texel);
    if (cb.siz == 1u) return texel & 0xFFu;
    return (index & 1u) == 0u ? (texel >> 4) & 15u : texel & 15u;
}

void main() {
    uvec2 pixel = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(pixel, cb.resolution))) return;
    uint index = pixel.y * cb.resolution.x + pixel.x;
    uint value = pixelValue(texelFetch(gNewInput, int(texelIndex(index))).r, index);
    bool changed = true;
#ifdef COMPARE
    changed = value != pixelValue(texelFetch(gCurInput, int(texelIndex(index))).r, index);
    if (changed) atomicAdd(gOutputCount, 1u);
#endif
    ivec2 at = ivec2(pixel + cb.offset);
    if (changed) {
        if (cb.fmt == kFmtDepth) {
            imageStore(gOutputChangeDepth, at, vec4(Depth16ToFloat(value), 0.0, 0.0, 0.0));
        } else {
            imageStore(gOutputChangeColor, at, decodeColor(value, cb.siz, cb.fmt));
        }
    }
    imageStore(gOutputChangeBoolean, at, uvec4(changed ? 1u : 0u));
}
