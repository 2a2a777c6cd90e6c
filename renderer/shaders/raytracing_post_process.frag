#version 460
// Scales the composed image by the average luminance (exposure).
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 result;
layout(set = 0, binding = 0) uniform RaytracingParams { vec4 exposure; } RtParams;
layout(set = 0, binding = 1) uniform texture2D gInput;
layout(set = 0, binding = 2) uniform texture2D gFlow;
layout(set = 0, binding = 3) uniform texture2D gLumaAvg;
layout(set = 0, binding = 4) uniform sampler gSampler;
void main() {
    vec4 color = texture(sampler2D(gInput, gSampler), TEXCOORD0);
    float average = max(texture(sampler2D(gLumaAvg, gSampler), vec2(0.5)).r, 1e-4);
    result = vec4(color.rgb * RtParams.exposure.x / average, color.a);
}
