#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Keeps the faces of a vertex-test group whose tested vertex is in front of
// the background depth: the interface only; the pass's work is not part of
// this build yet.
layout(local_size_x = 1) in;
layout(push_constant, scalar) uniform Push { RSPVertexTestZCB cb; };
layout(set = 0, binding = 1) readonly buffer ScreenPos { vec4 screenPos[]; };
layout(set = 0, binding = 2) readonly buffer SrcFaceIndices { uint srcFaceIndices[]; };
layout(set = 0, binding = 3) buffer DstFaceIndices { uint dstFaceIndices[]; };
#ifdef MULTISAMPLED
layout(set = 1, binding = 2) uniform texture2DMS gBackgroundDepth;
#else
layout(set = 1, binding = 2) uniform texture2D gBackgroundDepth;
#endif
void main() {}
