#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// World-space positions, normals and velocities: the interface only; the
// pass's work is not part of this build yet.
layout(local_size_x = 64) in;
layout(push_constant, scalar) uniform Push { RSPWorldCB cb; };
layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform textureBuffer srcNorm;
layout(set = 0, binding = 4) uniform utextureBuffer srcIndices;
layout(set = 0, binding = 5) readonly buffer WorldMats { mat4 worldMats[]; };
layout(set = 0, binding = 6) readonly buffer InvTWorldMats { mat4 invTWorldMats[]; };
layout(set = 0, binding = 7) readonly buffer PrevWorldMats { mat4 prevWorldMats[]; };
layout(set = 0, binding = 8) buffer DstPos { vec4 dstPos[]; };
layout(set = 0, binding = 9) buffer DstNorm { vec4 dstNorm[]; };
layout(set = 0, binding = 10) buffer DstVel { vec4 dstVel[]; };
void main() {}
