#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Copies a depth target into a colour target: the depth goes to red. With
// SAMPLE_COUNT source and destination are multisampled alike and each
// sample is copied from the same sample of the source.
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 result;
layout(push_constant, scalar) uniform Push { RenderTargetCopyCB cb; };
#ifdef SAMPLE_COUNT
layout(set = 0, binding = 1) uniform texture2DMS gInput;
#else
layout(set = 0, binding = 1) uniform texture2D gInput;
#endif
void main() {
#ifdef SAMPLE_COUNT
    int sampleIndex = gl_SampleID;
#else
    int sampleIndex = 0;
#endif
    float depth = texelFetch(gInput, ivec2(gl_FragCoord.xy), sampleIndex).r;
    result = vec4(depth, 0.0, 0.0, 1.0);
}
