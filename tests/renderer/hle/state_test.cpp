#include "renderer/hle/state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "core/guest/guest_memory.h"
#include "renderer/base/application_configuration.h"
#include "renderer/base/user_configuration.h"
#include "renderer/gpu/present_queue.h"
#include "renderer/gpu/raster_shader_cache.h"
#include "renderer/gpu/workload.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/textures/texture_cache.h"
#include "tests/support/exact_line.h"
#include "tests/support/frame_road.h"

namespace {

using Kiln::Projection;
using Kiln::Workload;

// The State's draw-call bookkeeping on a workload ring with no threads.
class StateDrawCalls : public ::testing::Test {
protected:
    StateDrawCalls() : state(nullptr, nullptr, nullptr) {
        state.ext.workloadQueue = &queue;
        workload().addFramebufferPair(0x100000, 0, 2, 320, 0x200000);
        workload().framebufferPairs[0].addProjection(Projection::Perspective, 1);
        state.drawStateChanges.clear();
    }
    Workload& workload() { return queue.workloads[queue.writeCursor]; }
    // A triangle as the primitive paths add it.
    void triangle() {
        state.checkDrawState();
        state.drawStateChanges.clear();  // what loading the state does to the mask
        state.drawCall.triangleCount += 1;
    }
    const Projection& projection() { return workload().framebufferPairs[0].projections[0]; }

    Kiln::WorkloadQueue queue;
    Kiln::State state;
};

TEST_F(StateDrawCalls, TrianglesShareADrawUntilAChange) {
    triangle();
    triangle();
    state.updateDrawStatusAttribute(Kiln::DrawStateChange::PrimColor);
    triangle();
    state.flush();
    ASSERT_EQ(projection().drawCallCount, 2u);
    EXPECT_EQ(projection().drawCalls[0].triangleCount, 2u);
    EXPECT_EQ(projection().drawCalls[1].triangleCount, 1u);
    EXPECT_EQ(projection().drawCalls[1].callIndex, 1u);
    // Each draw keeps the mask that closed it.
    EXPECT_EQ(projection().drawCalls[0].drawStateChanges, 1u << 12);
    EXPECT_EQ(projection().drawCalls[1].drawStateChanges, 0u);
    EXPECT_EQ(workload().drawCallCount, 2u);

    state.flush();  // a flush after a flush does nothing
    EXPECT_EQ(projection().drawCallCount, 2u);
    EXPECT_EQ(workload().drawCallCount, 2u);
}

TEST_F(StateDrawCalls, MarkersListTheirDrawsAndVertexTestsCountIndices) {
    int marker = 0;
    state.beginExtendedMarker(&marker);
    triangle();
    state.drawCall.vertexTestMode = 1;
    state.flush();
    state.drawCall.vertexTestMode = 0;
    triangle();
    triangle();
    state.endExtendedMarker();
    ASSERT_EQ(workload().markers.size(), 1u);
    EXPECT_EQ(workload().markers[0].drawCallIndex, 0);
    EXPECT_EQ(workload().markers[0].drawCount, 2u);
    EXPECT_EQ(workload().vertexTestIndexCount, 6u);
    state.endExtendedMarker();  // no marker: nothing
    EXPECT_EQ(workload().markers.size(), 1u);
}

TEST_F(StateDrawCalls, PerFrameValuesReturnToTheirDefaults) {
    state.setRefreshRate(30);
    state.setTexcoordPeriod(400, -8);
    state.setDitherNoiseStrength(512);
    EXPECT_EQ(state.texcoordPeriod[0], 100.0f);
    EXPECT_EQ(state.texcoordPeriod[1], -2.0f);
    EXPECT_EQ(state.ditherNoiseStrength, 0.5f);
    state.resetPerFrameValues();
    EXPECT_EQ(state.refreshRateOverride, 0xFFFF);
    EXPECT_EQ(state.texcoordPeriod[0], 8092.0f);
    EXPECT_EQ(state.ditherNoiseStrength, 1.0f);
}

// Other mode H: one-cycle unless stated, texture LOD in bit 16.
constexpr uint32_t kFillCycle = 3u << 20;
constexpr uint32_t kTwoCycle = 1u << 20;
constexpr uint32_t kTextureLOD = 1u << 16;
// Other mode L: Z compare and Z update.
constexpr uint32_t kZCompare = 1u << 4;
constexpr uint32_t kZUpdate = 1u << 5;

uint32_t blendSelects(uint32_t p0, uint32_t a0, uint32_t m0, uint32_t b0, uint32_t p1, uint32_t a1, uint32_t m1,
                      uint32_t b1) {
    return (p0 << 30) | (a0 << 26) | (m0 << 22) | (b0 << 18) | (p1 << 28) | (a1 << 24) | (m1 << 20) | (b1 << 16);
}

Kiln::TileDescriptor tile16(uint8_t masks, uint8_t maskt, uint16_t line) {
    Kiln::TileDescriptor d;
    d.fmt = 0;
    d.siz = 2;
    d.line = line;
    d.masks = masks;
    d.maskt = maskt;
    return d;
}

// The State on a workload ring with no threads, with its configurations.
class FrameAssembly : public ::testing::Test {
protected:
    FrameAssembly() : state(nullptr, &miInterrupts, &countInterrupt) {
        state.ext.workloadQueue = &queue;
        state.ext.userConfig = &userConfig;
        state.ext.emulatorConfig = &emulatorConfig;
        state.ext.enhancementConfig = &enhancementConfig;
        state.ext.rasterShaderCache = &shaderCache;
        interrupts = 0;
    }
    Workload& workload() { return queue.workloads[queue.writeCursor]; }
    Kiln::WorkloadFramebufferPair& pair(uint32_t index) { return workload().framebufferPairs[index]; }

    // Opens a pair as the RDP does before a primitive.
    void openPair(uint32_t color, uint8_t siz, uint16_t width, uint32_t depth) {
        state.flush();
        if (workload().framebufferPairCount > 0) state.submitFramebufferPair(Kiln::FlushReason::ColorImageChanged);
        workload().addFramebufferPair(color, 0, siz, width, depth);
        state.updateDrawStatusAttribute(Kiln::DrawStateChange::FramebufferPair);
    }
    // One closed draw of `triangles` triangles in a projection of the type.
    Kiln::DrawCall& draw(uint32_t type, uint32_t omH, uint32_t omL, uint32_t triangles = 1) {
        Kiln::WorkloadFramebufferPair& current = pair(workload().currentFramebufferPairIndex());
        if (!current.lastProjectionIs(0, type)) {
            state.flush();
            current.addProjection(type, 0);
        }
        state.drawCall.otherMode = uint64_t(omL) | (uint64_t(omH) << 32);
        state.drawCall.triangleCount = triangles;
        state.flush();
        Kiln::Projection& projection = current.lastProjection();
        return projection.drawCalls[projection.drawCallCount - 1];
    }
    // Loads the draw state with the texture and the combiner marked.
    void loadTiles(uint64_t combine, uint32_t omH, uint8_t textureTile = 0, uint8_t levels = 1, uint8_t on = 1) {
        state.rdp->combineStack[0] = {static_cast<uint32_t>(combine), static_cast<uint32_t>(combine >> 32)};
        state.rdp->otherMode = {0, omH};
        state.drawCall.textureTile = textureTile;
        state.drawCall.textureLevels = levels;
        state.drawCall.textureOn = on;
        state.drawStateChanges.clear();
        state.updateDrawStatusAttribute(Kiln::DrawStateChange::Combine);
        state.updateDrawStatusAttribute(Kiln::DrawStateChange::OtherMode);
        state.loadDrawState();
    }

