#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Screen-space vertex modifications after the process pass: the interface
// only; the pass's work is not part of this build yet.
layout(local_size_x = 64) in;
layout(push_constant, scalar) uniform Push { RSPModifyCB cb; };
layout(set = 0, binding = 1) uniform utextureBuffer srcModifyPos;
layout(set = 0, binding = 2) buffer ScreenPos { vec4 screenPos[]; };
void main() {}
