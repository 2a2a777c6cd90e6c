#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
#include "framebuffer_codec.glsl"
// GPU to RAM: encodes rows of gInput into the console's pixels of siz and
// fmt, dithered by ditherPattern. A console pixel is the average of the
// target texels it covers at resolutionScale. 4-bit pixels are written a
// byte (two pixels) at a time by the even pixel.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant, scalar) uniform Push { FbCommonCB cb; };
layout(set = 0, binding = 1) writeonly uniform uimageBuffer gOutput;
layout(set = 1, binding = 0) uniform texture2D gInput;

vec4 pixelColor(uvec2 pixel) {
    uvec2 rangeX = scaledTexelRange(pixel.x, cb.resolutionScale.x);
    uvec2 rangeY = scaledTexelRange(pixel.y, cb.resolutionScale.y);
    ivec2 last = textureSize(gInput, 0) - 1;
    vec4 sum = vec4(0.0);
    for (uint y = 0u; y < rangeY.y; ++y) {
        for (uint x = 0u; x < rangeX.y; ++x) {
            ivec2 texel = min(ivec2(rangeX.x + x, rangeY.x + y), last);
            sum += texelFetch(gInput, texel, 0);
        }
    }
    return sum / float(rangeX.y * rangeY.y);
}

uint encodePixel(uvec2 pixel) {
    vec4 color = pixelColor(pixel);
    return encodeColor(color, cb.siz, cb.fmt, ditherValue(cb.ditherPattern, pixel, cb.ditherRandomSeed));
}

void main() {
    uvec2 local = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(local, cb.resolution))) return;
    uvec2 pixel = local + cb.offset;
    uint index = pixel.y * cb.resolution.x + pixel.x;
    // One encoding of the own pixel for every pixel size: a device that runs
    // both sides of a branch on push-constant values then encodes it once,
    // not once on each side.
    bool packed = cb.siz == 0u;
    if (packed && (pixel.x & 1u) != 0u) return;
    uint value = encodePixel(pixel);
    if (packed) {
        uint second = pixel.x + 1u < cb.resolution.x ? encodePixel(pixel + uvec2(1u, 0u)) : 0u;
        value = (value << 4) | second;
        index /= 2u;
    } else if (cb.siz == 3u) {
        value = swapBytes32(value);
    } else if (cb.siz == 2u) {
        value = swapBytes16(value);
    }
    imageStore(gOutput, int(index), uvec4(value));
}