    static void countInterrupt() { interrupts += 1; }
    static inline int interrupts = 0;

    uint32_t miInterrupts = 0;
    Kiln::WorkloadQueue queue;
    Kiln::UserConfiguration userConfig;
    Kiln::EmulatorConfiguration emulatorConfig;
    Kiln::EnhancementConfiguration enhancementConfig;
    Kiln::RasterShaderCache shaderCache{0, 1};  // no compile threads: submissions stay queued
    Kiln::State state;
};

// TEXEL0 and TEXEL1 in the cycle-1 colour A field (ccL bits 5-8).
constexpr uint64_t kReadsTexel0 = 1u << 5;
constexpr uint64_t kReadsTexel1 = 2u << 5;
// TEXEL1 in the cycle-0 colour A field (ccL bits 20-23): texture 1 in two cycles.
constexpr uint64_t kReadsTexel1First = 2u << 20;

TEST_F(FrameAssembly, InterruptsSetTheirBitAndCallTheCallback) {
    state.dpInterrupt();
    EXPECT_EQ(miInterrupts, 0x20u);
    state.spInterrupt();
    EXPECT_EQ(miInterrupts, 0x21u);
    EXPECT_EQ(interrupts, 2);
}

TEST_F(FrameAssembly, TileCountsFollowTheCombinerOrTheTextureLevels) {
    openPair(0x100000, 2, 320, 0x200000);
    for (uint32_t slot = 0; slot < 8; ++slot) state.rdp->tiles[slot] = tile16(5, 5, static_cast<uint16_t>(slot + 1));

    // TEXEL1 in one cycle reads texture 0: one tile.
    loadTiles(kReadsTexel1, 0);
    EXPECT_EQ(state.drawCall.tileCount, 1u);
    EXPECT_EQ(state.drawCall.tileIndex, 0u);
    loadTiles(0, 0);
    EXPECT_EQ(state.drawCall.tileCount, 0u);
    loadTiles(kReadsTexel1, kTwoCycle);  // in the second cycle texel 1 is texture 0
    EXPECT_EQ(state.drawCall.tileCount, 1u);
    loadTiles(kReadsTexel1First, kTwoCycle);
    EXPECT_EQ(state.drawCall.tileCount, 2u);

    // Texture LOD at level 7 takes eight slots from tile 3, wrapping after 7.
    const size_t before = workload().rdpTiles.size();
    loadTiles(kReadsTexel0, kTextureLOD, 3, 8);
    ASSERT_EQ(state.drawCall.tileCount, 8u);
    EXPECT_EQ(state.drawCall.tileIndex, before);
    ASSERT_EQ(workload().rdpTiles.size(), before + 8);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(workload().rdpTiles[before + i].stride, (((3 + i) & 7) + 1) * 8) << i;
        EXPECT_EQ(workload().callTiles[before + i].valid, 1);
    }
}

TEST_F(FrameAssembly, TilesTakeTheirTMEMNeedsSamplersAndForcedHashes) {
    openPair(0x100000, 2, 320, 0x200000);
    struct Case {
        Kiln::TileDescriptor d;
        uint8_t exceedsTMEM;
        uint32_t cms;
    };
    const Case cases[] = {
        {tile16(6, 6, 16), 1, 0},  // 64x64 16-bit: 8192 bytes
        {tile16(5, 5, 8), 0, 0},   // 32x32 16-bit: 2048 bytes
        {tile16(0, 5, 8), 0, 2},   // no mask, no clamp: samples clamped
    };
    for (const Case& c : cases) {
        state.rdp->tiles[0] = c.d;
        state.rdp->forcedHashes[0] = 0x1234;
        loadTiles(kReadsTexel0, 0);
        const Kiln::DrawCallTile& tile = workload().callTiles[state.drawCall.tileIndex];
        EXPECT_EQ(tile.exceedsTMEM, c.exceedsTMEM) << int(c.d.masks);
        EXPECT_EQ(workload().rdpTiles[state.drawCall.tileIndex].cms, c.cms) << int(c.d.masks);
        EXPECT_EQ(tile.tmemHash, 0x1234u);
        EXPECT_EQ(tile.fromFramebuffer, 0);
    }

    // Wrap, mirror and clamp on each axis select samplers 1..9.
    const uint8_t modes[3] = {0, 1, 2};
    uint32_t expected = 1;
    for (uint8_t s : modes) {
        for (uint8_t t : modes) {
            Kiln::TileDescriptor d = tile16(5, 5, 8);
            d.cms = s;
            d.cmt = t;
            d.lrs = d.lrt = 31 * 4;  // the clamp spans its mask exactly
            state.rdp->tiles[0] = d;
            loadTiles(kReadsTexel0, 0);
            EXPECT_EQ(workload().rdpTiles[state.drawCall.tileIndex].nativeSampler, expected) << int(s) << int(t);
            expected += 1;
        }
    }
}

TEST_F(FrameAssembly, DrawsTakeTheLoadsRecordedSinceThePreviousDraw) {
    openPair(0x100000, 2, 320, 0x200000);
    state.rdp->tiles[0] = tile16(5, 5, 8);
    workload().loadOperations.resize(2);
    loadTiles(kReadsTexel0, 0);
    EXPECT_EQ(state.drawCall.loadIndex, 0u);
    EXPECT_EQ(state.drawCall.loadCount, 2u);
    draw(Projection::Perspective, 0, 0);
    workload().loadOperations.resize(3);
    loadTiles(kReadsTexel0, 0);
    EXPECT_EQ(state.drawCall.loadIndex, 2u);
    EXPECT_EQ(state.drawCall.loadCount, 1u);
}

void setLight(Kiln::RSPLightSlot& slot, uint8_t r, uint8_t g, uint8_t b, int8_t x, int8_t y, int8_t z) {
    const uint8_t guest[12] = {r, g, b, 0, r, g, b, 0, uint8_t(x), uint8_t(y), uint8_t(z), 0};
    for (uint32_t n = 0; n < 12; ++n) slot.bytes[n ^ 3] = guest[n];
}

