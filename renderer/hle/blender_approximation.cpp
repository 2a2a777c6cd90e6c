#include "renderer/hle/blender_approximation.h"

#include <algorithm>

namespace Kiln {

namespace {

// P and M: 0 pixel, 1 memory, 2 blend colour, 3 fog colour.
// A: 0 pixel alpha, 1 fog alpha, 2 shade alpha, 3 zero.
// B: 0 one minus A, 1 memory alpha, 2 one, 3 zero.
struct BlendCycle {
    uint32_t p, a, m, b;
};
constexpr uint32_t kPixel = 0, kMemory = 1, kZeroAlpha = 3, kOneMinusA = 0, kZero = 3;

BlendCycle blendCycle(uint32_t omL, int cycle) {
    const uint32_t shift = cycle == 0 ? 18 : 16;
    return {(omL >> (shift + 12)) & 3, (omL >> (shift + 8)) & 3, (omL >> (shift + 4)) & 3, (omL >> shift) & 3};
}

bool passthrough(const BlendCycle& c) { return c.a == kZeroAlpha || c.b == kZero || (c.m == c.p && c.b == kOneMinusA); }
bool canOverflow(const BlendCycle& c) { return !passthrough(c) && c.b != kOneMinusA; }
bool usesMemoryColor(const BlendCycle& c) { return !passthrough(c) && (c.p == kMemory || c.m == kMemory); }

}  // namespace

BlenderApproximation blenderApproximation(uint32_t omL, uint32_t cycleType) {
    const BlendCycle c0 = blendCycle(omL, 0);
    const BlendCycle c1 = blendCycle(omL, 1);
    const int32_t used = cycleType == 1 ? 2 : (cycleType == 0 ? 1 : 0);
    const bool forceBlend = ((omL >> 14) & 1) != 0;
    const int32_t computed = forceBlend ? used : std::max(used - 1, 0);

    BlenderApproximation result;
    if (computed >= 1 && canOverflow(c0) && usesMemoryColor(c0)) result.simpleEmulation = false;
    if (computed >= 2 && (usesMemoryColor(c0) || (canOverflow(c1) && usesMemoryColor(c1)))) {
        result.simpleEmulation = false;
    }
    if (result.simpleEmulation) return result;

    const bool standard =
        c0.m == kMemory && c0.b == kOneMinusA && c1.p == kPixel && c1.m == kMemory && c1.b == kOneMinusA;
    if (standard && c0.p == kPixel && c0.a == 0 && c1.a == 0) {
        result.approximation = 1;
    } else if (standard && c0.p != kMemory) {
        result.approximation = 2;
    }
    return result;
}

}  // namespace Kiln
