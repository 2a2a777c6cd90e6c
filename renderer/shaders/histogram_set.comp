#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Sets the adapted luminance.
layout(local_size_x = 1) in;
layout(push_constant, scalar) uniform Push { HistogramSetCB cb; };
layout(set = 0, binding = 1, r32f) writeonly uniform image2D LuminanceOutput;
void main() { imageStore(LuminanceOutput, ivec2(0), vec4(cb.luminanceValue)); }