TEST_F(FrameAssembly, LightSamplesMergeDirectionsAndNeverReadPastTheLastSlot) {
    openPair(0x100000, 2, 320, 0x200000);
    for (uint32_t i = 0; i < 7; ++i) setLight(state.rsp->lights[i], 255, 0, 0, int8_t(i), 127, 0);
    setLight(state.rsp->lights[1], 0, 255, 0, 0, 127, 0);  // the same direction as light 0
    setLight(state.rsp->lights[7], 51, 102, 0, 0, 0, 0);   // the ambient colour
    state.rsp->lightCount = 8;  // one more than the slots can hold with the ambient
    state.drawStateChanges.clear();
    state.updateDrawStatusAttribute(Kiln::DrawStateChange::Lights);
    state.loadDrawState();
    ASSERT_TRUE(state.lightsUsed);
    draw(Projection::Perspective, 0, 0);

    const Projection& projection = pair(0).lastProjection();
    ASSERT_EQ(projection.lightSamples.size(), 6u);
    const Kiln::LightSample& merged = projection.lightSamples[0];
    EXPECT_EQ(merged.weight, 2.0f);
    EXPECT_EQ(merged.color[0], 1.0f);
    EXPECT_EQ(merged.color[1], 1.0f);
    EXPECT_EQ(merged.direction[1], 1.0f);
    EXPECT_EQ(projection.ambientSampleCount, 1u);
    EXPECT_FLOAT_EQ(projection.ambientSum[0], 0.2f);
    EXPECT_FLOAT_EQ(projection.ambientSum[1], 0.4f);
}

TEST_F(FrameAssembly, ClosingAPairMovesThePendingWorkAndRecordsItsWrites) {
    Kiln::Framebuffer& below = state.framebufferManager.get(0x120000, 2, 320, 240);
    below.changedBytes = 0;
    state.displayListAddress = 0x4000;
    openPair(0x100000, 2, 320, 0x200000);
    state.pendingFramebufferAddresses = {0x300000};
    state.pendingFramebufferOperations.resize(2);
    pair(0).drawColorRect = Kiln::FixedRect(0, 0, 320 * 4, 240 * 4);
    Kiln::Framebuffer& color = state.framebufferManager.get(0x100000, 2, 320, 1);
    color.changedBytes = 200000;
    color.clearChangeFlags();

    state.submitFramebufferPair(Kiln::FlushReason::ColorImageChanged);
    EXPECT_EQ(pair(0).flushReason, 3u);
    EXPECT_EQ(pair(0).framebufferAddresses, std::vector<uint32_t>{0x300000});
    EXPECT_EQ(pair(0).startOperations.size(), 2u);
    EXPECT_TRUE(state.pendingFramebufferAddresses.empty());
    EXPECT_TRUE(state.pendingFramebufferOperations.empty());
    EXPECT_EQ(color.height, 240u);
    EXPECT_EQ(color.ramBytes, 240u * 320 * 2);
    EXPECT_EQ(color.changedBytes, 200000u - 240 * 320 * 2);
    EXPECT_EQ(color.writeTimestamp, 1u);
    EXPECT_TRUE(below.overwritten);
    EXPECT_EQ(pair(0).displayListAddress, 0x4000u);
    EXPECT_EQ(workload().closedPairCount, 1u);
    EXPECT_TRUE(state.rdp->colorImage.changed);

    // With every pair closed nothing happens.
    state.submitFramebufferPair(Kiln::FlushReason::DepthImageChanged);
    EXPECT_EQ(pair(0).flushReason, 3u);
    EXPECT_EQ(workload().closedPairCount, 1u);
    EXPECT_EQ(state.framebufferManager.writeCounter, 1u);
}

TEST_F(FrameAssembly, AOneRowAreaWritesOnlyTheDrawnWidth) {
    openPair(0x100000, 2, 320, 0x200000);
    pair(0).drawColorRect = Kiln::FixedRect(0, 0, 40 * 4 + 2, 4);
    pair(0).drawDepthRect = Kiln::FixedRect(0, 0, 10 * 4, 4);
    pair(0).depthWrite = 1;
    state.submitFramebufferPair(Kiln::FlushReason::ProcessDisplayListsEnd);
    EXPECT_EQ(state.framebufferManager.find(0x100000)->ramBytes, 41u * 2);
    const Kiln::Framebuffer* depth = state.framebufferManager.find(0x200000);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->ramBytes, 10u * 2);
    EXPECT_EQ(depth->lastWriteFmt, 5);
    EXPECT_EQ(depth->writeTimestamp, 1u);
}

TEST_F(FrameAssembly, ADepthClearMarksThePreviousPair) {
    struct Case {
        uint32_t firstOmH;
        uint32_t firstType;
        uint8_t flags;
    };
    const Case cases[] = {
        {kFillCycle, Projection::Rectangle, 1},  // fill rectangles into the depth buffer
        {0, Projection::Rectangle, 0},           // a textured rectangle is no clear
        {kFillCycle, Projection::Triangle, 0},
    };
    for (const Case& c : cases) {
        workload().begin(1);
        openPair(0x200000, 2, 320, 0x300000);
        draw(c.firstType, c.firstOmH, 0);
        openPair(0x100000, 2, 320, 0x200000);
        draw(Projection::Perspective, 0, kZCompare);
        state.submitFramebufferPair(Kiln::FlushReason::ProcessDisplayListsEnd);
        EXPECT_EQ(pair(0).flags, c.flags) << c.firstType << " " << c.firstOmH;
    }
}

TEST_F(FrameAssembly, AnEmptyFrameClosesNoPairAndAReusedPairOpensAgain) {
    state.submitFramebufferPair(Kiln::FlushReason::ProcessDisplayListsEnd);
    state.movePendingIntoLastPair(workload());
    EXPECT_EQ(workload().framebufferPairCount, 0u);
    EXPECT_EQ(workload().closedPairCount, 0u);

    // Pending operations without a pair get one at the RDP's images.
    state.rdp->colorImage = {0x100000, 0, 2, 320, false};
    state.pendingFramebufferAddresses = {0x300000};
    state.movePendingIntoLastPair(workload());
    ASSERT_EQ(workload().framebufferPairCount, 1u);
    EXPECT_EQ(pair(0).colorAddress, 0x100000u);
    EXPECT_EQ(pair(0).framebufferAddresses, std::vector<uint32_t>{0x300000});

    // An empty pair closed and taken again for the next images is open again.
    workload().begin(2);
    openPair(0x100000, 2, 320, 0x200000);
    openPair(0x110000, 2, 320, 0x200000);
    EXPECT_EQ(workload().framebufferPairCount, 1u);
    EXPECT_EQ(workload().closedPairCount, 0u);
    pair(0).drawColorRect = Kiln::FixedRect(0, 0, 4, 4);
    state.submitFramebufferPair(Kiln::FlushReason::ProcessDisplayListsEnd);
    EXPECT_EQ(workload().closedPairCount, 1u);
    EXPECT_NE(state.framebufferManager.find(0x110000), nullptr);
}

