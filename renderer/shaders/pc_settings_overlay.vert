#version 450
// The menu overlay's vertices: positions in target pixels (origin top-left, y
// downward) to clip space; texture coordinate and colour passed on.
layout(push_constant) uniform Screen {
    vec2 extent;  // target width, height
} screen;

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texcoord;
layout(location = 2) in vec4 color;

layout(location = 0) out vec2 outTexcoord;
layout(location = 1) out vec4 outColor;

void main() {
    gl_Position = vec4(2.0 * position.x / screen.extent.x - 1.0, 2.0 * position.y / screen.extent.y - 1.0, 0.0, 1.0);
    outTexcoord = texcoord;
    outColor = color;
}
