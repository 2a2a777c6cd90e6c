#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
#include "gpu_layouts.glsl"
#include "shader_twins.glsl"
// Vertex processing, one thread per vertex: the model position moved along
// its velocity to the display frame's instant, transformed by its world and
// view-projection matrices into clip space (depth mapped through the
// viewport's z scale and translation, so that depth / w lies in [0, 1]); the
// texture coordinate, generated from the normal and the look-at directions
// when the vertex asks for it; and the colour, lit by its directional and
// point lights over the ambient light, with the fog factor in alpha.
layout(local_size_x = 64) in;
layout(push_constant, scalar) uniform Push { RSPProcessCB cb; };
layout(set = 0, binding = 1) uniform textureBuffer srcPos;
layout(set = 0, binding = 2) uniform textureBuffer srcVel;
layout(set = 0, binding = 3) uniform textureBuffer srcTc;
layout(set = 0, binding = 4) uniform textureBuffer srcTcVel;
layout(set = 0, binding = 5) uniform utextureBuffer srcCol;
layout(set = 0, binding = 6) uniform itextureBuffer srcNorm;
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
layout(set = 0, binding = 20, scalar) buffer DstTc { vec2 dstTc[]; };
layout(set = 0, binding = 21) buffer DstCol { vec4 dstCol[]; };

const float kPi = 3.14159265358979f;

vec3 fetch3(textureBuffer source, uint i) {
    return vec3(texelFetch(source, int(3u * i)).x, texelFetch(source, int(3u * i + 1u)).x,
                texelFetch(source, int(3u * i + 2u)).x);
}

vec2 fetch2(textureBuffer source, uint i) {
    return vec2(texelFetch(source, int(2u * i)).x, texelFetch(source, int(2u * i + 1u)).x);
}

// A point light's share: the cosine to the light over the attenuation of
// its constant, linear and quadratic factors (no attenuation below 1).
float pointLightIntensity(RSPLight light, vec3 worldPos, vec3 normal) {
    vec3 toLight = light.posDir - worldPos;
    float distanceSquared = dot(toLight, toLight);
    float distance = sqrt(distanceSquared);
    if (distance == 0.0f) return 1.0f;
    float attenuation = float(light.kc) / 8.0f + float(light.kl) * distance / 4096.0f +
                        float(light.kq) * distanceSquared / 8388608.0f;
    float cosine = max(dot(normal, toLight / distance), 0.0f);
    return attenuation > 1.0f ? cosine / attenuation : cosine;
}

void main() {
    uint local = gl_GlobalInvocationID.x;
    if (local >= cb.vertexCount) return;
    uint i = cb.vertexStart + local;
    float back = cb.curFrameWeight - 1.0f;

    vec3 pos = fetch3(srcPos, i) + fetch3(srcVel, i) * back;
    uint vpIndex = texelFetch(srcViewProjIndices, int(i)).x;
    mat4 world = worldTransforms[texelFetch(srcWorldIndices, int(i)).x];
    vec4 worldPos = world * vec4(pos, 1.0f);
    vec4 clip = viewProjTransforms[vpIndex] * worldPos;
    RSPViewport viewport = rspViewportVector[vpIndex];

    uvec4 bytes = uvec4(texelFetch(srcCol, int(4u * i)).x, texelFetch(srcCol, int(4u * i + 1u)).x,
                        texelFetch(srcCol, int(4u * i + 2u)).x, texelFetch(srcCol, int(4u * i + 3u)).x);
    vec4 color = vec4(bytes) / 255.0f;
    uint lightCount = texelFetch(srcLightCounts, int(i)).x;
    uint lookAt = texelFetch(srcLookAtIndices, int(i)).x;
    vec3 normal = vec3(0.0f);
    if (lightCount > 0u || lookAt != 0u) {
        vec3 n = vec3(float(texelFetch(srcNorm, int(4u * i)).x), float(texelFetch(srcNorm, int(4u * i + 1u)).x),
                      float(texelFetch(srcNorm, int(4u * i + 2u)).x));
        n = mat3(world) * n;
        float length2 = dot(n, n);
        normal = length2 > 0.0f ? n * inversesqrt(length2) : vec3(0.0f);
    }
    if (lightCount > 0u) {
        uint first = texelFetch(srcLightIndices, int(i)).x;
        vec3 lit = rspLightVector[first + lightCount - 1u].col;
        for (uint l = 0u; l + 1u < lightCount; ++l) {
            RSPLight light = rspLightVector[first + l];
            float intensity;
            if (light.kc != 0u) {
                intensity = pointLightIntensity(light, worldPos.xyz, normal);
            } else {
                float length2 = dot(light.posDir, light.posDir);
                intensity = length2 > 0.0f ? max(dot(normal, light.posDir * inversesqrt(length2)), 0.0f) : 0.0f;
            }
            lit += light.col * intensity;
        }
        color.rgb = min(lit, vec3(1.0f));
    }

    vec2 tc = fetch2(srcTc, i);
    if ((lookAt & 1u) != 0u) {
        RSPLookAt directions = rspLookAtVector[lookAt >> 2];
        vec2 d = clamp(vec2(dot(normal, directions.x), dot(normal, directions.y)), -1.0f, 1.0f);
        // Linear generation spreads the angle evenly, spherical the projection.
        vec2 u = (lookAt & 2u) != 0u ? vec2(accurateAcos(-d.x), accurateAcos(-d.y)) / kPi : d * 0.5f + 0.5f;
        tc = u * tc / 64.0f;
    } else {
        tc += fetch2(srcTcVel, i) * back;
    }

    uint fogIndex = texelFetch(srcFogIndices, int(i)).x;
    if (fogIndex != 0u) {
        RSPFog fog = rspFogVector[fogIndex - 1u];
        float ndcZ = clip.w != 0.0f ? clip.z / clip.w : 0.0f;
        color.a = clamp(ndcZ * fog.mul + fog.offset, 0.0f, 255.0f) / 255.0f;
    }

    clip.z = clip.z * viewport.scale.z + clip.w * viewport.translate.z;
    dstPos[i] = clip;
    dstTc[i] = tc;
    dstCol[i] = color;
}
