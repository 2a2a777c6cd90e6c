// CPU versions of the shaders' colour and depth conversions (the same
// arithmetic, compiled from the same source as the shaders'), and a few small
// utilities shared with the debugger.
#pragma once

#include <cstdint>

namespace Kiln {

struct Float2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Float4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// A 16-bit depth value of the console (exponent and mantissa) as a depth in [0, 1].
float Depth16ToFloat(uint32_t z);
// A 5-bit channel widened to 8 bits, / 255.
float RGBA16ChannelToFloat(uint32_t v);
// RGBA5551: each 5-bit channel widened to 8 bits, alpha 1 or 0.
Float4 RGBA16ToFloat4(uint32_t c);
// 0xRRGGBBAA: each byte / 255.
Float4 RGBA32ToFloat4(uint32_t c);
// One channel x 255 clamped to [0, 255], rounded to nearest with an exact
// half rounding down; NaN gives 0.
uint32_t FloatToUint8(float v);
// Each channel x 255 clamped, rounded to nearest with an exact half rounding
// down (NaN gives 0), packed as 0xRRGGBBAA.
uint32_t Float4ToRGBA32(Float4 c);
// The arc cosine on [-1, 1] as the shaders compute it (within 2e-8).
float accurateAcos(float x);
// Advances a linear congruential state and returns a value in [0, 1) from its low 24 bits.
float randomFloat(uint32_t& state);
// The intersection of the line through p and q with the line through r and
// s; parallel lines give non-finite coordinates.
Float2 lineIntersection2D(Float2 p, Float2 q, Float2 r, Float2 s);
// (u, v) with p = a + u (b - a) + v (c - a), in x and y; a zero-area
// triangle gives non-finite values.
Float2 barycentricCoordinates(Float2 p, Float2 a, Float2 b, Float2 c);
// Store a value / zero at an address and return the address.
uint32_t* setU32(uint32_t* at, uint32_t value);
uint32_t* zeroU32(uint32_t* at);

}  // namespace Kiln
