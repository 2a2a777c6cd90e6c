#version 450
// Writes each invocation's global id, plus a base from the push constants,
// into its element of the output buffer.
layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;

layout(push_constant) uniform InvocationIdsCB {
    uint base;
    uint count;
} cb;

layout(set = 0, binding = 0, std430) writeonly buffer Output {
    uint ids[];
} dst;

void main() {
    uint id = gl_GlobalInvocationID.x;
    if (id < cb.count) {
        dst.ids[id] = cb.base + id;
    }
}
