#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Smoothed world normals from the faces around each vertex: the interface
// only; the pass's work is not part of this build yet.
layout(local_size_x = 64) in;
layout(push_constant, scalar) uniform Push { RSPSmoothNormalCB cb; };
layout(set = 0, binding = 1) readonly buffer SrcWorldPos { vec4 srcWorldPos[]; };
layout(set = 0, binding = 2) readonly buffer SrcCol { vec4 srcCol[]; };
layout(set = 0, binding = 3) readonly buffer SrcFaceIndices { uint srcFaceIndices[]; };
layout(set = 0, binding = 4) buffer DstWorldNorm { vec4 dstWorldNorm[]; };
void main() {}
