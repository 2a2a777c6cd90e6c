#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// Copies the source rectangle at uvScroll of size uvScale (texels) onto the viewport.
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 result;
layout(push_constant, scalar) uniform Push { TextureCopyCB cb; };
layout(set = 0, binding = 1) uniform texture2D gInput;
void main() {
    ivec2 texel = ivec2(floor(cb.uvScroll + TEXCOORD0 * cb.uvScale));
    result = texelFetch(gInput, clamp(texel, ivec2(0), textureSize(gInput, 0) - 1), 0);
}
