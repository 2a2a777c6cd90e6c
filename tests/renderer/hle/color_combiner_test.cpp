#include "renderer/hle/color_combiner.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorCombiner, TextureUsage) {
    // Cycle-1 colour A (ccL bits 5-8) reads TEXEL1; everything else reads nothing.
    const uint64_t texel1InCycle1 = uint64_t(2) << 5;
    const uint64_t texel0InCycle0 = uint64_t(1) << 20;
    const uint32_t oneCycle = 0, twoCycle = 1u << 20, copy = 2u << 20, fill = 3u << 20;
    struct Case {
        uint64_t combine;
        uint32_t omH;
        uint32_t n;
        bool flag;
        bool uses;
    };
    const Case cases[] = {
        {texel1InCycle1, oneCycle, 0, false, true},  // the tile count sees texture 0 only
        {texel1InCycle1, oneCycle, 1, false, false},
        {texel1InCycle1, oneCycle, 1, true, true},   // the shader key still flags texture 1
        {texel1InCycle1, twoCycle, 0, false, true},  // cycle 1 swaps the textures
        {texel0InCycle0, twoCycle, 0, false, true},
        {texel0InCycle0, twoCycle, 1, false, false},
        {0, copy, 0, false, true},
        {0, copy, 1, false, false},
        {texel1InCycle1, fill, 0, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Kiln::ColorCombiner::usesTexture(c.combine, c.omH, c.n, c.flag), c.uses)
            << std::hex << c.combine << " " << c.omH << " " << c.n;
    }
}

}  // namespace