TEST_F(FrameAssembly, ShaderFlags) {
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t omH;
        uint32_t omL;
        int16_t dsdx;
        uint32_t extendedDrawFlags;
        bool threePoint;
        uint32_t expected;
    };
    constexpr uint32_t kCommon3D = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 27);
    const Case cases[] = {
        {"perspective", Projection::Perspective, 0, 0, 0, 0, true, kCommon3D},
        {"unscaled rectangle", Projection::Rectangle, 0, 0, 0x400, 0, true, 1u | (1u << 1) | (1u << 3)},
        {"scaled rectangle", Projection::Rectangle, 0, 0, 0x200, 0, true, 1u | (1u << 1) | (1u << 3) | (1u << 27)},
        {"forced upscale", Projection::Rectangle, 0, 0, 0x400, 1, true, 1u | (1u << 1) | (1u << 3) | (1u << 27)},
        {"triangle", Projection::Triangle, 0, 0, 0, 0, true, (1u << 1) | (1u << 3) | (1u << 27)},
        {"no three-point", Projection::Perspective, 0, 0, 0, 0, false, kCommon3D | (1u << 4)},
        {"always bilinear", Projection::Perspective, 0, 0, 0, 4, true, kCommon3D | (1u << 4)},
        {"bilinear with bilerp", Projection::Perspective, 2u << 12, 0, 0, 2, true, kCommon3D | (1u << 4)},
        {"bilerp mode without bilerp", Projection::Perspective, 0, 0, 0, 2, true, kCommon3D},
        {"forced scale LOD", Projection::Perspective, kTextureLOD, 0, 0, 8, true, kCommon3D | (1u << 28)},
        {"approximation 1", Projection::Perspective, kTwoCycle, blendSelects(0, 0, 1, 0, 0, 0, 1, 0) | (1u << 14), 0,
         0, true, kCommon3D | (1u << 5)},
        {"approximation 2", Projection::Perspective, kTwoCycle, blendSelects(3, 2, 1, 0, 0, 0, 1, 0) | (1u << 14), 0,
         0, true, kCommon3D | (2u << 5)},
    };
    for (const Case& c : cases) {
        userConfig.threePointFiltering = c.threePoint;
        Kiln::DrawCall call;
        call.otherMode = uint64_t(c.omL) | (uint64_t(c.omH) << 32);
        call.dsdx = call.dtdy = c.dsdx;
        call.extendedDrawFlags = c.extendedDrawFlags;
        call.noN = 1;
        call.geometryMode = 0x3;
        call.cullBothMask = 0x1;
        call.smoothShadingMask = 0x2;
        EXPECT_EQ(state.shaderFlags(call, c.type, workload()), c.expected) << c.name;
    }
}

TEST_F(FrameAssembly, ShaderFlagsOfTiles) {
    openPair(0x100000, 2, 320, 0x200000);
    Kiln::TileDescriptor wrap = tile16(5, 5, 8);
    Kiln::TileDescriptor clamp = tile16(5, 5, 8);
    clamp.cms = clamp.cmt = 2;
    state.rdp->tiles[0] = wrap;
    state.rdp->tiles[1] = clamp;
    state.sampleCountIndex = 3;

    // Two tiles that differ under texture LOD are dynamic: no per-tile bits.
    loadTiles(kReadsTexel0, kTextureLOD, 0, 2);
    uint32_t flags = state.shaderFlags(state.drawCall, Projection::Perspective, workload());
    EXPECT_EQ(flags >> 30, 3u);
    EXPECT_NE(flags & (1u << 7), 0u);
    EXPECT_EQ(flags & ((0xFFu << 9) | (0xFFu << 19)), 0u);

    // Without LOD the second tile gives the second modes: clamp (2) on both axes.
    loadTiles(kReadsTexel1First, kTwoCycle, 0, 1);
    flags = state.shaderFlags(state.drawCall, Projection::Perspective, workload());
    EXPECT_EQ(flags & (1u << 7), 0u);
    EXPECT_EQ((flags >> 9) & 0xF, 0u);
    EXPECT_EQ((flags >> 13) & 0xF, 0xAu);
    EXPECT_NE(flags & (1u << 18), 0u);  // the two-cycle combiner reads texture 1

    // A tile that exceeds TMEM sets the fallback bit.
    state.rdp->tiles[0] = tile16(6, 6, 16);
    loadTiles(kReadsTexel0, 0);
    EXPECT_NE(state.shaderFlags(state.drawCall, Projection::Perspective, workload()) & (1u << 8), 0u);
}

TEST_F(FrameAssembly, FillDrawsAreDescribedButNotSubmitted) {
    openPair(0x100000, 2, 320, 0x200000);
    draw(Projection::Rectangle, kFillCycle, 0, 2);
    draw(Projection::Triangle, kFillCycle, 0, 3);
    state.finalizeDrawCalls(workload());
    ASSERT_EQ(workload().renderParams.size(), 2u);
    ASSERT_EQ(workload().rdpParams.size(), 2u);
    const Kiln::DrawCall& rectangle = pair(0).projections[0].drawCalls[0];
    const Kiln::DrawCall& triangle = pair(0).projections[1].drawCalls[0];
    EXPECT_EQ(rectangle.shaderDescription.omH, kFillCycle);
    EXPECT_EQ(workload().renderParams[0], rectangle.shaderDescription);
    EXPECT_EQ(rectangle.rawFaceIndicesStart, 0u);
    EXPECT_EQ(triangle.rawFaceIndicesStart, 6u);
    EXPECT_EQ(triangle.interpolationEnabled, 1);
}

TEST_F(FrameAssembly, OtherDrawsGoToTheShaderCache) {
    openPair(0x100000, 2, 320, 0x200000);
    draw(Projection::Perspective, 0, 0);
    draw(Projection::Perspective, 0, 0);
    draw(Projection::Perspective, 1u << 20, 0);
    state.finalizeDrawCalls(workload());
    // Two distinct descriptions: the repeated one is queued once.
    EXPECT_EQ(shaderCache.pendingShaderCount(), 2u);
}

TEST_F(FrameAssembly, TileWarningsOnlyInDeveloperMode) {
    for (bool developer : {false, true}) {
        userConfig.developerMode = developer;
        workload().begin(1);
        openPair(0x100000, 2, 320, 0x200000);
        Kiln::TileDescriptor d = tile16(6, 6, 16);
        d.cms = 2;
        d.uls = 8;  // clamped with the left edge right of the right one
        state.rdp->tiles[0] = d;
        loadTiles(kReadsTexel0, 0);
        state.checkTiles(workload());
        // The flags take effect either way.
        EXPECT_EQ(workload().callTiles[0].exceedsTMEM, 1);
        if (!developer) {
            EXPECT_TRUE(workload().messages.empty());
            continue;
        }
        ASSERT_EQ(workload().messages.size(), 2u);
        EXPECT_EQ(workload().messages[0].kind, Kiln::WorkloadMessage::Tile);
        EXPECT_EQ(workload().messages[0].text,
                  "Texture tile #0: The tile uses horizontal clamp, but the left coordinate is a higher value than "
                  "the right coordinate. Only one column of pixels can be used.");
        EXPECT_EQ(workload().messages[1].text,
                  "Texture tile #0: The tile can sample more bytes than what TMEM can hold due to using a big mask "
                  "or big clamp coordinates. Unable to provide a fast path for texture sampling.");
    }
}

