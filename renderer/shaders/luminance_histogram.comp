#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Counts each pixel's log2 luminance into 256 bins; bin 0 holds the pixels below minLuminance.
layout(local_size_x = 8, local_size_y = 8) in;
layout(push_constant, scalar) uniform Push { LuminanceHistogramCB cb; };
layout(set = 0, binding = 1) uniform texture2D HDRTexture;
layout(set = 0, binding = 2) buffer Histogram { uint LuminanceHistogram[256]; };

void main() {
    uvec2 pixel = gl_GlobalInvocationID.xy;
    if (pixel.x >= cb.inputWidth || pixel.y >= cb.inputHeight) return;
    vec3 color = texelFetch(HDRTexture, ivec2(pixel), 0).rgb;
    float luminance = dot(color, vec3(0.2126, 0.7152, 0.0722));
    uint bin = 0u;
    if (luminance > 0.0) {
        float position = clamp((log2(luminance) - cb.minLuminance) * cb.oneOverLuminanceRange, 0.0, 1.0);
        bin = uint(position * 254.0 + 1.0);
    }
    atomicAdd(LuminanceHistogram[bin], 1u);
}
