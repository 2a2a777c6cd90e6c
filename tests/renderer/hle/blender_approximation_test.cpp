#include "renderer/hle/blender_approximation.h"

#include <gtest/gtest.h>

namespace {

uint32_t blendSelects(uint32_t p0, uint32_t a0, uint32_t m0, uint32_t b0, uint32_t p1, uint32_t a1, uint32_t m1,
                      uint32_t b1) {
    return (p0 << 30) | (a0 << 26) | (m0 << 22) | (b0 << 18) | (p1 << 28) | (a1 << 24) | (m1 << 20) | (b1 << 16);
}

TEST(BlenderApproximation, FastPathsAndApproximations) {
    const uint32_t forceBlend = 1u << 14;
    struct Case {
        uint32_t omL;
        uint32_t cycleType;
        bool simple;
        uint32_t approximation;
    };
    const Case cases[] = {
        // Ordinary alpha blend in one cycle: simple.
        {blendSelects(0, 0, 1, 0, 0, 0, 1, 0) | forceBlend, 0, true, 0},
        // Two cycles, cycle 0 reading memory: the standard shape with pixel alpha.
        {blendSelects(0, 0, 1, 0, 0, 0, 1, 0) | forceBlend, 1, false, 1},
        // The same with fog colour first: approximation 2.
        {blendSelects(3, 2, 1, 0, 0, 0, 1, 0) | forceBlend, 1, false, 2},
        // Memory added with weight one in cycle 0: overflows, no standard shape.
        {blendSelects(1, 0, 0, 2, 0, 0, 0, 0) | forceBlend, 0, false, 0},
        // Without force blend one cycle computes nothing.
        {blendSelects(1, 0, 0, 2, 0, 0, 0, 0), 0, true, 0},
    };
    for (const Case& c : cases) {
        const Kiln::BlenderApproximation result = Kiln::blenderApproximation(c.omL, c.cycleType);
        EXPECT_EQ(result.simpleEmulation, c.simple) << std::hex << c.omL;
        EXPECT_EQ(result.approximation, c.approximation) << std::hex << c.omL;
    }
}

}  // namespace
