#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Face normals for vertices without usable ones, one thread per triangle of
// the range: the normal of the triangle's world positions is written to its
// three corners (a corner shared by several triangles keeps one of them).
layout(local_size_x = 64) in;
layout(push_constant, scalar) uniform Push { RSPSmoothNormalCB cb; };
layout(set = 0, binding = 1) readonly buffer SrcWorldPos { vec4 srcWorldPos[]; };
layout(set = 0, binding = 2) readonly buffer SrcCol { vec4 srcCol[]; };
layout(set = 0, binding = 3) readonly buffer SrcFaceIndices { uint srcFaceIndices[]; };
layout(set = 0, binding = 4) buffer DstWorldNorm { vec4 dstWorldNorm[]; };

void main() {
    uint triangle = gl_GlobalInvocationID.x;
    if (3u * triangle + 2u >= cb.indexCount) return;
    uint first = cb.indexStart + 3u * triangle;
    uint a = srcFaceIndices[first], b = srcFaceIndices[first + 1u], c = srcFaceIndices[first + 2u];
    vec3 n = cross(srcWorldPos[b].xyz - srcWorldPos[a].xyz, srcWorldPos[c].xyz - srcWorldPos[a].xyz);
    float length2 = dot(n, n);
    vec4 normal = vec4(length2 > 0.0f ? n * inversesqrt(length2) : vec3(0.0f), 0.0f);
    dstWorldNorm[a] = normal;
    dstWorldNorm[b] = normal;
    dstWorldNorm[c] = normal;
}
