#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// The video-interface pass with anti-aliased pixel scaling: an output pixel
// that lies inside one source pixel shows that pixel's colour, and one that
// straddles an edge mixes the two sides by the share of its area on each.
// The sample point moves off the texel centre by exactly that share, so one
// bilinear fetch does the mixing.
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 result;
layout(push_constant, scalar) uniform Push { VideoInterfaceCB cb; };
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform sampler gSampler;
void main() {
    vec2 texel = TEXCOORD0 * cb.videoResolution;
    // Source pixels per output pixel on each axis.
    vec2 footprint = max(fwidth(texel), vec2(1e-6));
    vec2 whole = floor(texel);
    vec2 fromCenter = texel - whole - 0.5;
    // Within half an output pixel of the centre's reach the centre itself.
    vec2 inner = max(0.5 - 0.5 * footprint, 0.0);
    vec2 offset = (fromCenter - clamp(fromCenter, -inner, inner)) / footprint;
    vec2 uv = (whole + 0.5 + offset) / cb.textureResolution;
    // An explicit level: the footprint is already accounted for, so no
    // anisotropic widening on top.
    vec3 color = textureLod(sampler2D(gInput, gSampler), uv, 0.0).rgb;
    result = vec4(pow(color, vec3(cb.gamma)), 1.0);
}
