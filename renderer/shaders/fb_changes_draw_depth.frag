#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Draws the decoded RAM depth into a depth target where its change mask is set.
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 result;
layout(push_constant, scalar) uniform Push { FbChangesDrawCommonCB cb; };
layout(set = 0, binding = 2) uniform texture2D gDepth;
layout(set = 0, binding = 3) uniform utexture2D gBoolean;
void main() {
    ivec2 texel = ivec2(TEXCOORD0 * vec2(cb.Resolution));
    if (texelFetch(gBoolean, texel, 0).r == 0u) discard;
    gl_FragDepth = texelFetch(gDepth, texel, 0).r;
    result = vec4(0.0);
}
