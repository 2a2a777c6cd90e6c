#include "renderer/hle/draw_call_tiles.h"

#include <gtest/gtest.h>

namespace {

using Kiln::TileDescriptor;

// A 16-bit RGBA tile of 2^masks x 2^maskt texels spanning its masks exactly.
TileDescriptor squareTile(uint8_t mask, uint16_t line) {
    TileDescriptor d;
    d.fmt = 0;
    d.siz = 2;
    d.line = line;
    d.masks = mask;
    d.maskt = mask;
    d.lrs = static_cast<uint16_t>(((1u << mask) - 1) * 4);
    d.lrt = d.lrs;
    return d;
}

TEST(DrawCallTiles, TMEMNeedsAndSamplers) {
    struct Case {
        TileDescriptor d;
        uint8_t cms, cmt;
        uint32_t bytes;
        bool exceeds;
        uint32_t nativeSampler;
    };
    const TileDescriptor big = squareTile(6, 16);
    const TileDescriptor small = squareTile(5, 8);
    const Case cases[] = {
        {big, 0, 0, 8192, true, 1},     // 16 x 8 x 63 + ((64 << 2) >> 1)
        {small, 0, 0, 2048, false, 1},  // 8 x 8 x 31 + 64
        {small, 0, 1, 2048, false, 2}, {small, 0, 2, 2048, false, 3}, {small, 1, 0, 2048, false, 4},
        {small, 1, 1, 2048, false, 5}, {small, 1, 2, 2048, false, 6}, {small, 2, 0, 2048, false, 7},
        {small, 2, 1, 2048, false, 8}, {small, 3, 3, 2048, false, 9},
    };
    for (const Case& c : cases) {
        TileDescriptor d = c.d;
        d.cms = c.cms;
        d.cmt = c.cmt;
        Kiln::DrawCallTile tile;
        Kiln::RDPTile gpu;
        Kiln::buildDrawCallTile(d, 0, true, tile, gpu);
        EXPECT_EQ(Kiln::tmemSampleBytes(d.line, tile.sampleWidth, tile.sampleHeight, d.siz), c.bytes);
        EXPECT_EQ(tile.exceedsTMEM != 0, c.exceeds) << c.bytes;
        EXPECT_EQ(gpu.nativeSampler, c.nativeSampler) << int(c.cms) << " " << int(c.cmt);
        EXPECT_EQ(tile.valid, 1);
    }
}

TEST(DrawCallTiles, MasklessTilesClampAndLinelessTilesAreInvalid) {
    TileDescriptor d = squareTile(0, 8);
    d.lrs = 31 * 4;
    d.lrt = 15 * 4;
    Kiln::DrawCallTile tile;
    Kiln::RDPTile gpu;
    Kiln::buildDrawCallTile(d, 0x8000, true, tile, gpu);
    EXPECT_EQ(gpu.cms, 2u);
    EXPECT_EQ(gpu.cmt, 2u);
    EXPECT_EQ(tile.sampleWidth, 32);
    EXPECT_EQ(tile.sampleHeight, 16);
    EXPECT_EQ(tile.tlut, 0x8000u);
    EXPECT_EQ(tile.lineWidth, 32);  // 8 words of 16-bit texels

    // Texturing off samples one texel, clamped.
    TileDescriptor wrapped = squareTile(5, 8);
    Kiln::buildDrawCallTile(wrapped, 0, false, tile, gpu);
    EXPECT_EQ(gpu.lrs, gpu.uls);
    EXPECT_EQ(gpu.cms & 2, 2u);

    d.line = 0;
    Kiln::buildDrawCallTile(d, 0, true, tile, gpu);
    EXPECT_EQ(tile.valid, 0);
    EXPECT_EQ(gpu.stride, 0u);
}

TEST(DrawCallTiles, ShiftFactors) {
    const float expected[16] = {1.0f,      0.5f,       0.25f,      0.125f,     1.0f / 16,   1.0f / 32,
                                1.0f / 64, 1.0f / 128, 1.0f / 256, 1.0f / 512, 1.0f / 1024, 32.0f,
                                16.0f,     8.0f,       4.0f,       2.0f};
    for (uint8_t shift = 0; shift < 16; ++shift) EXPECT_EQ(Kiln::tileShiftFactor(shift), expected[shift]) << int(shift);
}

}  // namespace
