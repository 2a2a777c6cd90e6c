#version 450
// The menu overlay's pixels: the atlas at the texture coordinate times the
// vertex colour.
layout(set = 0, binding = 0) uniform texture2D atlas;
layout(set = 0, binding = 1) uniform sampler atlasSampler;

layout(location = 0) in vec2 texcoord;
layout(location = 1) in vec4 color;

layout(location = 0) out vec4 outColor;

void main() {
    outColor = texture(sampler2D(atlas, atlasSampler), texcoord) * color;
}
