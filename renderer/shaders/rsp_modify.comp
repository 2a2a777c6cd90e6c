#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
#include "gpu_layouts.glsl"
// Screen-space vertex modifications after the process pass, one thread per
// entry of (target, value) pairs. Target 2e + 1 sets the screen depth of
// vertex e to value / 65536 (the value a signed word). Target 2e moves the
// vertex to the screen point (value >> 16, value & 0xFFFF) / 4 (two signed
// halves, in the console's pixels): the point goes back through the vertex's
// viewport, screen x = x / w * scale.x + translate.x and screen y =
// -y / w * scale.y + translate.y, so that the vertex keeps its w and depth.
// An axis whose viewport scale is 0 keeps its position.
layout(local_size_x = 64) in;
layout(push_constant, scalar) uniform Push { RSPModifyCB cb; };
layout(set = 0, binding = 1) uniform utextureBuffer srcModifyPos;
layout(set = 0, binding = 2) buffer ScreenPos { vec4 screenPos[]; };
layout(set = 0, binding = 3) uniform utextureBuffer srcViewProjIndices;
layout(set = 0, binding = 4, scalar) readonly buffer Viewports { RSPViewport rspViewportVector[]; };

void main() {
    uint entry = gl_GlobalInvocationID.x;
    if (entry >= cb.modifyCount) return;
    uint target = texelFetch(srcModifyPos, int(2u * entry)).x;
    uint value = texelFetch(srcModifyPos, int(2u * entry + 1u)).x;
    uint e = target >> 1;
    if (e >= uint(screenPos.length())) return;
    float w = screenPos[e].w;
    if ((target & 1u) != 0u) {
        screenPos[e].z = float(int(value)) / 65536.0f * w;
        return;
    }
    uint viewportIndex = texelFetch(srcViewProjIndices, int(e)).x;
    if (viewportIndex >= uint(rspViewportVector.length())) return;
    RSPViewport viewport = rspViewportVector[viewportIndex];
    vec2 screen = vec2(float(int(value) >> 16), float(int(value << 16u) >> 16)) / 4.0f;
    vec2 clip = screenPos[e].xy;
    if (viewport.scale.x != 0.0f) clip.x = (screen.x - viewport.translate.x) / viewport.scale.x * w;
    if (viewport.scale.y != 0.0f) clip.y = (viewport.translate.y - screen.y) / viewport.scale.y * w;
    screenPos[e].xy = clip;
}
