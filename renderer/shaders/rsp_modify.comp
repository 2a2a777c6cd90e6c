#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Screen-space vertex modifications after the process pass, one thread per
// entry of (target, value) pairs: target 2e + 1 sets the screen depth of
// vertex e to value / 65536 (the value a signed word), kept in clip space by
// scaling with the vertex's w. Screen XY changes (target 2e) need the
// vertex's viewport, which this pass does not bind; they leave the position.
layout(local_size_x = 64) in;
layout(push_constant, scalar) uniform Push { RSPModifyCB cb; };
layout(set = 0, binding = 1) uniform utextureBuffer srcModifyPos;
layout(set = 0, binding = 2) buffer ScreenPos { vec4 screenPos[]; };

void main() {
    uint entry = gl_GlobalInvocationID.x;
    if (entry >= cb.modifyCount) return;
    uint target = texelFetch(srcModifyPos, int(2u * entry)).x;
    uint value = texelFetch(srcModifyPos, int(2u * entry + 1u)).x;
    if ((target & 1u) == 0u) return;
    uint e = target >> 1;
    screenPos[e].z = float(int(value)) / 65536.0f * screenPos[e].w;
}
