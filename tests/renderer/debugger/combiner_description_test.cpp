#include "renderer/debugger/combiner_description.h"

#include <gtest/gtest.h>

namespace Kiln {
namespace {

// Combine words with the colour fields of one cycle set (cycle 0 or 1).
CombineWords colorCycle(uint32_t cycle, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    if (cycle == 0) return {(a << 20) | (c << 15), (b << 28) | (d << 15)};
    return {(a << 5) | c, (b << 24) | (d << 6)};
}

// Other mode with a cycle type, force blend and the two blender cycles (P, A, M, B each).
uint64_t otherMode(uint32_t cycleType, bool forceBlend, BlenderInputs c0, BlenderInputs c1) {
    const uint32_t low = (c0.p << 30) | (c1.p << 28) | (c0.a << 26) | (c1.a << 24) | (c0.m << 22) | (c1.m << 20) |
                         (c0.b << 18) | (c1.b << 16) | (forceBlend ? 1u << 14 : 0u);
    return uint64_t(low) | (uint64_t(cycleType << 20) << 32);
}

TEST(CombinerFormula, NamesEachInputBesideItsRawField) {
    EXPECT_EQ(colorCombinerFormula(colorCycle(0, 1, 15, 4, 7), 0), "(C_TEXEL0(1) - C_ZERO(15)) * C_SHADE(4) + C_ZERO(7)");
    EXPECT_EQ(colorCombinerFormula(colorCycle(1, 6, 7, 15, 6), 1), "(C_ONE(6) - C_K4(7)) * C_K5(15) + C_ONE(6)");
    // The other cycle's fields stay out of the formula.
    EXPECT_EQ(colorCombinerFormula(colorCycle(1, 6, 7, 15, 6), 0),
              "(C_COMBINED(0) - C_COMBINED(0)) * C_COMBINED(0) + C_COMBINED(0)");
    // Alpha cycle 1: A 21-23, B 3-5, C 18-20, D 0-2 of the second word.
    const CombineWords alpha{0, (1u << 21) | (6u << 3) | (0u << 18) | 7u};
    EXPECT_EQ(alphaCombinerFormula(alpha, 1), "(A_TEXEL0(1) - A_ONE(6)) * A_LOD_FRACTION(0) + A_ZERO(7)");
}

TEST(CombinerFormula, FieldValuesMapToInputs) {
    EXPECT_STREQ(colorCombinerInputName(colorCombinerSubA(15)), "C_ZERO");
    for (uint32_t c = 16; c < 32; ++c) EXPECT_STREQ(colorCombinerInputName(colorCombinerMul(c)), "C_ZERO") << c;
    const std::pair<uint32_t (*)(uint32_t), std::array<uint32_t, 8>> colorTables[] = {
        {colorCombinerSubA, {0, 1, 2, 3, 4, 5, 19, 16}},
        {colorCombinerSubB, {0, 1, 2, 3, 4, 5, 6, 17}},
        {colorCombinerAdd, {0, 1, 2, 3, 4, 5, 19, 20}},
        {alphaCombinerMul, {6, 1, 2, 3, 4, 5, 7, 9}},
    };
    for (const auto& [map, expected] : colorTables) {
        for (uint32_t v = 0; v < 8; ++v) EXPECT_EQ(map(v), expected[v]) << v;
    }
    EXPECT_EQ(colorCombinerMul(6), 7u);
    EXPECT_EQ(colorCombinerMul(14), 15u);
    EXPECT_EQ(colorCombinerMul(15), 18u);
    EXPECT_STREQ(colorCombinerInputName(21), "C_UNKNOWN");
    EXPECT_STREQ(alphaCombinerInputName(10), "A_UNKNOWN");
}

TEST(DescribeBlender, CopyFillAndOneCycleWithoutForceBlendComputeNothing) {
    const BlenderInputs overFramebuffer{0, 0, 1, 0};
    for (uint32_t cycleType : {2u, 3u, 0u}) {
        const uint64_t mode = otherMode(cycleType, cycleType != 0, overFramebuffer, overFramebuffer);
        EXPECT_EQ(blenderCyclesComputed(mode), 0u) << cycleType;
        const BlenderDescription d = describeBlender(mode);
        EXPECT_TRUE(d.simpleEmulation);
        EXPECT_EQ(d.approximation, 0u);
        for (const BlenderCycleDescription& c : d.cycles) {
            EXPECT_FALSE(c.passthrough || c.numeratorCanOverflow || c.usesFramebufferColor);
        }
    }
    EXPECT_EQ(blenderCyclesUsed(otherMode(0, false, {}, {})), 1u);
    EXPECT_EQ(blenderCyclesUsed(otherMode(2, false, {}, {})), 0u);
}

TEST(DescribeBlender, TwoCycleBlendOverTheFramebufferIsApproximated) {
    const BlenderInputs overFramebuffer{0, 0, 1, 0};
    const BlenderDescription d = describeBlender(otherMode(1, true, overFramebuffer, overFramebuffer));
    EXPECT_TRUE(d.cycles[0].usesFramebufferColor);
    EXPECT_FALSE(d.cycles[0].passthrough);
    EXPECT_FALSE(d.cycles[0].numeratorCanOverflow);
    EXPECT_FALSE(d.simpleEmulation);
    EXPECT_EQ(d.approximation, 1u);
    // The blend colour as cycle 0's P asks for the second approximation.
    EXPECT_EQ(describeBlender(otherMode(1, true, {2, 0, 1, 0}, overFramebuffer)).approximation, 2u);
    // The framebuffer as cycle 0's P (1) beside the blend colour approximates neither way.
    const BlenderDescription readP = describeBlender(otherMode(1, true, {1, 0, 2, 0}, overFramebuffer));
    EXPECT_FALSE(readP.simpleEmulation);
    EXPECT_EQ(readP.approximation, 0u);
}

TEST(DescribeBlender, AZeroIsAPassthroughThatNeverOverflows) {
    // One cycle with force blend: A zero, B the framebuffer alpha.
    const BlenderDescription d = describeBlender(otherMode(0, true, {1, 3, 2, 1}, {}));
    EXPECT_TRUE(d.cycles[0].passthrough);
    EXPECT_FALSE(d.cycles[0].numeratorCanOverflow);
    EXPECT_TRUE(d.cycles[0].usesFramebufferColor);
    EXPECT_TRUE(d.simpleEmulation);
    // The same B with a real A overflows over the framebuffer: no simple path,
    // and one computed cycle is never approximated.
    const BlenderDescription overflow = describeBlender(otherMode(0, true, {1, 0, 2, 1}, {}));
    EXPECT_TRUE(overflow.cycles[0].numeratorCanOverflow);
    EXPECT_FALSE(overflow.simpleEmulation);
    EXPECT_EQ(overflow.approximation, 0u);
}

}  // namespace
}  // namespace Kiln
