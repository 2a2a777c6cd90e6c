#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Moves the adapted luminance toward the histogram's mean (exponential
// adaptation with time constant tau); one thread does the work.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant, scalar) uniform Push { HistogramAverageCB cb; };
layout(set = 0, binding = 1) readonly buffer Histogram { uint LuminanceHistogram[256]; };
layout(set = 0, binding = 2, r32f) uniform image2D LuminanceOutput;

void main() {
    if (gl_GlobalInvocationID.x != 0u || gl_GlobalInvocationID.y != 0u) return;
    float weighted = 0.0;
    for (uint i = 1u; i < 256u; ++i) weighted += float(i) * float(LuminanceHistogram[i]);
    uint counted = max(cb.pixelCount - LuminanceHistogram[0], 1u);
    float mean = weighted / float(counted) - 1.0;
    float target = exp2(mean / 254.0 * cb.luminanceRange + cb.minLuminance);
    float current = imageLoad(LuminanceOutput, ivec2(0)).r;
    float adapted = current + (target - current) * (1.0 - exp(-cb.timeDelta * cb.tau));
    imageStore(LuminanceOutput, ivec2(0), vec4(adapted));
}
