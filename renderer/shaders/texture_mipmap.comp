#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// One mip level from the one above: each output texel averages the 2 x 2
// input texels it covers. TextureSize is the output size, TexelSize one input texel.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant, scalar) uniform Push { TextureCB cb; };
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;

void main() {
    uvec2 pixel = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(pixel, cb.TextureSize))) return;
    vec2 corner = vec2(pixel * 2u) * cb.TexelSize;
    vec4 sum = vec4(0.0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            sum += textureLod(sampler2D(gInput, gSampler), corner + (vec2(x, y) + 0.5) * cb.TexelSize, 0.0);
        }
    }
    imageStore(gOutput, ivec2(pixel), sum * 0.25);
}
