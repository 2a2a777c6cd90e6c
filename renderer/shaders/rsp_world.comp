#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// World-space positions, normals and velocities, one thread per vertex: the
// position moved along its velocity to the current and to the previous
// weight, each through the world matrix interpolated at that weight; the
// velocity is their difference; the normal goes through the inverse
// transpose of the current world matrix.
layout(local_size_x = 64) in;
layout(push_constant, scalar) uniform Push { RSPWorldCB cb; };
layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform itextureBuffer srcNorm;
layout(set = 0, binding = 4) uniform utextureBuffer srcIndices;
layout(set = 0, binding = 5) readonly buffer WorldMats { mat4 worldMats[]; };
layout(set = 0, binding = 6) readonly buffer InvTWorldMats { mat4 invTWorldMats[]; };
layout(set = 0, binding = 7) readonly buffer PrevWorldMats { mat4 prevWorldMats[]; };
layout(set = 0, binding = 8) buffer DstPos { vec4 dstPos[]; };
layout(set = 0, binding = 9) buffer DstNorm { vec4 dstNorm[]; };
layout(set = 0, binding = 10) buffer DstVel { vec4 dstVel[]; };

vec3 fetchWorld3(textureBuffer source, uint i) {
    return vec3(texelFetch(source, int(3u * i)).x, texelFetch(source, int(3u * i + 1u)).x,
                texelFetch(source, int(3u * i + 2u)).x);
}

void main() {
    uint local = gl_GlobalInvocationID.x;
    if (local >= cb.vertexCount) return;
    uint i = cb.vertexStart + local;
    uint m = texelFetch(srcIndices, int(i)).x;
    vec3 pos = fetchWorld3(srcPos, i);
    vec3 vel = fetchWorld3(srcVel, i);
    vec4 current = worldMats[m] * vec4(pos + vel * (cb.curFrameWeight - 1.0f), 1.0f);
    vec4 previous = prevWorldMats[m] * vec4(pos + vel * (cb.prevFrameWeight - 1.0f), 1.0f);
    vec3 n = vec3(float(texelFetch(srcNorm, int(4u * i)).x), float(texelFetch(srcNorm, int(4u * i + 1u)).x),
                  float(texelFetch(srcNorm, int(4u * i + 2u)).x));
    n = mat3(invTWorldMats[m]) * n;
    float length2 = dot(n, n);
    dstPos[i] = vec4(current.xyz, 1.0f);
    dstNorm[i] = vec4(length2 > 0.0f ? n * inversesqrt(length2) : vec3(0.0f), 0.0f);
    dstVel[i] = vec4(current.xyz - previous.xyz, 0.0f);
}
