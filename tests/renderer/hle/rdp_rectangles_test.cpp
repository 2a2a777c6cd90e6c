#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "renderer/hle/rdp.h"
#include "tests/support/rdp_fixture.h"

namespace Kiln {
namespace {

class RDPRectangles : public test::RDPFixture {
protected:
    // The texture coordinates of the last rectangle's six vertices.
    std::vector<float> lastTexcoords() {
        const std::vector<float>& all = workload().rdpTcFloats;
        return std::vector<float>(all.end() - 12, all.end());
    }
};

TEST_F(RDPRectangles, FillCycleRectanglesIncludeTheirLastPixel) {
    setCycleType(kFill);
    rdp().drawFillRect(0, 0, 1276, 956);
    const DrawCall& call = lastDrawCall();
    EXPECT_EQ(call.rect, FixedRect(0, 0, 1279, 959));
    EXPECT_EQ(call.rect.width(true, true), 320);
    EXPECT_EQ(call.rect.height(true, true), 240);
    EXPECT_EQ(call.triangleCount, 2u);
    WorkloadFramebufferPair& pair = workload().framebufferPairs[0];
    EXPECT_EQ(pair.colorAddress, 0x100000u);
    EXPECT_EQ(pair.lastProjection().type, Projection::Rectangle);
    EXPECT_EQ(pair.drawColorRect, FixedRect(0, 0, 1279, 959));
    EXPECT_TRUE(pair.drawDepthRect.isEmpty());  // no depth update in the other mode
    // Two triangles in rectangle space, colours zero.
    EXPECT_EQ(workload().rdpPosFloats,
              (std::vector<float>{-1, 1, 0, 1, 1, 1, 0, 1, -1, -1, 0, 1, 1, -1, 0, 1, 1, 1, 0, 1, -1, -1, 0, 1}));
    EXPECT_EQ(workload().rdpColFloats, std::vector<float>(24, 0.0f));
}

TEST_F(RDPRectangles, InvertedAndEmptyFillRectanglesDrawNothing) {
    rdp().drawFillRect(40, 40, 36, 80);
    rdp().drawFillRect(40, 40, 80, 36);
    rdp().drawFillRect(40, 40, 40, 80);  // no width outside fill and copy cycles
    EXPECT_EQ(workload().framebufferPairCount, 0u);
    EXPECT_TRUE(workload().rdpPosFloats.empty());
}

TEST_F(RDPRectangles, CopyModeSamplesOneTexelPerPixel) {
    setCycleType(kCopy);
    rdp().drawTexRect(0, 0, 28, 28, 0, 0, 0, 4096, 1024, false);
    const DrawCall& call = lastDrawCall();
    EXPECT_EQ(call.rect, FixedRect(0, 0, 31, 31));
    EXPECT_EQ(call.dsdx, 1024);
    EXPECT_EQ(call.textureOn, 1);
    EXPECT_EQ(call.textureLevels, 1);
    const std::vector<float> tc = lastTexcoords();
    EXPECT_FLOAT_EQ(tc[6], 8.0f);  // s at the right edge: 8 texels over 8 pixels
    EXPECT_FLOAT_EQ(tc[7], 8.0f);
}

TEST_F(RDPRectangles, TextureCoordinatesOfPlainFlippedAndOffsetRectangles) {
    struct Case {
        const char* name;
        int32_t uly;
        bool flip;
        int16_t dtdy;
        std::vector<float> texcoords;  // v0..v5 (s, t)
    };
    // A 16 x 8 rectangle from s = 1.0, t = 2.0 texels.
    const Case cases[] = {
        {"plain", 0, false, 1024, {1, 2, 17, 2, 1, 10, 17, 10, 17, 2, 1, 10}},
        // Flipped: s runs down the 8 rows, t along the 16 columns.
        {"flipped", 0, true, 1024, {1, 2, 1, 18, 9, 2, 9, 18, 1, 18, 9, 2}},
        // A top edge at 10.25 pixels moves t by (dtdy >> 5) / 32.
        // (The rectangle then covers 7 whole rows.)
        {"quarter top", 41, false, 2048, {1, 4, 17, 4, 1, 18, 17, 18, 17, 4, 1, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t top = c.uly;
        const int32_t bottom = (c.uly & ~3) + 32;
        rdp().drawTexRect(0, top, 64, bottom, 2, 32, 64, 1024, c.dtdy, c.flip);
        const std::vector<float> tc = lastTexcoords();
        for (size_t i = 0; i < tc.size(); ++i) EXPECT_FLOAT_EQ(tc[i], c.texcoords[i]) << i;
        EXPECT_EQ(lastDrawCall().textureTile, 2);
    }
}

TEST_F(RDPRectangles, RightEdgesJustShortOfTheScissorSnapToIt) {
    rdp().setScissor(0, 0, 0, 1280, 960);
    for (bool snapping : {true, false}) {
        enhancementConfig.fixRectLR = snapping;
        rdp().drawTexRect(0, 0, 1277, 958, 0, 0, 0, 1024, 1024, false);
        const DrawCall& call = lastDrawCall();
        EXPECT_EQ(call.rect.lrx, snapping ? 1280 : 1277);
        EXPECT_EQ(call.rect.lry, snapping ? 960 : 958);
    }
}

TEST_F(RDPRectangles, AlignmentsMoveRectanglesAndScissors) {
    ExtendedAlignment alignment;
    alignment.leftOrigin = 512;  // the middle of the 320-pixel image
    alignment.rightOrigin = 512;
    alignment.leftOffset = -8;
    alignment.topOffset = 4;
    rdp().drawFillRectAligned(0, 0, 40, 40, alignment);
    const DrawCall& call = lastDrawCall();
    EXPECT_EQ(call.rect, FixedRect(640 - 8, 4, 680, 40));
    EXPECT_EQ(call.rectLeftOrigin, 512);

    alignment.minX = 0;
    alignment.maxX = 1000;
    rdp().setScissorAligned(1, 0, 0, 640, 480, alignment);
    EXPECT_EQ(rdp().scissor(), FixedRect(632, 4, 1000, 480));
    EXPECT_EQ(rdp().scissorMode(), 1);
    EXPECT_EQ(rdp().scissorLeftOrigin(), 512);
    EXPECT_TRUE(state.drawStateChanges.isSet(DrawStateChange::Scissor));
}

TEST_F(RDPRectangles, TileBoundsCoverWhatTheScissorLeavesVisible) {
    // Copies sample tile 0.
    setCycleType(kCopy);
    rdp().setTile(0, 0, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0);
    rdp().setScissor(0, 0, 0, 40, 40);  // the top left 10 x 10 pixels of a 21 x 11 rectangle
    rdp().drawTexRect(0, 0, 80, 40, 0, 0, 0, 4096, 1024, false);
    const DrawCall& call = lastDrawCall();
    ASSERT_GE(call.tileCount, 1u);
    const DrawCallTile& tile = workload().callTiles[call.tileIndex];
    EXPECT_EQ(tile.minS, 0);
    EXPECT_EQ(tile.maxS, 10);
    EXPECT_EQ(tile.minT, 0);
    EXPECT_EQ(tile.maxT, 10);
}

TEST_F(RDPRectangles, TileBoundsLeaveOutCoordinatesThatAreNotFinite) {
    workload().callTiles.resize(1);
    state.drawCall.tileIndex = 0;
    state.drawCall.tileCount = 1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    rdp().extendTileBounds(nan, 5.5f);
    rdp().extendTileBounds(std::numeric_limits<float>::infinity(), -2.5f);
    rdp().applyTileBounds();  // as the draw closes
    const DrawCallTile& tile = workload().callTiles[0];
    EXPECT_EQ(tile.minS, DrawCallTile().minS);
    EXPECT_EQ(tile.maxS, DrawCallTile().maxS);
    EXPECT_EQ(tile.minT, -2);
    EXPECT_EQ(tile.maxT, 6);
}

TEST_F(RDPRectangles, RawTrianglesWithoutFiniteCoordinatesStillDraw) {
    // A perspective triangle with W = 0 reaches the RDP as infinities and NaN.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float positions[12] = {10, 10, 0, inf, nan, 20, 0, inf, 30, inf, 0, inf};
    const float texcoords[6] = {nan, nan, inf, inf, 0, 0};
    const float colors[12] = {};
    rdp().drawTris(1, positions, texcoords, colors, 0, 0);
    const DrawCall& call = lastDrawCall();
    EXPECT_EQ(call.triangleCount, 1u);
    EXPECT_EQ(workload().framebufferPairs[0].lastProjection().type, Projection::Triangle);
    // NaN and values past the 32-bit range count as INT_MIN: the left and top
    // edges fall back to the scissor's, the infinite bottom is left out.
    EXPECT_EQ(workload().framebufferPairs[0].drawColorRect, FixedRect(0, 0, 120, 80));
}

TEST_F(RDPRectangles, SettersMarkTheirBits) {
    struct Case {
        const char* name;
        void (*set)(RDP&);
        DrawStateChange bit;
        bool marksAgain;  // the same value set twice marks twice
    };
    const Case cases[] = {
        {"other mode", [](RDP& r) { r.setOtherMode(0x00100000, 0x30); }, DrawStateChange::OtherMode, false},
        {"combine", [](RDP& r) { r.setCombine(0x1234FC000000ull); }, DrawStateChange::Combine, false},
        {"blend colour", [](RDP& r) { r.setBlendColor(0x10203040); }, DrawStateChange::BlendColor, true},
        {"fog colour", [](RDP& r) { r.setFogColor(0x10203040); }, DrawStateChange::FogColor, true},
        {"env colour", [](RDP& r) { r.setEnvColor(0x10203040); }, DrawStateChange::EnvColor, true},
        {"prim colour", [](RDP& r) { r.setPrimColor(128, 16, 0x10203040); }, DrawStateChange::PrimColor, true},
        {"fill colour", [](RDP& r) { r.setFillColor(7); }, DrawStateChange::FillColor, true},
        {"prim depth", [](RDP& r) { r.setPrimDepth(0x8000 | 32767, 65535); }, DrawStateChange::PrimDepth, true},
        {"convert", [](RDP& r) { r.setConvert(1, 2, 3, 4, 5, 6); }, DrawStateChange::Convert, true},
        {"key", [](RDP& r) { r.setKeyR(255, 51); }, DrawStateChange::Key, true},
        {"texture image", [](RDP& r) { r.setTextureImage(0, 2, 8, 0x80100000); }, DrawStateChange::Texture, true},
        {"tile size", [](RDP& r) { r.setTileSize(1, 0, 0, 60, 60); }, DrawStateChange::Texture, true},
        {"extended flags", [](RDP& r) { r.setForceTrueBilerp(2); }, DrawStateChange::RDPExtended, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.drawStateChanges.clear();
        c.set(rdp());
        EXPECT_EQ(state.drawStateChanges.bits, 1u << static_cast<uint32_t>(c.bit));
        state.drawStateChanges.clear();
        c.set(rdp());
        EXPECT_EQ(state.drawStateChanges.isSet(c.bit), c.marksAgain);
    }
    EXPECT_FLOAT_EQ(rdp().blendColor()[1], 0x20 / 255.0f);
    EXPECT_FLOAT_EQ(rdp().primLOD()[0], 0.5f);
    EXPECT_FLOAT_EQ(rdp().primLOD()[1], 0.5f);
    EXPECT_NEAR(rdp().primDepth()[0], 1.0f, 1e-6);
    EXPECT_NEAR(rdp().primDepth()[1], 1.0f, 1e-6);
    EXPECT_EQ(rdp().combine().L, 0xFC000000u);
    EXPECT_EQ(rdp().combine().H, 0x1234u);
    EXPECT_FLOAT_EQ(rdp().keyScale[0], 0.2f);
    EXPECT_EQ(rdp().textureImage.address, 0x100000u);
    EXPECT_EQ(rdp().extendedFlags, 4u);
}

TEST_F(RDPRectangles, ImagesNoteAChangeOnlyWhenADifferentImageIsSet) {
    rdp().colorImage.changed = false;
    rdp().setColorImage(0, 2, 320, 0x80100000);  // the same image
    EXPECT_FALSE(rdp().colorImage.changed);
    rdp().setColorImage(0, 2, 640, 0x80100000);
    EXPECT_TRUE(rdp().colorImage.changed);
    rdp().setDepthImage(0x200000);
    EXPECT_TRUE(rdp().depthImage.changed);
    // With extended addressing, addresses above 16 MiB keep their high bits.
    state.setExtendedRDRAM(true);
    rdp().setDepthImage(0x81200000);
    EXPECT_EQ(rdp().depthImage.address, 0x01200000u);
}

TEST_F(RDPRectangles, StacksPushCopiesAndPopRestores) {
    rdp().setFogColor(0xFF000000);
    rdp().pushFogColor();
    rdp().setFogColor(0x00FF0000);
    EXPECT_FLOAT_EQ(rdp().fogColor()[0], 0.0f);
    state.drawStateChanges.clear();
    rdp().popFogColor();
    EXPECT_FLOAT_EQ(rdp().fogColor()[0], 1.0f);
    EXPECT_TRUE(state.drawStateChanges.isSet(DrawStateChange::FogColor));

    // Popping at depth 1 leaves the stack and marks nothing.
    state.drawStateChanges.clear();
    rdp().popFogColor();
    EXPECT_EQ(rdp().fogStackSize, 1);
    EXPECT_FLOAT_EQ(rdp().fogColor()[0], 1.0f);
    EXPECT_FALSE(state.drawStateChanges.any());

    for (int i = 0; i < 17; ++i) {
        rdp().pushFogColor();
        rdp().pushScissor();
        rdp().pushPrimColor();
    }
    EXPECT_EQ(rdp().fogStackSize, 16);
    EXPECT_EQ(rdp().scissorStackSize, 16);
    EXPECT_EQ(rdp().primStackSize, 16);
    EXPECT_EQ(rdp().scissor(), FixedRect(0, 0, 8192, 8192));
    EXPECT_EQ(rdp().scissorLeftOrigin(), kNoOrigin);
}

TEST_F(RDPRectangles, TheFramesEndResetsAlignmentsOnly) {
    ExtendedAlignment alignment;
    alignment.leftOffset = 12;
    rdp().setRectAlign(alignment);
    rdp().setScissorAlign(alignment);
    rdp().setRectExtensionMode(2);
    rdp().setForceUpscale2D(true);
    rdp().setFogColor(0x11223344);
    rdp().resetAlignment();
    EXPECT_EQ(rdp().rectAlignment, ExtendedAlignment());
    EXPECT_EQ(rdp().scissorAlignment, ExtendedAlignment());
    EXPECT_EQ(rdp().rectExtensionMode, 0);
    EXPECT_EQ(rdp().extendedFlags, 0u);
    EXPECT_FLOAT_EQ(rdp().fogColor()[0], 0x11 / 255.0f);
}

}  // namespace
}  // namespace Kiln
