#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Scales gInput to the output resolution with a Catmull-Rom filter of 4 x 4 texels.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant, scalar) uniform Push { BicubicCB cb; };
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) writeonly uniform image2D gOutput;
layout(set = 0, binding = 3) uniform sampler gSampler;

vec4 weights(float t) {
    float t2 = t * t, t3 = t2 * t;
    return vec4(-0.5 * t3 + t2 - 0.5 * t, 1.5 * t3 - 2.5 * t2 + 1.0, -1.5 * t3 + 2.0 * t2 + 0.5 * t, 0.5 * t3 - 0.5 * t2);
}

void main() {
    uvec2 pixel = gl_GlobalInvocationID.xy;
    if (any(greaterThanEqual(pixel, cb.OutputResolution))) return;
    vec2 inputSize = vec2(cb.InputResolution);
    vec2 position = (vec2(pixel) + 0.5) * inputSize / vec2(cb.OutputResolution) - 0.5;
    vec2 base = floor(position);
    vec4 wx = weights(position.x - base.x);
    vec4 wy = weights(position.y - base.y);
    vec4 sum = vec4(0.0);
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            vec2 uv = (base + vec2(i - 1, j - 1) + 0.5) / inputSize;
            sum += wx[i] * wy[j] * textureLod(sampler2D(gInput, gSampler), uv, 0.0);
        }
    }
    imageStore(gOutput, ivec2(pixel), clamp(sum, 0.0, 1.0));
}
