#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Averages each ResolutionScale block of gInput (shifted by Misalignment) into one output texel.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant, scalar) uniform Push { BoxFilterCB cb; };
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;

void main() {
    ivec2 pixel = ivec2(gl_GlobalInvocationID.xy);
    ivec2 scale = max(cb.ResolutionScale, ivec2(1));
    if (any(greaterThanEqual(pixel, cb.Resolution / scale))) return;
    ivec2 start = pixel * scale + cb.Misalignment;
    vec4 sum = vec4(0.0);
    for (int y = 0; y < scale.y; ++y) {
        for (int x = 0; x < scale.x; ++x) {
            ivec2 at = clamp(start + ivec2(x, y), ivec2(0), cb.Resolution - 1);
            sum += texelFetch(gInput, at, 0);
        }
    }
    imageStore(gOutput, pixel, sum / float(scale.x * scale.y));
}