TEST_F(FrameAssembly, TileChecksNarrowBigClampsToTheSampledTexels) {
    openPair(0x100000, 2, 320, 0x200000);
    Kiln::TileDescriptor d = tile16(0, 0, 2);
    d.lrs = d.lrt = 0xFFFC;  // a clamp 16384 texels wide
    state.rdp->tiles[0] = d;
    loadTiles(kReadsTexel0, 0);
    Kiln::DrawCallTile& tile = workload().callTiles[0];
    ASSERT_EQ(tile.exceedsTMEM, 1);
    tile.minS = tile.minT = 0;
    tile.maxS = 99;
    tile.maxT = 9;
    state.checkTiles(workload());
    EXPECT_EQ(tile.sampleWidth, 99u);
    EXPECT_EQ(tile.sampleHeight, 9u);
    EXPECT_EQ(tile.exceedsTMEM, 0);

    // Bounds whose scaled values leave the 32-bit range convert to defined values.
    state.rdp->tiles[0].shifts = state.rdp->tiles[0].shiftt = 11;  // x32
    loadTiles(kReadsTexel0, 0);
    Kiln::DrawCallTile& wide = workload().callTiles[workload().callTiles.size() - 1];
    wide.minS = wide.minT = -2147483647 - 1;
    wide.maxS = wide.maxT = 2147483647;
    state.checkTiles(workload());
    EXPECT_LE(wide.sampleWidth, 16384u);
}

// A draw tile sampling tile copy `copy` (16-bit RGBA, 64 x 32 as 8-bit
// texels) that needs reinterpretation, as building the tile range leaves it.
Kiln::DrawCallTile reinterpretedTile(uint64_t copy, uint8_t siz, uint8_t fmt, uint16_t uls) {
    Kiln::DrawCallTile tile;
    tile.descriptor.siz = siz;
    tile.descriptor.fmt = fmt;
    tile.descriptor.line = 8;
    tile.descriptor.uls = uls;
    tile.tmemHash = copy;
    tile.valid = 1;
    tile.fromTileCopy = 1;
    tile.reinterpret = 1;
    tile.tileCopyWidth = 64;
    tile.tileCopyHeight = 32;
    tile.tileCopySiz = 2;
    tile.tileCopyFmt = 0;
    return tile;
}

TEST_F(FrameAssembly, AReinterpretedRectangleTileKeepsOneTexelInEachStepOfItsCopy) {
    // A rectangle stepping k texels a pixel (a power of two of at least 2,
    // whole) over a copy of a larger pixel size, from a whole texel, samples
    // texel (uls / 4) mod k of every k: shift and mask; the upper-left scale
    // stays on (without the fix, or) unless the size ratio exceeds uls / 4.
    struct Case {
        const char* name;
        int16_t dsdx;
        uint16_t uls;
        uint8_t siz;
        bool fixULS;
        uint32_t shift, mask;
        bool ulScaleS;
    };
    constexpr uint32_t kWhole = UINT32_MAX;
    const Case cases[] = {
        {"two texels, from texel 3", 2 << 10, 12, 1, true, 1, uint32_t(-2), true},
        {"two texels, from texel 2", 2 << 10, 8, 1, true, 0, uint32_t(-2), false},
        {"two texels, from texel 1, without the fix", 2 << 10, 4, 1, false, 1, uint32_t(-2), true},
        {"four 4-bit texels, from texel 5", 4 << 10, 20, 0, true, 1, uint32_t(-4), true},
        {"four 4-bit texels, from texel 4", 4 << 10, 16, 0, true, 0, uint32_t(-4), false},
        {"a fraction in the step", (2 << 10) | 1, 12, 1, true, 0, kWhole, true},
        {"three texels", 3 << 10, 12, 1, true, 0, kWhole, true},
        {"one texel", 1 << 10, 12, 1, true, 0, kWhole, true},
        {"backwards", -(2 << 10), 12, 1, true, 0, kWhole, true},
        {"from inside a texel", 2 << 10, 13, 1, true, 0, kWhole, true},
        {"the copy's own pixel size", 2 << 10, 12, 2, true, 0, kWhole, true},
    };
    Kiln::TextureCache cache(nullptr, nullptr, 0, nullptr);
    state.ext.textureCache = &cache;
    openPair(0x100000, 2, 320, 0x200000);
    Kiln::WorkloadFramebufferPair& current = pair(0);
    uint64_t copy = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        enhancementConfig.reinterpretationFixULS = c.fixULS;
        Kiln::DrawCall call;
        call.dsdx = c.dsdx;
        Kiln::DrawCallTile tile = reinterpretedTile(++copy, c.siz, 4, c.uls);
        const size_t before = current.startOperations.size();
        state.recordTileTexture(workload(), tile, current, call);
        ASSERT_EQ(current.startOperations.size(), before + 1);
        const Kiln::FramebufferOperation& operation = current.startOperations.back();
        ASSERT_EQ(operation.kind, Kiln::FramebufferOperation::ReinterpretTile);
        const Kiln::FramebufferOperation::ReinterpretTileData& r = operation.reinterpretTile;
        EXPECT_EQ(r.srcTileCopyId, copy);
        EXPECT_EQ(r.srcSiz, 2);
        EXPECT_EQ(r.srcFmt, 0);
        EXPECT_EQ(r.dstSiz, c.siz);
        EXPECT_EQ(r.dstFmt, 4);
        EXPECT_EQ(r.texelShift[0], c.shift);
        EXPECT_EQ(r.texelMask[0], c.mask);
        EXPECT_EQ(r.ulScaleS, c.ulScaleS);
        EXPECT_TRUE(r.ulScaleT);
        EXPECT_EQ(r.texelShift[1], 0u);
        EXPECT_EQ(r.texelMask[1], kWhole);
        EXPECT_EQ(r.tlutHash, 0u);
        // The tile samples the new copy, obtained at the copy's size.
        EXPECT_EQ(tile.tmemHash, r.dstTileCopyId);
        EXPECT_NE(r.dstTileCopyId, copy);
        const Kiln::FramebufferTileCopy& destination = state.framebufferManager.tileCopies.at(r.dstTileCopyId);
        EXPECT_EQ(destination.width, 64u);
        EXPECT_EQ(destination.height, 32u);
    }
}

