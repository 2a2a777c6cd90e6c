#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
#include "gpu_layouts.glsl"
// Vertex processing (clip-space positions, texture coordinates, shaded
// colours): the interface only; the pass's work is not part of this build yet.
layout(local_size_x = 64) in;
layout(push_constant, scalar) uniform Push { RSPProcessCB cb; };
layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform textureBuffer srcTc;
layout(set = 0, binding = 4) uniform textureBuffer srcTcVel;
layout(set = 0, binding = 5) uniform textureBuffer srcCol;
layout(set = 0, binding = 6) uniform textureBuffer srcNorm;
layout(set = 0, binding = 7) uniform utextureBuffer srcViewProjIndices;
layout(set = 0, binding = 8) uniform utextureBuffer srcWorldIndices;
layout(set = 0, binding = 9) uniform utextureBuffer srcFogIndices;
layout(set = 0, binding = 10) uniform utextureBuffer srcLightIndices;
layout(set = 0, binding = 11) uniform utextureBuffer srcLightCounts;
layout(set = 0, binding = 12) uniform utextureBuffer srcLookAtIndices;
layout(set = 0, binding = 13, scalar) readonly buffer Viewports { RSPViewport rspViewportVector[]; };
layout(set = 0, binding = 14, scalar) readonly buffer Fogs { RSPFog rspFogVector[]; };
layout(set = 0, binding = 15, scalar) readonly buffer Lights { RSPLight rspLightVector[]; };
layout(set = 0, binding = 16, scalar) readonly buffer LookAts { RSPLookAt rspLookAtVector[]; };
layout(set = 0, binding = 17) readonly buffer ViewProjTransforms { mat4 viewProjTransforms[]; };
layout(set = 0, binding = 18) readonly buffer WorldTransforms { mat4 worldTransforms[]; };
layout(set = 0, binding = 19) buffer DstPos { vec4 dstPos[]; };
layout(set = 0, binding = 20) buffer DstTc { vec2 dstTc[]; };
layout(set = 0, binding = 21) buffer DstCol { vec4 dstCol[]; };
void main() {}
