// The framebuffer renderer's placement rules and draw records: the scissor
// and viewport rules for a 4:3 image on a 16:9 target (centred, anchored to
// origins, with misalignment, at small scales), the aspect correction, the
// uber pipeline choice, and the records a pair's draws become.

#include "renderer/gpu/framebuffer_renderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "renderer/app/command_worker.h"
#include "renderer/gpu/shader_library.h"
#include "renderer/gpu/shader_twins.h"
#include "renderer/hle/draw_call.h"
#include "renderer/hle/workload.h"
#include "renderer/rhi/render_texture.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

namespace {

constexpr float kWideScaleX = 427.0f / 320.0f;  // a 320-pixel image on a 427-pixel (16:9) target

float wideFactor() {
    return 1.0f / Kiln::framebufferAspectCorrection(Kiln::FixedRect(0, 0, 1280, 960), 4.0f / 3.0f, 16.0f / 9.0f);
}

struct PlacementCase {
    const char* name;
    Kiln::FixedRect rect;
    bool stretched;  // factor 1, else the aspect factor
    float extendedAspect;
    float misalignment;
    uint16_t leftOrigin;
    uint16_t rightOrigin;
    float scale;  // the resolution scale on top of the wide one
    rhi::RenderRect scissor;
    rhi::RenderViewport viewport;
};

const PlacementCase kPlacementCases[] = {
    {"full image centred", {0, 0, 1280, 960}, false, 0, 0, 0x800, 0x800, 1, {53, 0, 374, 240}, {53, 0, 321, 240}},
    {"full image stretched", {0, 0, 1280, 960}, true, 0, 0, 0x800, 0x800, 1, {0, 0, 427, 240}, {0, 0, 427, 240}},
    {"part centred", {40, 32, 600, 400}, false, 0, 0, 0x800, 0x800, 1, {63, 8, 204, 100}, {63, 8, 140, 92}},
    {"left origin", {40, 32, 600, 400}, false, 1, 0, 0, 0x800, 1, {10, 8, 204, 100}, {10, 8, 193, 92}},
    {"both origins, misaligned", {40, 32, 1240, 400}, false, 1, 2, 0, 1024, 1, {8, 8, 415, 100}, {8, 8, 407, 92}},
    {"right origin half extended", {40, 32, 1240, 400}, false, 0.5f, 0, 0x800, 1024, 1, {63, 8, 391, 100},
     {63, 8, 327, 92}},
    {"scale 2, misaligned", {40, 32, 1240, 401}, false, 1, 3.7f, 0, 1024, 2, {17, 16, 831, 202},
     {16.3f, 16, 814, 186}},
    // A vertical scale below 0.5 still aligns to whole pixels (a step of 1).
    {"scale 0.25", {40, 32, 1240, 400}, false, 1, 0, 256, 0x800, 0.25f, {9, 2, 91, 25}, {9, 2, 82, 23}},
};

}  // namespace

TEST(FramebufferRendererTest, PlacementRulesOnAWideTarget) {
    for (const PlacementCase& c : kPlacementCases) {
        SCOPED_TRACE(c.name);
        const Kiln::FramebufferPlacement placement{320,           c.stretched ? 1.0f : wideFactor(),
                                                   c.extendedAspect, c.misalignment,
                                                   c.leftOrigin,  c.rightOrigin,
                                                   kWideScaleX * c.scale, c.scale};
        const rhi::RenderRect scissor = Kiln::framebufferScissorRect(c.rect, placement);
        EXPECT_EQ(scissor.left, c.scissor.left);
        EXPECT_EQ(scissor.top, c.scissor.top);
        EXPECT_EQ(scissor.right, c.scissor.right);
        EXPECT_EQ(scissor.bottom, c.scissor.bottom);
        const rhi::RenderViewport viewport = Kiln::framebufferViewportRect(c.rect, placement);
        EXPECT_FLOAT_EQ(viewport.x, c.viewport.x);
        EXPECT_FLOAT_EQ(viewport.y, c.viewport.y);
        EXPECT_FLOAT_EQ(viewport.width, c.viewport.width);
        EXPECT_FLOAT_EQ(viewport.height, c.viewport.height);
        EXPECT_EQ(viewport.minDepth, 0.0f);
        EXPECT_EQ(viewport.maxDepth, 1.0f);
    }
    const rhi::RenderRect none = Kiln::framebufferScissorRect(Kiln::FixedRect(), {320});
    EXPECT_EQ(none.left | none.top | none.right | none.bottom, 0);
}