TEST_F(FrameAssembly, AReinterpretationIsMadeOncePerCopyReadingPaletteAndSamplingInAFrame) {
    Kiln::TextureCache cache(nullptr, nullptr, 0, nullptr);
    state.ext.textureCache = &cache;
    for (uint32_t i = 0; i < Kiln::kTMEMBytes; ++i) state.rdp->tmem[i] = uint8_t(i * 7 + (i >> 8));
    openPair(0x100000, 2, 320, 0x200000);
    const Kiln::DrawCall call;
    // The tile's texture for a draw of pair `index`: the copy it samples.
    auto record = [&](Kiln::DrawCallTile tile, uint32_t index) {
        state.recordTileTexture(workload(), tile, pair(index), call);
        return tile.tmemHash;
    };
    const uint64_t i8 = record(reinterpretedTile(7, 1, 4, 0), 0);
    ASSERT_EQ(pair(0).startOperations.size(), 1u);

    // The same copy read the same way, by a later pair too: the same
    // reinterpretation.
    EXPECT_EQ(record(reinterpretedTile(7, 1, 4, 0), 0), i8);
    openPair(0x300000, 2, 320, 0x200000);
    EXPECT_EQ(record(reinterpretedTile(7, 1, 4, 0), 1), i8);
    EXPECT_EQ(pair(0).startOperations.size(), 1u);
    EXPECT_TRUE(pair(1).startOperations.empty());

    // Read as IA8, or as 4-bit texels, the copy's bytes make other texels:
    // reinterpretations of their own.
    const uint64_t ia8 = record(reinterpretedTile(7, 1, 3, 0), 1);
    const uint64_t i4 = record(reinterpretedTile(7, 0, 4, 0), 1);
    ASSERT_EQ(pair(1).startOperations.size(), 2u);
    EXPECT_NE(ia8, i8);
    EXPECT_NE(i4, i8);
    EXPECT_NE(i4, ia8);
    EXPECT_EQ(pair(1).startOperations[0].reinterpretTile.dstFmt, 3);
    EXPECT_EQ(pair(1).startOperations[1].reinterpretTile.dstSiz, 0);
    EXPECT_EQ(record(reinterpretedTile(7, 1, 3, 0), 1), ia8);
    EXPECT_EQ(pair(1).startOperations.size(), 2u);

    // Palettes: 8-bit tiles hash the 256 entries of the upper half, 4-bit ones
    // their palette's; an IA16 palette is type 1, and the same entries read
    // as IA16 make other colours than as RGBA16.
    struct PaletteCase {
        const char* name;
        uint8_t siz, fmt, palette;
        uint32_t tlut;
        uint16_t offset, count, entries;
        uint32_t type;
    };
    const PaletteCase palettes[] = {
        {"CI8 in RGBA16", 1, 2, 0, 0x8000, 2048, 2048, 256, 0},
        {"CI8 in IA16", 1, 2, 0, 0xC000, 2048, 2048, 256, 1},
        {"CI4 with palette 3", 0, 2, 3, 0x8000, 2048 + 3 * 128, 256, 16, 0},
        {"CI4 with palette 15", 0, 2, 15, 0x8000, 2048 + 15 * 128, 256, 16, 0},
    };
    std::vector<uint64_t> copies{i8, ia8, i4};
    for (const PaletteCase& c : palettes) {
        SCOPED_TRACE(c.name);
        Kiln::DrawCallTile tile = reinterpretedTile(7, c.siz, c.fmt, 0);
        tile.descriptor.palette = c.palette;
        tile.tlut = c.tlut;
        const uint64_t id = record(tile, 1);
        ASSERT_FALSE(pair(1).startOperations.empty());
        const Kiln::FramebufferOperation::ReinterpretTileData& r = pair(1).startOperations.back().reinterpretTile;
        EXPECT_EQ(r.dstTileCopyId, id);
        EXPECT_EQ(r.tlutType, c.type);
        // The tracker knows the range's hash already: it queues nothing more.
        const size_t queued = state.textureUploadTracker.uploadedHashes.size();
        EXPECT_EQ(r.tlutHash, state.textureUploadTracker.uploadTMEMRange(state, tile.descriptor, &cache, 0, c.offset,
                                                                        c.count, c.entries, 1, c.tlut));
        EXPECT_EQ(state.textureUploadTracker.uploadedHashes.size(), queued);
        EXPECT_EQ(std::count(copies.begin(), copies.end(), id), 0);
        copies.push_back(id);
    }
    EXPECT_EQ(pair(1).startOperations.size(), 6u);

    // The next frame knows none of them.
    state.endFrame();
    workload().begin(2);
    openPair(0x100000, 2, 320, 0x200000);
    record(reinterpretedTile(7, 1, 4, 0), 0);
    ASSERT_EQ(pair(0).startOperations.size(), 1u);
    EXPECT_EQ(pair(0).startOperations[0].kind, Kiln::FramebufferOperation::ReinterpretTile);

    // A copy sampled as it is needs nothing.
    Kiln::DrawCallTile plain = reinterpretedTile(9, 2, 0, 0);
    plain.reinterpret = 0;
    EXPECT_EQ(record(plain, 0), 9u);
    EXPECT_EQ(pair(0).startOperations.size(), 1u);
}

// A draw without tiles keeps the tile index of the draw before it, which may
// be one of an earlier frame past this frame's first tiles: replaying its
// pair records none of them, so each tile is recorded after its own pair's
// loads.
TEST_F(FrameAssembly, ADrawWithoutTilesRecordsNoneOfTheTilesOfLaterDraws) {
    openPair(0x100000, 2, 320, 0x200000);
    loadTiles(kReadsTexel0, 0);
    draw(Projection::Rectangle, 0, 0);
    loadTiles(kReadsTexel0, 0);
    EXPECT_EQ(draw(Projection::Rectangle, 0, 0).tileIndex, 1u);
    state.endFrame();
    workload().begin(2);

    openPair(0x100000, 2, 320, 0x200000);
    loadTiles(0, kFillCycle);
    const Kiln::DrawCall& fill = draw(Projection::Rectangle, kFillCycle, 0);
    ASSERT_EQ(fill.tileCount, 0u);
    EXPECT_EQ(fill.tileIndex, 1u);
    openPair(0x300000, 2, 320, 0x200000);
    loadTiles(kReadsTexel0, 0);
    const Kiln::DrawCall& textured = draw(Projection::Rectangle, 0, 0);
    ASSERT_EQ(textured.tileIndex, 0u);
    ASSERT_EQ(textured.tileCount, 1u);
    uint64_t loads = 0;
    uint64_t tiles = 0;
    state.replayTextureLoads(workload(), pair(0), loads, tiles);
    EXPECT_EQ(tiles, 0u);
    state.replayTextureLoads(workload(), pair(1), loads, tiles);
    EXPECT_EQ(tiles, 1u);
}

TEST_F(FrameAssembly, TheRefreshRateOverrideLastsOneFrame) {
    for (int i = 0; i < 3; ++i) state.viHistory.pushFrameDuration(3);
    state.setRefreshRate(30);
    state.setFrameRate(workload());
    EXPECT_EQ(workload().gameRate, 30u);
    state.resetPerFrameValues();
    state.setFrameRate(workload());
    EXPECT_EQ(workload().gameRate, 20u);
}

