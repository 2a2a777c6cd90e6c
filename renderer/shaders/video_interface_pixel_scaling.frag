#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// The video-interface pass with anti-aliased pixel scaling: each source
// pixel stays sharp and only the output pixels on its edges blend (the
// coordinate inside a texel is stretched so that bilinear filtering acts
// over about one output pixel).
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 result;
layout(push_constant, scalar) uniform Push { VideoInterfaceCB cb; };
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform sampler gSampler;
void main() {
    vec2 texel = TEXCOORD0 * cb.videoResolution;
    vec2 outputPerTexel = 1.0 / max(fwidth(texel), vec2(1e-6));
    vec2 whole = floor(texel);
    vec2 inside = texel - whole;
    inside = clamp((inside - 0.5) * outputPerTexel + 0.5, 0.0, 1.0);
    vec2 uv = (whole + inside) / cb.textureResolution;
    vec3 color = texture(sampler2D(gInput, gSampler), uv).rgb;
    result = vec4(pow(color, vec3(cb.gamma)), 1.0);
}
