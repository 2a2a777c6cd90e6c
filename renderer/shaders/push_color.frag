#version 450
// The push-constant colour on the right half of the target and its
// specialisation colour on the left half.
layout(constant_id = 0) const uint leftColor = 0xFF00FF00u;

layout(push_constant) uniform PushColorCB {
    vec4 color;
    float splitX;
} cb;

layout(location = 0) out vec4 outColor;

void main() {
    if (gl_FragCoord.x < cb.splitX) {
        outColor = unpackUnorm4x8(leftColor);
    } else {
        outColor = cb.color;
    }
}
