#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Averages the SAMPLE_COUNT samples of each texel of the source rectangle
// at uvScroll of size uvScale onto the viewport.
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 result;
layout(push_constant, scalar) uniform Push { TextureCopyCB cb; };
layout(set = 0, binding = 1) uniform texture2DMS gInput;
void main() {
    ivec2 texel = ivec2(floor(cb.uvScroll + TEXCOORD0 * cb.uvScale));
    texel = clamp(texel, ivec2(0), textureSize(gInput) - 1);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < SAMPLE_COUNT; ++i) sum += texelFetch(gInput, texel, i);
    result = sum / float(SAMPLE_COUNT);
}
