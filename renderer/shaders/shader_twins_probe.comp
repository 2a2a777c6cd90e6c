#version 460
#extension GL_GOOGLE_include_directive : require
// Evaluates the shared conversions on given inputs so that the host can
// compare their bits with the CPU's: per input, the depth of its low half,
// its low half as RGBA5551, the word as RGBA32, the packed colour of the
// input colour and one random step from the word as the state.
#include "shader_twins.glsl"

layout(local_size_x = 64) in;
layout(push_constant) uniform Push { uint count; };
layout(set = 0, binding = 0) readonly buffer Words { uint words[]; };
layout(set = 0, binding = 1) readonly buffer Colors { vec4 colors[]; };
layout(set = 0, binding = 2) writeonly buffer Results { uint results[]; };

void main() {
    uint i = gl_GlobalInvocationID.x;
    if (i >= count) return;
    uint word = words[i];
    uint at = i * 12u;
    results[at + 0u] = floatBitsToUint(Depth16ToFloat(word & 0xFFFFu));
    vec4 c16 = RGBA16ToFloat4(word & 0xFFFFu);
    vec4 c32 = RGBA32ToFloat4(word);
    for (uint k = 0u; k < 4u; ++k) {
        results[at + 1u + k] = floatBitsToUint(c16[k]);
        results[at + 5u + k] = floatBitsToUint(c32[k]);
    }
    results[at + 9u] = Float4ToRGBA32(colors[i]);
    uint state = word;
    results[at + 10u] = floatBitsToUint(randomFloat(state));
    results[at + 11u] = state;
}
