#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Keeps the faces of a vertex-test group when its tested vertex is in front
// of the background depth: the vertex's clip position is placed on the target
// as a full-target position, its depth compared with the depth texel there
// (every sample when multisampled); the group's indices are copied when it
// passes and replaced by zeros (degenerate triangles) when it does not.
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

float backgroundDepthAt(ivec2 texel) {
#ifdef MULTISAMPLED
    float depth = 0.0f;
    for (int s = 0; s < textureSamples(gBackgroundDepth); ++s) {
        depth = max(depth, texelFetch(gBackgroundDepth, texel, s).x);
    }
    return depth;
#else
    return texelFetch(gBackgroundDepth, texel, 0).x;
#endif
}

void main() {
    vec4 clip = screenPos[cb.vertexIndex];
    bool visible = false;
    if (clip.w > 0.0f) {
        vec3 ndc = clip.xyz / clip.w;
#ifdef MULTISAMPLED
        ivec2 size = textureSize(gBackgroundDepth);
#else
        ivec2 size = textureSize(gBackgroundDepth, 0);
#endif
        vec2 at = vec2(ndc.x * 0.5f + 0.5f, 0.5f - ndc.y * 0.5f) * vec2(size);
        ivec2 texel = ivec2(floor(at));
        if (all(greaterThanEqual(texel, ivec2(0))) && all(lessThan(texel, size))) {
            visible = ndc.z <= backgroundDepthAt(texel);
        }
    }
    for (uint k = 0u; k < cb.indexCount; ++k) {
        dstFaceIndices[cb.dstIndexStart + k] = visible ? srcFaceIndices[cb.srcIndexStart + k] : 0u;
    }
}
