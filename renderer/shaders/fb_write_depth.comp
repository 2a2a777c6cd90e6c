#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
#include "framebuffer_codec.glsl"
// GPU to RAM for depth: each pixel's depth (sample 0 of a multisampled
// target), read at the centre of its footprint at resolutionScale, as a
// 16-bit console depth value.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant, scalar) uniform Push { FbCommonCB cb; };
layout(set = 0, binding = 1) writeonly uniform uimageBuffer gOutput;
#ifdef MULTISAMPLED
layout(set = 1, binding = 0) uniform texture2DMS gInput;
#else
layout(set = 1, binding = 0) uniform texture2D gInput;
#endif

void main() {
    uvec2 local = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(local, cb.resolution))) return;
    uvec2 pixel = local + cb.offset;
    uvec2 center = uvec2(scaledCenterTexel(pixel.x, cb.resolutionScale.x),
                         scaledCenterTexel(pixel.y, cb.resolutionScale.y));
#ifdef MULTISAMPLED
    ivec2 size = textureSize(gInput);
#else
    ivec2 size = textureSize(gInput, 0);
#endif
    ivec2 texel = min(ivec2(center), size - 1);
    float depth = texelFetch(gInput, texel, 0).r;
    imageStore(gOutput, int(pixel.y * cb.resolution.x + pixel.x), uvec4(swapBytes16(FloatToDepth16(depth))));
}
