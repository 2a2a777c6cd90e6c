#version 460
// Composes the lighting layers over the diffuse colour: diffuse times the
// direct and indirect light, plus reflection, refraction and the transparent layer.
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 result;
layout(set = 0, binding = 0) uniform sampler gSampler;
layout(set = 0, binding = 2) uniform texture2D gDiffuse;
layout(set = 0, binding = 3) uniform texture2D gDirectLight;
layout(set = 0, binding = 4) uniform texture2D gIndirectLight;
layout(set = 0, binding = 5) uniform texture2D gReflection;
layout(set = 0, binding = 6) uniform texture2D gRefraction;
layout(set = 0, binding = 7) uniform texture2D gTransparent;

vec4 layer(texture2D source) { return texture(sampler2D(source, gSampler), TEXCOORD0); }

void main() {
    vec4 diffuse = layer(gDiffuse);
    vec3 light = layer(gDirectLight).rgb + layer(gIndirectLight).rgb;
    vec4 transparent = layer(gTransparent);
    vec3 color = diffuse.rgb * light + layer(gReflection).rgb + layer(gRefraction).rgb;
    color = mix(color, transparent.rgb, transparent.a);
    result = vec4(color, diffuse.a);
}
