#version 460
// Test pattern for multisampled targets: every sample of a pixel gets its
// own value, red = 0.1 x (sample + 1) + 0.05 x the pixel's column, green =
// the pixel's row / 8, so that a copy that loses or swaps samples shows.
layout(location = 0) in vec2 TEXCOORD0;
layout(location = 0) out vec4 result;
void main() {
    vec2 pixel = floor(gl_FragCoord.xy);
    result = vec4(0.1 * float(gl_SampleID + 1) + 0.05 * pixel.x, pixel.y / 8.0, 0.0, 1.0);
}