TEST_F(FrameAssembly, MaterialsAndPresetLights) {
    openPair(0x100000, 2, 320, 0x200000);
    draw(Projection::Perspective, 0, 3u << 10 | kZCompare);  // decal
    draw(Projection::Rectangle, kFillCycle, 0);
    Kiln::LightPreset preset;
    preset.lights.resize(2);
    preset.lights[1].enabled = false;
    preset.lights[0].light.color[0] = 0.5f;
    state.drawCallLibrary.lightPresets.push_back(preset);
    state.assignLightsAndMaterials(workload());
    ASSERT_EQ(workload().lights.size(), 1u);
    EXPECT_EQ(workload().lights[0].color[0], 0.5f);
    ASSERT_EQ(workload().materials.size(), 2u);
    EXPECT_EQ(workload().materials[0].values[15], std::bit_cast<uint32_t>(0.02f));
    EXPECT_EQ(workload().materials[1].values[18], std::bit_cast<uint32_t>(1.0f));
    EXPECT_EQ(workload().materials[1].values[21], 0u);
}

// A material preset over every draw (the filter tests nothing), in the
// material library and the draw-call library under `name`.
Kiln::PresetMaterial& addEverywherePreset(Kiln::State& state, const std::string& name) {
    Kiln::PresetDrawCall preset;
    preset.enabled = true;
    preset.materialPresetName = name;
    state.drawCallLibrary.presets[name] = preset;
    Kiln::PresetMaterial& material = state.materialPresets[name];
    material.enabled = true;
    return material;
}

TEST_F(FrameAssembly, MatchedMaterialsOverrideTheirEnabledAttributesInNameOrder) {
    using Attr = Kiln::MaterialAttributes;
    openPair(0x100000, 2, 320, 0x200000);
    draw(Projection::Perspective, 0, kZCompare);
    Kiln::PresetMaterial& shiny = addEverywherePreset(state, "a shiny");
    shiny.attributes.specularExponent = 40.0f;
    shiny.attributes.selfLight = {0.1f, 0.2f, 0.3f};
    shiny.attributes.depthDecalBias = 0.5f;
    shiny.attributes.solidAlphaMultiplier = 9.0f;  // its bit is not enabled
    shiny.attributes.enabledAttributes = 1u << Attr::SpecularExponent | 1u << Attr::SelfLight | 1u << Attr::DepthDecalBias;
    shiny.interpolationEnabled = false;
    Kiln::PresetMaterial& later = addEverywherePreset(state, "b later");
    later.attributes.specularExponent = 7.0f;
    later.attributes.enabledAttributes = 1u << Attr::SpecularExponent;
    state.drawCallLibrary.presets["c off"] = state.drawCallLibrary.presets["b later"];
    state.drawCallLibrary.presets["c off"].enabled = false;
    state.drawCallLibrary.presets["c off"].materialPresetName = "a shiny";

    state.assignLightsAndMaterials(workload());
    ASSERT_EQ(workload().materials.size(), 1u);
    const Kiln::DrawMaterial& m = workload().materials[0];
    EXPECT_EQ(m.values[12], std::bit_cast<uint32_t>(7.0f));  // the later preset wins
    EXPECT_EQ(m.values[18], std::bit_cast<uint32_t>(0.1f));
    EXPECT_EQ(m.values[20], std::bit_cast<uint32_t>(0.3f));
    EXPECT_EQ(m.values[16], std::bit_cast<uint32_t>(0.5f));
    EXPECT_EQ(m.values[13], std::bit_cast<uint32_t>(1.0f));  // the default stays
    EXPECT_EQ(m.values[26], shiny.attributes.enabledAttributes);
    EXPECT_EQ(pair(0).projections[0].drawCalls[0].interpolationEnabled, 1u);  // "b later" keeps interpolation
    EXPECT_TRUE(workload().lights.empty());
}

TEST_F(FrameAssembly, AMatchedLightPresetAddsItsLightsAroundTheDrawTinted) {
    openPair(0x100000, 2, 320, 0x200000);
    Kiln::DrawCall& call = draw(Projection::Perspective, 0, kZCompare);
    call.maxWorldTransformIndex = 1;
    const float prim[4] = {0.5f, 1.0f, 0.25f, 0.5f};
    std::copy(prim, prim + 4, call.rdpParams.primColor);
    std::fill(std::begin(call.rdpParams.envColor), std::end(call.rdpParams.envColor), 1.0f);
    workload().worldTransforms.resize(2);
    workload().worldTransforms[1][12] = 10.0f;
    workload().worldTransforms[1][13] = 20.0f;
    workload().worldTransforms[1][14] = 30.0f;

    Kiln::LightPreset lamp;
    lamp.name = "lamp";
    lamp.lights.resize(2);
    lamp.lights[0].enabled = false;  // off: neither a frame light nor placed
    Kiln::FrameLight& light = lamp.lights[1].light;
    light.position[0] = 1.0f;
    light.position[2] = -2.0f;
    light.color[0] = light.color[1] = light.color[2] = 0.8f;
    state.drawCallLibrary.lightPresets.push_back(lamp);
    Kiln::PresetMaterial& material = addEverywherePreset(state, "lit");
    material.lightPresetName = "lamp";
    material.lightScale = 2.0f;
    material.lightPrimColorTint = 1.0f;
    material.lightPrimAlphaAttenuation = 0.5f;
    addEverywherePreset(state, "missing lamp").lightPresetName = "no such preset";

    state.assignLightsAndMaterials(workload());
    // The frame's own light first, then the one placed for the draw.
    ASSERT_EQ(workload().lights.size(), 2u);
    const Kiln::FrameLight& placed = workload().lights[1];
    EXPECT_FLOAT_EQ(placed.position[0], 12.0f);
    EXPECT_FLOAT_EQ(placed.position[1], 20.0f);
    EXPECT_FLOAT_EQ(placed.position[2], 26.0f);
    // Prim alpha 0.5 at half attenuation keeps three quarters.
    EXPECT_FLOAT_EQ(placed.color[0], 0.8f * 0.5f * 0.75f);
    EXPECT_FLOAT_EQ(placed.color[1], 0.8f * 0.75f);
    EXPECT_FLOAT_EQ(placed.color[2], 0.8f * 0.25f * 0.75f);
}

}  // namespace

namespace {

using Kiln::VI;

using qv::test::ntsc_picture;

// Other mode L with A zero, M blend colour, B memory alpha in the first cycle.
constexpr uint32_t kBlendColourOverMemoryAlpha = 3u << 26 | 2u << 22 | 1u << 18;

// Screen updates on both rings with no threads: hand-overs never wait and
// the rings keep what was queued.
class ScreenUpdates : public ::testing::Test {
protected:
    ScreenUpdates() : ram(qv::kRdramSize, 0), state(ram.data(), nullptr, nullptr) {
        state.ext.workloadQueue = &workloads;
        state.ext.presentQueue = &presents;
        state.ext.enhancementConfig = &enhancement;
        state.ext.userConfig = &user;
    }
    const Kiln::Present& lastPresent() { return presents.presents[presents.previousCursor()]; }
    // A pair of one draw: a rectangle blended over memory alpha, or a triangle.
    void addPair(Workload& workload, uint32_t address, bool blendRectangle) {
        workload.addFramebufferPair(address, 0, 2, 320, 0);
        Kiln::WorkloadFramebufferPair& pair = workload.framebufferPairs[workload.framebufferPairCount - 1];
        pair.addProjection(blendRectangle ? Projection::Rectangle : Projection::Perspective, 0);
        Kiln::DrawCall call;
        call.otherMode = blendRectangle ? kBlendColourOverMemoryAlpha : 0;
        pair.addDrawCall(call);
    }

