#version 460
// Zeroes the 256 bins of the luminance histogram.
layout(local_size_x = 8, local_size_y = 8) in;
layout(set = 0, binding = 0) buffer Histogram { uint LuminanceHistogram[256]; };
void main() {
    uint index = gl_LocalInvocationIndex + gl_WorkGroupID.x * 64u;
    if (index < 256u) LuminanceHistogram[index] = 0u;
}
