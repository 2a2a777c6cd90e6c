#version 460
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_GOOGLE_include_directive : require
#include "shader_layouts.glsl"
// The video-interface pass: the shown part of the framebuffer (videoResolution
// of textureResolution) over the viewport through the set's sampler, with gamma.
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 result;
layout(push_constant, scalar) uniform Push { VideoInterfaceCB cb; };
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform sampler gSampler;
void main() {
    vec2 uv = TEXCOORD0 * cb.videoResolution / cb.textureResolution;
    vec3 color = texture(sampler2D(gInput, gSampler), uv).rgb;
    result = vec4(pow(color, vec3(cb.gamma)), 1.0);
}