    std::vector<uint8_t> ram;
    Kiln::WorkloadQueue workloads;
    Kiln::PresentQueue presents;
    Kiln::EnhancementConfiguration enhancement;
    Kiln::UserConfiguration user;
    Kiln::State state;
};

TEST_F(ScreenUpdates, AnUnchangedPictureQueuesNoPresent) {
    const VI vi = ntsc_picture(0x100000);
    state.updateScreen(vi, false);
    ASSERT_EQ(state.presentCounter, 1u);
    EXPECT_EQ(lastPresent().presentId, 1u);
    EXPECT_EQ(lastPresent().vi, vi);
    EXPECT_EQ(lastPresent().ramBytes.size(), 320u * 240 * 2);
    EXPECT_FALSE(lastPresent().repeat);

    state.updateScreen(vi, false);
    state.updateScreen(vi, false);
    EXPECT_EQ(state.presentCounter, 1u);
    EXPECT_EQ(state.lastVIRepeatCount, 2u);
}

TEST_F(ScreenUpdates, AChangedRAMImageAloneIsPresentedAndEndsAFrame) {
    const VI vi = ntsc_picture(0x100000);
    state.updateScreen(vi, false);
    state.updateScreen(vi, false);
    // The CPU draws into the shown image; no framebuffer record knows it.
    ram[0x100000 + 4 * 320 + 8] = 0x5A;
    state.updateScreen(vi, false);
    ASSERT_EQ(state.presentCounter, 2u);
    EXPECT_EQ(lastPresent().ramBytes[4 * 320 + 8], 0x5A);
    // The updates the old image stayed count as the frame's duration.
    EXPECT_EQ(state.viHistory.durations[state.viHistory.durationIndex], 2u);
    EXPECT_EQ(state.lastVIRepeatCount, 0u);
}

TEST_F(ScreenUpdates, APictureReachingPastGuestRAMReadsZerosThere) {
    ram[qv::kRdramSize - 4] = 0x77;
    const VI vi = ntsc_picture(qv::kRdramSize - 320 * 2 * 10);
    state.updateScreen(vi, false);
    const std::vector<uint8_t>& bytes = lastPresent().ramBytes;
    ASSERT_EQ(bytes.size(), 320u * 240 * 2);
    EXPECT_EQ(bytes[320 * 2 * 10 - 4], 0x77);
    EXPECT_TRUE(std::all_of(bytes.begin() + 320 * 2 * 10, bytes.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(ScreenUpdates, PresentEarlyOnlyRecordsTheVIAndQueuesNothing) {
    enhancement.presentationMode = Kiln::EnhancementConfiguration::PresentEarly;
    const VI first = ntsc_picture(0x100000);
    const VI second = ntsc_picture(0x200000);
    state.updateScreen(first, false);
    state.updateScreen(second, false);
    EXPECT_EQ(state.presentCounter, 0u);
    EXPECT_EQ(state.lastVI, second);
    EXPECT_EQ(state.viHistory.current().vi, second);
    EXPECT_EQ(state.viHistory.current().framebufferWidth, 320u);
    EXPECT_EQ(state.viHistory.durations[state.viHistory.durationIndex], 1u);

    // With the RDRAM view on, every screen update presents again.
    presents.showRDRAM = true;
    state.updateScreen(first, false);
    EXPECT_EQ(state.presentCounter, 1u);
}

TEST_F(ScreenUpdates, WhilePausedEachUpdateQueuesTheLastFrameAgain) {
    state.updateScreen(ntsc_picture(0x100000), false);
    workloads.writeCursor = 1;  // one workload handed over
    state.workloadCounter = 1;
    workloads.workloads[0].workloadId = 1;
    state.debuggerInspector.paused = true;
    state.debuggerInspector.viewFramebufferIndex = 0;
    state.debuggerInspector.viewAddress = 0x180000;

    for (uint64_t round = 1; round <= 2; ++round) {
        state.updateScreen(ntsc_picture(0x200000), false);
        const Workload& repeated = workloads.workloads[0];
        EXPECT_EQ(repeated.workloadId, 1 + round);
        EXPECT_EQ(repeated.repeat, 1u);
        EXPECT_EQ(workloads.readCursor, 0u);
        const Kiln::Present& present = presents.presents[0];
        EXPECT_EQ(present.presentId, 1 + round);
        EXPECT_EQ(present.workloadId, 1 + round);
        EXPECT_TRUE(present.repeat);
        EXPECT_TRUE(present.forcedValid);
        EXPECT_EQ(present.forcedAddress, 0x180000u);
        EXPECT_EQ(presents.readCursor, 0u);
    }
    // The new VI was never looked at.
    EXPECT_EQ(state.lastVI, ntsc_picture(0x100000));
    EXPECT_EQ(presents.writeCursor, 1u);
}

TEST_F(ScreenUpdates, TheEarlyPresentLooksOnlyAtTheLastPairOfAnAddress) {
    enhancement.presentationMode = Kiln::EnhancementConfiguration::PresentEarly;
    state.viHistory.push(ntsc_picture(0x100000), 320);
    struct Case {
        const char* name;
        bool firstBlends;
        bool secondBlends;
        bool presented;
    };
    const Case cases[] = {
        {"the later pair holds the picture back", false, true, false},
        {"the later pair finishes the picture", true, false, true},
    };
    for (const Case& c : cases) {
        Workload workload;
        addPair(workload, 0x100000, c.firstBlends);
        addPair(workload, 0x100000, c.secondBlends);
        const uint64_t before = state.presentCounter;
        state.presentEarly(workload);
        EXPECT_EQ(state.presentCounter - before, c.presented ? 1u : 0u) << c.name;
    }
    // A pair whose address, width or pixel size no VI of the history shows.
    Workload other;
    addPair(other, 0x300000, false);
    const uint64_t before = state.presentCounter;
    state.presentEarly(other);
    EXPECT_EQ(state.presentCounter, before);
}

TEST_F(ScreenUpdates, PreWalkWithoutFramebuffersOnlyClearsTheFlag) {
    ASSERT_TRUE(state.ramSyncPending);
    state.preWalk();
    EXPECT_FALSE(state.ramSyncPending);
    EXPECT_TRUE(state.pendingFramebufferOperations.empty());
}

}  // namespace