TEST(FramebufferRendererTest, AspectCorrectionOnlyForNativeShapedScissors) {
    EXPECT_FLOAT_EQ(Kiln::framebufferAspectCorrection({0, 0, 1280, 960}, 4.0f / 3.0f, 16.0f / 9.0f), 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(Kiln::framebufferAspectCorrection({0, 0, 1280, 900}, 4.0f / 3.0f, 16.0f / 9.0f), 4.0f / 3.0f);
    EXPECT_EQ(Kiln::framebufferAspectCorrection({0, 0, 1280, 640}, 4.0f / 3.0f, 16.0f / 9.0f), 1.0f);
    EXPECT_EQ(Kiln::framebufferAspectCorrection({0, 0, 1280, 960}, 4.0f / 3.0f, 4.0f / 3.0f), 1.0f);
    EXPECT_EQ(Kiln::framebufferAspectCorrection(Kiln::FixedRect(), 4.0f / 3.0f, 16.0f / 9.0f), 1.0f);
}

TEST(FramebufferRendererTest, UberPipelineFollowsDepthAndCoverageButNotInCopyCycle) {
    struct Case {
        uint32_t omL, omH, index;
    };
    const Case cases[] = {
        {0x0000, 0, 0},
        {0x0010, 0, 1},                // compare
        {0x0030, 0, 3},                // compare and update
        {0x0C30, 0, 2},                // decal: no compare
        {0x0130, 0, 7},                // coverage add (1)
        {0x0330, 0, 7},                // coverage add (3)
        {0x0230, 0, 3},                // coverage 2: none
        {0x0130, 2u << 20, 4},         // copy: no depth at all
        {0x0030, 1u << 20, 3},         // two-cycle keeps depth
    };
    for (const Case& c : cases) {
        Kiln::ShaderDescription d;
        d.omL = c.omL;
        d.omH = c.omH;
        EXPECT_EQ(Kiln::uberPipelineIndex(d), c.index) << std::hex << c.omL << " " << c.omH;
    }
}

namespace {

Kiln::DrawCall rectangleCall(Kiln::FixedRect rect, uint32_t cycle = Kiln::CycleType::OneCycle) {
    Kiln::DrawCall call;
    call.rect = rect;
    call.scissor = Kiln::FixedRect(0, 0, 1280, 960);
    call.otherMode = uint64_t(cycle << 20) << 32;
    call.shaderDescription.omH = cycle << 20;
    call.triangleCount = 2;
    return call;
}

// One pair with one rectangle projection over the whole 320 x 240 image.
std::unique_ptr<Kiln::Workload> rectanglePairWorkload(const std::vector<Kiln::DrawCall>& calls, uint8_t colorSiz) {
    auto workload = std::make_unique<Kiln::Workload>();
    Kiln::WorkloadFramebufferPair& pair = workload->framebufferPairs[0];
    pair.colorSiz = colorSiz;
    pair.scissorRect = Kiln::FixedRect(0, 0, 1280, 960);
    pair.addProjection(Kiln::Projection::Rectangle, 0);
    for (const Kiln::DrawCall& call : calls) pair.lastProjection().addDrawCall(call);
    return workload;
}

Kiln::FramebufferPairParams widePairParams(const Kiln::Workload& workload) {
    Kiln::FramebufferPairParams params;
    params.workload = &workload;
    params.framebufferWidth = 320;
    params.framebufferHeight = 240;
    params.targetWidth = 427;
    params.targetHeight = 240;
    params.resolutionScale[0] = kWideScaleX;
    params.nativeAspect = 4.0f / 3.0f;
    params.targetAspect = 16.0f / 9.0f;
    params.extendedAspectPercentage = 1.0f;
    return params;
}

}  // namespace

TEST(FramebufferRendererTest, FillsClearAndRectanglesStretchOnlyWhenTheySpanTheScissor) {
    Kiln::DrawCall fill = rectangleCall({0, 0, 1280, 960}, Kiln::CycleType::Fill);
    fill.fillColor = 0xF801F801u;
    Kiln::DrawCall spanning = rectangleCall({0, 0, 1280, 960});
    Kiln::DrawCall part = rectangleCall({40, 32, 600, 400});
    Kiln::DrawCall forcedNarrow = rectangleCall({0, 0, 1280, 960});
    forcedNarrow.rectExtensionMode = 2;
    Kiln::DrawCall anchored = rectangleCall({0, 0, 1280, 960});
    anchored.rectLeftOrigin = 0;
    auto workload = rectanglePairWorkload({fill, spanning, part, forcedNarrow, anchored}, 2);

    Kiln::FramebufferRenderer renderer;
    renderer.beginRecords(0, 1.0f);
    renderer.addFramebufferPair(widePairParams(*workload));
    ASSERT_EQ(renderer.drawRecords.size(), 5u);
    ASSERT_EQ(renderer.renderIndices.size(), 5u);
    EXPECT_EQ(renderer.pairs[0].records, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_FLOAT_EQ(renderer.pairs[0].viewport.width, 427.0f);
    EXPECT_FLOAT_EQ(renderer.pairs[0].params.resolution[0], 320.0f);

    const Kiln::FramebufferDrawRecord& clear = renderer.drawRecords[0];
    EXPECT_EQ(clear.type, Kiln::FramebufferDrawRecord::FillRectangle);
    EXPECT_EQ(clear.clear.rect[0], 0);
    EXPECT_EQ(clear.clear.rect[2], 427);
    EXPECT_EQ(clear.clear.rect[3], 240);
    EXPECT_EQ(clear.clear.value[0], 1.0f);
    EXPECT_EQ(clear.clear.value[1], 0.0f);
    EXPECT_EQ(clear.clear.value[3], 1.0f);

    struct Expected {
        float scaleX, offsetX;
    };
    const float W = 427.0f;
    const Expected expected[] = {
        {1.0f, 1 / W},                                        // spans, no origins: stretched
        {321.0f / W, (321.0f / 2 + 53 - W / 2) / (W / 2) + 1 / W},  // a part: the image centred
        {321.0f / W, (321.0f / 2 + 53 - W / 2) / (W / 2) + 1 / W},  // mode 2: never stretched
        {374.0f / W, (374.0f / 2 - W / 2) / (W / 2) + 1 / W},       // left origin: its left edge stays
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Kiln::FramebufferDrawRecord& r = renderer.drawRecords[1 + i];
        EXPECT_EQ(r.type, Kiln::FramebufferDrawRecord::Rectangle);
        EXPECT_NEAR(r.screenScale[0], expected[i].scaleX, 1e-6);
        EXPECT_NEAR(r.screenOffset[0], expected[i].offsetX, 1e-6);
        EXPECT_EQ(r.triangleCount, 2u);
    }
    EXPECT_NEAR(renderer.drawRecords[1].screenScale[1], 1.0f, 1e-6);
}

TEST(FramebufferRendererTest, DepthOnlyFillClearsToTheConvertedDepth) {
    Kiln::DrawCall fill = rectangleCall({0, 0, 1280, 960}, Kiln::CycleType::Fill);
    fill.fillColor = 0x7FFC7FFCu;
    auto workload = rectanglePairWorkload({fill}, 2);
    Kiln::FramebufferRenderer renderer;
    renderer.beginRecords(0, 1.0f);
    Kiln::FramebufferPairParams params = widePairParams(*workload);
    params.hasColorTarget = false;
    renderer.addFramebufferPair(params);
    ASSERT_EQ(renderer.drawRecords.size(), 1u);
    EXPECT_EQ(renderer.drawRecords[0].clear.value[0], Kiln::Depth16ToFloat(0x7FFC));
}

TEST(FramebufferRendererTest, DecalThenDepthWriteAsksForBothDepthStatesAndDrawCountLimits) {
    Kiln::DrawCall decal = rectangleCall({0, 0, 1280, 960});
    decal.shaderDescription.omL = 0x0C10;  // Z mode 3 with compare
    Kiln::DrawCall writer = rectangleCall({0, 0, 1280, 960});
    writer.shaderDescription.omL = 0x0030;
    Kiln::DrawCall plain = rectangleCall({0, 0, 1280, 960});
    auto workload = rectanglePairWorkload({decal, writer, plain, plain}, 2);
    Kiln::FramebufferRenderer renderer;
    renderer.beginRecords(0, 1.0f);
    Kiln::FramebufferPairParams params = widePairParams(*workload);
    params.drawCount = 3;
    renderer.addFramebufferPair(params);
    ASSERT_EQ(renderer.drawRecords.size(), 3u);
    EXPECT_EQ(renderer.drawRecords[0].depthState, 1);
    EXPECT_EQ(renderer.drawRecords[1].depthState, 0);
    EXPECT_EQ(renderer.drawRecords[2].depthState, -1);
}

namespace {

// What the fake cache answers for one hash.
struct FakeTextureAnswer {
    bool found = false;
    uint32_t textureIndex = 0;
    float texcoordScale[2] = {1.0f, 1.0f};
    float dimensions[3] = {0.0f, 0.0f, 0.0f};
    bool hasReplacement = false;
    bool hasMipmaps = false;
    bool shiftedByHalf = false;
};

// A cache that answers lookups from a table of hashes.
class FakeFramebufferTextureCache : public Kiln::TextureCache {
public:
    FakeFramebufferTextureCache() : Kiln::TextureCache(nullptr, nullptr, 0, nullptr) {}
    bool lookupTexture(uint64_t hash, uint64_t frame, uint32_t& index, std::array<float, 2>& textureScale,
                       std::array<float, 3>& textureDimensions, bool& textureReplaced, bool& hasMipmaps,
                       bool& shiftedByHalf) override {
        lookups.push_back({hash, frame});
        for (const auto& [known, answer] : answers) {
            if (known != hash || !answer.found) continue;
            index = answer.textureIndex;
            textureScale = {answer.texcoordScale[0], answer.texcoordScale[1]};
            textureDimensions = {answer.dimensions[0], answer.dimensions[1], answer.dimensions[2]};
            textureReplaced = answer.hasReplacement;
            hasMipmaps = answer.hasMipmaps;
            shiftedByHalf = answer.shiftedByHalf;
            return true;
        }
        index = 0;
        return false;
    }
    void snapshot(Kiln::TextureCacheSnapshot& out) override { out = state; }

    std::vector<std::pair<uint64_t, FakeTextureAnswer>> answers;
    std::vector<std::pair<uint64_t, uint64_t>> lookups;
    Kiln::TextureCacheSnapshot state;
};

Kiln::DrawCallTile cacheTile(uint64_t hash, bool exceedsTMEM = false) {
    Kiln::DrawCallTile tile;
    tile.valid = 1;
    tile.tmemHash = hash;
    tile.exceedsTMEM = exceedsTMEM ? 1 : 0;
    return tile;
}

}  // namespace

TEST(FramebufferRendererTest, TilesTakeTheCacheAnswerOrTheFallbackTexture) {
    FakeFramebufferTextureCache cache;
    cache.state.textures.resize(3);
    FakeTextureAnswer replaced;
    replaced.found = true;
    replaced.textureIndex = 2;
    replaced.texcoordScale[0] = 0.5f;
    replaced.texcoordScale[1] = 0.25f;
    replaced.dimensions[0] = 64, replaced.dimensions[1] = 32, replaced.dimensions[2] = 1;
    replaced.hasReplacement = true;
    replaced.shiftedByHalf = true;
    FakeTextureAnswer plain;
    plain.found = true;
    plain.textureIndex = 1;
    plain.dimensions[0] = 16, plain.dimensions[1] = 16, plain.dimensions[2] = 1;
    cache.answers = {{0xAA, replaced}, {0xBB, plain}};

    Kiln::FramebufferRenderer renderer;
    renderer.beginFrame(&cache);
    EXPECT_EQ(renderer.textureCount, 3u);
    std::vector<Kiln::DrawCallTile> tiles = {cacheTile(0xAA), cacheTile(0xBB, true), cacheTile(0xCC),
                                             Kiln::DrawCallTile()};
    std::vector<Kiln::GPUTile> gpu(tiles.size());
    gpu[3].textureIndex = 77;  // an invalid tile is left alone
    gpu[1].flags = 0x45;       // bits above 5 stay
    renderer.resolveTileTextures(tiles.data(), uint32_t(tiles.size()), gpu.data(), nullptr, &cache, 9);

    EXPECT_EQ(cache.lookups, (std::vector<std::pair<uint64_t, uint64_t>>{{0xAA, 9}, {0xBB, 9}, {0xCC, 9}}));
    EXPECT_EQ(gpu[0].textureIndex, 2u);
    EXPECT_EQ(gpu[0].tcScale[0], 0.5f);
    EXPECT_EQ(gpu[0].ulScale[1], 0.25f);
    EXPECT_EQ(gpu[0].textureDimensions[0], 64.0f);
    EXPECT_EQ(gpu[0].texelMask[0], UINT32_MAX);
    EXPECT_EQ(gpu[0].flags, 2u | 32u);
    EXPECT_EQ(gpu[1].textureIndex, 1u);
    EXPECT_EQ(gpu[1].flags, 0x40u | 8u);  // exceeds TMEM without a replacement
    EXPECT_EQ(gpu[2].textureIndex, renderer.fallbackTextureIndex());
    EXPECT_EQ(gpu[2].textureDimensions[0], 1.0f);
    EXPECT_EQ(gpu[3].textureIndex, 77u);

    // Without a cache every tile samples the fallback texture.
    renderer.beginFrame(nullptr);
    EXPECT_EQ(renderer.textureCount, 0u);
    std::vector<Kiln::GPUTile> none(1);
    renderer.resolveTileTextures(tiles.data(), 1, none.data(), nullptr, nullptr, 10);
    EXPECT_EQ(none[0].textureIndex, renderer.fallbackTextureIndex());
}

TEST(FramebufferRendererTest, TextureIndicesPastTheArraySampleTheFallback) {
    FakeFramebufferTextureCache cache;
    FakeTextureAnswer beyond;
    beyond.found = true;
    beyond.textureIndex = 20;
    cache.answers = {{1, beyond}};
    Kiln::FramebufferRenderer renderer;
    renderer.textureArraySize = 16;
    renderer.beginFrame(&cache);
    std::vector<Kiln::DrawCallTile> tiles = {cacheTile(1), cacheTile(1)};
    std::vector<Kiln::GPUTile> gpu(2);
    testing::internal::CaptureStderr();
    renderer.resolveTileTextures(tiles.data(), 2, gpu.data(), nullptr, &cache, 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gpu[0].textureIndex, 15u);
    EXPECT_EQ(gpu[1].textureIndex, 15u);
    EXPECT_EQ(log, "Texture array full: tiles beyond 15 textures sample the fallback texture.\n");

    // The capacity grows by half and stops at the array size.
    EXPECT_EQ(Kiln::FramebufferRenderer::textureSetCapacity(0, 8192), 1u);
    EXPECT_EQ(Kiln::FramebufferRenderer::textureSetCapacity(99, 8192), 150u);
    EXPECT_EQ(Kiln::FramebufferRenderer::textureSetCapacity(6000, 8192), 8192u);
}

TEST_F(VulkanDeviceTest, FramebufferRendererDummyTargetsAreMadeOnceAndReleased) {
    Kiln::ShaderLibrary library(false, false);
    Kiln::CommandWorker worker(device.get(), "Framebuffer Renderer Test", rhi::RenderCommandListType::DIRECT);
    Kiln::FramebufferRenderer renderer(&library);
    rhi::RenderMultisampling multisampling;
    multisampling.sampleCount = 4;
    renderer.dummyColorBarrierRecorded = renderer.dummyDepthBarrierRecorded = true;
    renderer.drawRecords.resize(3);
    renderer.updateDummyTargets(&worker, 1, 0.5f, multisampling);
    ASSERT_NE(renderer.dummyColorTarget, nullptr);
    ASSERT_NE(renderer.dummyDepthTarget, nullptr);
    EXPECT_NE(renderer.dummyColorTargetView, nullptr);
    EXPECT_NE(renderer.dummyDepthTargetView, nullptr);
    EXPECT_TRUE(renderer.drawRecords.empty());
    EXPECT_EQ(renderer.frameParams.viewUbershaders, 1u);
    EXPECT_EQ(renderer.frameParams.ditherNoiseStrength, 0.5f);
    EXPECT_FALSE(renderer.dummyColorBarrierRecorded);
    EXPECT_FALSE(renderer.dummyDepthBarrierRecorded);
    const rhi::RenderTextureDesc& color = renderer.dummyColorTarget->desc();
    EXPECT_EQ(color.width, 4u);
    EXPECT_EQ(color.sampleCount, 4u);
    EXPECT_EQ(color.format, library.colorFormat());
    EXPECT_EQ(renderer.dummyDepthTarget->desc().format, rhi::RenderFormat::D32_FLOAT);

    const rhi::RenderTexture* first = renderer.dummyColorTarget.get();
    renderer.dummyColorBarrierRecorded = true;
    renderer.updateDummyTargets(&worker, 0, 1.0f, multisampling);
    EXPECT_EQ(renderer.dummyColorTarget.get(), first);
    EXPECT_TRUE(renderer.dummyColorBarrierRecorded);
    renderer.destroyDummyTargets();
    EXPECT_EQ(renderer.dummyColorTarget, nullptr);
    EXPECT_EQ(renderer.dummyDepthTargetView, nullptr);
}
