// The framebuffer renderer's placement rules and draw records: the scissor
// and viewport rules for a 4:3 image on a 16:9 target (centred, anchored to
// origins, with misalignment, at small scales), the aspect correction, the
// uber pipeline choice, and the records a pair's draws become; then whole
// frames recorded on the software device: clears, vertex depth tests,
// depth-state switches, the texture set's growth and golden images of a
// synthetic workload.

#include "renderer/gpu/framebuffer_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "renderer/frame/draw_call.h"
#include "renderer/gpu/framebuffer_manager.h"
#include "renderer/gpu/framebuffer_object_cache.h"
#include "renderer/gpu/raster_shader_cache.h"
#include "renderer/gpu/render_target.h"
#include "renderer/gpu/rsp_processor.h"
#include "renderer/gpu/shader_twins.h"
#include "renderer/gpu/workload.h"
#include "renderer/pipelines/raster_shader_uber.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/textures/texture.h"
#include "tests/renderer/gpu/golden_image.h"
#include "tests/renderer/gpu/raster_draw_fixture.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

namespace gpu_framebuffer_renderer_test {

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
        {140.0f / W, (140.0f / 2 + 63 - W / 2) / (W / 2) + 1 / W},  // a part: its own place, narrowed about the centre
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
    // Both textures' images are padded: only the one drawn unreplaced says so.
    Kiln::Texture padded;
    padded.paddedImage = true;
    cache.state.textures = {nullptr, &padded, &padded};
    cache.state.hashes = {0, 0xBB, 0xAA};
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
    gpu[1].flags = 0x105;      // a bit the lookup does not own stays
    renderer.resolveTileTextures(tiles.data(), uint32_t(tiles.size()), gpu.data(), nullptr, &cache, 9);

    EXPECT_EQ(cache.lookups, (std::vector<std::pair<uint64_t, uint64_t>>{{0xAA, 9}, {0xBB, 9}, {0xCC, 9}}));
    EXPECT_EQ(gpu[0].textureIndex, 2u);
    EXPECT_EQ(gpu[0].tcScale[0], 0.5f);
    EXPECT_EQ(gpu[0].ulScale[1], 0.25f);
    EXPECT_EQ(gpu[0].textureDimensions[0], 64.0f);
    EXPECT_EQ(gpu[0].texelMask[0], UINT32_MAX);
    EXPECT_EQ(gpu[0].flags, 2u | 32u);
    EXPECT_EQ(gpu[1].textureIndex, 1u);
    EXPECT_EQ(gpu[1].flags, 0x100u | 8u | Kiln::kGPUTileFlagPaddedImage);  // exceeds TMEM without a replacement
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

// The cache's upload thread adds textures while a frame is recorded: an
// answer the frame's snapshot does not hold (an index past it, or one whose
// texture the snapshot knows under another hash) would sample what the frame
// binds at that index. Such a tile samples the fallback for the frame.
TEST(FramebufferRendererTest, AnAnswerTheFramesSnapshotDoesNotHoldSamplesTheFallback) {
    FakeFramebufferTextureCache cache;
    cache.state.textures.resize(2);
    cache.state.hashes = {0xAA, 0xBB};
    FakeTextureAnswer held, reused, added;
    held.found = reused.found = added.found = true;
    held.textureIndex = 1;
    reused.textureIndex = 0;  // freed and filled again since the snapshot
    added.textureIndex = 2;   // past the snapshot
    cache.answers = {{0xBB, held}, {0xCC, reused}, {0xDD, added}};
    Kiln::FramebufferRenderer renderer;
    renderer.beginFrame(&cache);
    std::vector<Kiln::DrawCallTile> tiles = {cacheTile(0xBB), cacheTile(0xCC), cacheTile(0xDD)};
    std::vector<Kiln::GPUTile> gpu(tiles.size());
    renderer.resolveTileTextures(tiles.data(), uint32_t(tiles.size()), gpu.data(), nullptr, &cache, 4);
    EXPECT_EQ(gpu[0].textureIndex, 1u);
    EXPECT_EQ(gpu[1].textureIndex, renderer.fallbackTextureIndex());
    EXPECT_EQ(gpu[2].textureIndex, renderer.fallbackTextureIndex());
    EXPECT_EQ(gpu[2].textureDimensions[0], 1.0f);
}

TEST(FramebufferRendererTest, TextureIndicesPastTheArraySampleTheFallback) {
    FakeFramebufferTextureCache cache;
    FakeTextureAnswer beyond;
    beyond.found = true;
    beyond.textureIndex = 20;
    cache.answers = {{1, beyond}};
    cache.state.textures.resize(21);
    cache.state.hashes.resize(21);
    cache.state.hashes[20] = 1;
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

    // Kept, by serial: a recreated target may be given the old one's address.
    const uint64_t first = renderer.dummyColorTarget->serial();
    renderer.dummyColorBarrierRecorded = true;
    renderer.updateDummyTargets(&worker, 0, 1.0f, multisampling);
    EXPECT_EQ(renderer.dummyColorTarget->serial(), first);
    EXPECT_TRUE(renderer.dummyColorBarrierRecorded);
    renderer.destroyDummyTargets();
    EXPECT_EQ(renderer.dummyColorTarget, nullptr);
    EXPECT_EQ(renderer.dummyDepthTargetView, nullptr);
}

namespace {

constexpr uint32_t kFramebufferShadeCCL = 0x8FFF1F, kFramebufferShadeCCH = 0x88FE793C;  // shade, shade alpha
constexpr uint32_t kFramebufferTexelCCL = 0x8FFF1F, kFramebufferTexelCCH = 0x88FCFC7E;  // texel 0, alpha 1
constexpr uint32_t kFramebufferNoDither = 3u << 6;
constexpr uint32_t kFramebufferDepthTested = 0x30;  // compare and update
constexpr uint32_t kFramebufferSmooth = 1u << 3;
constexpr uint32_t kFramebufferTextured = (1u << 17) | (1u << 18);

// One pair of a frame: where it draws and at which scale.
struct FramebufferFramePair {
    uint32_t pairIndex = 0;
    Kiln::FramebufferObject* object = nullptr;
    bool hasColorTarget = true;
};

// Records whole frames of a workload with the uber pipelines on the software
// device: its draw data uploaded, the vertex pass run, every pair recorded.
class FramebufferRendererDrawTest : public VulkanDeviceTest {
protected:
    void SetUp() override {
        VulkanDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        library = std::make_unique<Kiln::ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonPipelines(renderInterface.get(), device.get()));
        ASSERT_TRUE(library->setupMultisamplingPipelines(renderInterface.get(), device.get(), single));
        worker = std::make_unique<Kiln::CommandWorker>(device.get(), "Framebuffer Renderer Draw Test",
                                                       rhi::RenderCommandListType::DIRECT);
        drawUploader = std::make_unique<Kiln::BufferUploader>(device.get());
        tileUploader = std::make_unique<Kiln::BufferUploader>(device.get());
        objects = std::make_unique<Kiln::FramebufferObjectCache>(device.get());
        renderer = std::make_unique<Kiln::FramebufferRenderer>(library.get());
    }

    void TearDown() override {
        renderer.reset();
        objects.reset();
        targets.clear();
        tileUploader.reset();
        drawUploader.reset();
        worker.reset();
        shaders.reset();
        library.reset();
        VulkanDeviceTest::TearDown();
    }

    // The uber pipelines, for the tests that draw (they take a while on the software device).
    void buildUberPipelines(Kiln::SpecializedDraws draws = Kiln::SpecializedDraws::uberUntilBuilt) {
        shaders = std::make_unique<Kiln::RasterShaderCache>(1, 2, draws);
        shaders->setup(device.get(), rhi::RenderShaderFormat::SPIRV, library.get(), single);
        uber = shaders->getUber();
        ASSERT_NE(uber, nullptr);
        uber->waitForPipelines();
    }

    Kiln::RenderTarget* target(uint32_t usage, uint32_t width, uint32_t height, uint32_t samples = 1) {
        rhi::RenderMultisampling multisampling;
        multisampling.sampleCount = samples;
        auto made = std::make_unique<Kiln::RenderTarget>(uint32_t(targets.size()), usage, multisampling, false);
        if (usage == Kiln::kRenderTargetUsageDepth) {
            made->setupDepth(worker.get(), width, height);
        } else {
            made->setupColor(worker.get(), width, height);
        }
        targets.push_back(std::move(made));
        return targets.back().get();
    }

    Kiln::FramebufferObject* object(Kiln::RenderTarget* color, Kiln::RenderTarget* depth) {
        Kiln::FramebufferObjectDescription description;
        description.colorKey = {color != nullptr ? 0x100u : 0u, color != nullptr ? color->width : 0u, 2,
                                color != nullptr ? 1u : 0u};
        description.depthKey = {0x200, depth->width, 2, 2};
        description.id = uint32_t(objects->entries.size());
        return objects->get(description, color, depth);
    }

    // The pair parameters of an image of framebufferWidth x framebufferHeight at a scale.
    Kiln::FramebufferPairParams pairParams(const Kiln::Workload& w, const FramebufferFramePair& pair, float scale) {
        Kiln::FramebufferPairParams params;
        params.worker = worker.get();
        params.framebufferObject = pair.object;
        params.workload = &w;
        params.pairIndex = pair.pairIndex;
        params.framebufferWidth = framebufferWidth;
        params.framebufferHeight = framebufferHeight;
        params.targetWidth = uint32_t(float(framebufferWidth) * scale);
        params.targetHeight = uint32_t(float(framebufferHeight) * scale);
        params.resolutionScale[0] = params.resolutionScale[1] = scale;
        params.hasColorTarget = pair.hasColorTarget;
        params.ubershadersOnly = ubershadersOnly;
        params.postBlendNoise = postBlendNoise;
        params.postBlendNoiseNegative = postBlendNoiseNegative;
        params.shaderCache = shaders.get();
        params.uber = uber;
        return params;
    }

    // Adds the pairs, resolves the tiles, uploads and records the frame, and runs it.
    void renderFrame(Kiln::Workload& w, const std::vector<FramebufferFramePair>& framePairs, float scale,
                     Kiln::TextureCache* cache) {
        // The draw data is uploaded when the workload is closed, before its
        // pairs are rendered; the GPU tiles follow the tile resolution.
        w.gpuTiles.resize(w.callTiles.size());
        w.updateUploadRanges();
        w.uploadDrawData(device.get(), drawUploader.get());
        w.updateOutputBuffers(device.get());
        renderer->updateDummyTargets(worker.get(), 0, ditherNoiseStrength, single);
        renderer->beginFrame(cache);
        for (const FramebufferFramePair& pair : framePairs) renderer->addFramebufferPair(pairParams(w, pair, scale));
        if (afterPairs) afterPairs();
        renderer->resolveTileTextures(w.callTiles.data(), uint32_t(w.callTiles.size()),
                                      reinterpret_cast<Kiln::GPUTile*>(w.gpuTiles.data()), framebufferManager, cache, 1);
        std::vector<Kiln::BufferUploadRequest> more = w.transformRequests();
        more.push_back(w.uploadRequest(Kiln::GPUTiles, rhi::RenderBufferFlag::STORAGE, {}));
        tileUploader->submit(device.get(), more);
        w.resetFirstBufferCounts();
        Kiln::RSPProcessor rsp(device.get());
        rsp.setup({&w, w.outputBuffers.data(), 1.0f, 1.0f});
        renderer->uploadBuffers(worker.get(), w.drawBuffers.data(), w.outputBuffers.data());
        {
            Kiln::CommandWorkerExecution execution(worker.get());
            renderer->endFrame(worker.get(), {drawUploader.get(), tileUploader.get()}, &rsp, nullptr,
                               w.outputBuffers.data());
            for (uint32_t i = 0; i < renderer->pairCount; ++i) renderer->recordFramebufferPair(worker.get(), i);
            renderer->waitForUploads();
        }
        w.markUploaded();
    }

    // A cache texture of 8 x 8 RGBA8 texels the test uploads.
    std::unique_ptr<Kiln::Texture> cacheTexture(const std::vector<uint8_t>& texels) {
        auto texture = std::make_unique<Kiln::Texture>();
        rhi::RenderTextureDesc desc;
        desc.width = 8;
        desc.height = 8;
        desc.format = rhi::RenderFormat::R8G8B8A8_UNORM;
        texture->texture = device->createTexture(desc);
        texture->width = texture->height = 8;
        if (texture->texture != nullptr) fillTexture(texture->texture.get(), texels);
        return texture;
    }

    qv::test::RgbaImage readColor(Kiln::RenderTarget* color) {
        qv::test::RgbaImage image;
        image.width = color->width;
        image.height = color->height;
        image.pixels = readTexture(color->texture.get());
        return image;
    }

    std::vector<float> readDepth(Kiln::RenderTarget* depth) {
        const std::vector<uint8_t> bytes = readTexture(depth->texture.get());
        std::vector<float> values(bytes.size() / 4);
        std::memcpy(values.data(), bytes.data(), bytes.size());
        return values;
    }

    rhi::RenderMultisampling single = Kiln::makeMultisampling(1, false);
    std::unique_ptr<Kiln::ShaderLibrary> library;
    std::unique_ptr<Kiln::RasterShaderCache> shaders;
    Kiln::RasterShaderUber* uber = nullptr;
    std::unique_ptr<Kiln::CommandWorker> worker;
    std::unique_ptr<Kiln::BufferUploader> drawUploader;
    std::unique_ptr<Kiln::BufferUploader> tileUploader;
    std::unique_ptr<Kiln::FramebufferObjectCache> objects;
    std::vector<std::unique_ptr<Kiln::RenderTarget>> targets;
    std::unique_ptr<Kiln::FramebufferRenderer> renderer;
    uint32_t framebufferWidth = 40;
    uint32_t framebufferHeight = 30;
    bool ubershadersOnly = true;
    bool postBlendNoise = false;
    bool postBlendNoiseNegative = false;
    float ditherNoiseStrength = 1.0f;
    const Kiln::FramebufferManager* framebufferManager = nullptr;  // the tile copies
    std::function<void()> afterPairs;  // between adding the pairs and recording them
};

Kiln::FixedRect framebufferImageRect(uint32_t width, uint32_t height) {
    return Kiln::FixedRect(0, 0, int32_t(width) * 4, int32_t(height) * 4);
}

// A draw call of the workload with its render and RDP parameters appended.
Kiln::DrawCall framebufferDraw(Kiln::Workload& w, const Kiln::ShaderDescription& description,
                               const Kiln::FixedRect& scissor) {
    Kiln::DrawCall call;
    call.callIndex = uint32_t(w.renderParams.size());
    call.shaderDescription = description;
    call.otherMode = (uint64_t(description.omH) << 32) | description.omL;
    call.scissor = scissor;
    w.renderParams.push_back(description);
    w.rdpParams.emplace_back();
    return call;
}

Kiln::DrawCall framebufferFill(Kiln::Workload& w, const Kiln::FixedRect& rect, uint32_t fillColor) {
    Kiln::DrawCall call = framebufferDraw(w, {0, 0, 0, Kiln::CycleType::Fill << 20, 0}, rect);
    call.rect = rect;
    call.fillColor = fillColor;
    return call;
}

// A rectangle of the image (pixels) as the RDP writes one: two triangles in
// rectangle space (y up), with texture coordinates over [0, texels) and a
// grey shade (white by default).
Kiln::DrawCall framebufferRectangle(Kiln::Workload& w, const Kiln::ShaderDescription& description, uint32_t left,
                                    uint32_t top, uint32_t right, uint32_t bottom, float texels, float shade = 1.0f) {
    const Kiln::FixedRect rect(int32_t(left) * 4, int32_t(top) * 4, int32_t(right) * 4, int32_t(bottom) * 4);
    Kiln::DrawCall call = framebufferDraw(w, description, rect);
    call.rect = rect;
    call.rawFaceIndicesStart = uint32_t(w.rdpPosFloats.size() / 4);
    call.triangleCount = 2;
    const float x0 = -1.0f, x1 = 1.0f, y0 = 1.0f, y1 = -1.0f;
    const float corners[6][4] = {{x0, y0, 0, 0}, {x1, y0, texels, 0}, {x0, y1, 0, texels},
                                 {x0, y1, 0, texels}, {x1, y0, texels, 0}, {x1, y1, texels, texels}};
    for (const auto& c : corners) {
        w.rdpPosFloats.insert(w.rdpPosFloats.end(), {c[0], c[1], 0.5f, 1.0f});
        w.rdpTcFloats.insert(w.rdpTcFloats.end(), {c[2], c[3]});
        w.rdpColFloats.insert(w.rdpColFloats.end(), {shade, shade, shade, 1.0f});
    }
    return call;
}

// One vertex for the vertex pass: a model position, the identity world and
// view-projection 1, its colour unlit.
void framebufferVertex(Kiln::Workload& w, float x, float y, float z, uint32_t rgba) {
    w.positions.insert(w.positions.end(), {x, y, z});
    w.positionVelocities.insert(w.positionVelocities.end(), {0.0f, 0.0f, 0.0f});
    w.texcoords.insert(w.texcoords.end(), {0.0f, 0.0f});
    w.texcoordVelocities.insert(w.texcoordVelocities.end(), {0.0f, 0.0f});
    for (int shift = 24; shift >= 0; shift -= 8) w.colors.push_back(uint8_t(rgba >> shift));
    w.viewProjIndices.push_back(1);
    w.worldIndices.push_back(0);
    w.fogIndices.push_back(0);
    w.lightIndices.push_back(0);
    w.lightCounts.push_back(0);
    w.lookAtIndices.push_back(0);
}

// Transform 1: a perspective projection with depth 0 at the near plane and 1
// at the far one, and the viewport of the whole image.
void framebufferPerspective(Kiln::Workload& w, uint32_t width, uint32_t height) {
    const float n = 1.0f, f = 20.0f;
    w.viewProjTransforms.push_back({1.0f, 0, 0, 0, 0, float(width) / float(height), 0, 0, 0, 0, f / (n - f), -1, 0, 0,
                                    n * f / (n - f), 0});
    Kiln::RSPViewport viewport;
    viewport.scale[0] = viewport.translate[0] = float(width) / 2;
    viewport.scale[1] = viewport.translate[1] = float(height) / 2;
    viewport.scale[2] = viewport.translate[2] = 0.5f;
    w.rspViewports.push_back(viewport);
    w.clipRatios.insert(w.clipRatios.end(), {1, 1, -1, -1});
    w.viewportOrigins.push_back(0x800);
}

// Two shaded triangles that cross in depth: each hides the other on one side.
Kiln::DrawCall framebufferCrossingTriangles(Kiln::Workload& w, const Kiln::FixedRect& scissor) {
    const uint32_t first = uint32_t(w.worldIndices.size());
    framebufferVertex(w, -1.6f, -1.0f, -3.0f, 0xE02020FF);
    framebufferVertex(w, 1.6f, -1.2f, -7.0f, 0xF0C040FF);
    framebufferVertex(w, 0.0f, 1.4f, -5.0f, 0xC03080FF);
    framebufferVertex(w, -1.6f, 1.0f, -7.0f, 0x20C0E0FF);
    framebufferVertex(w, 1.6f, 1.2f, -3.0f, 0x2040F0FF);
    framebufferVertex(w, 0.2f, -1.5f, -5.0f, 0x40E060FF);
    Kiln::DrawCall call = framebufferDraw(
        w, {kFramebufferShadeCCL, kFramebufferShadeCCH, kFramebufferDepthTested, kFramebufferNoDither, kFramebufferSmooth},
        scissor);
    call.faceIndicesStart = uint32_t(w.faceIndices.size());
    call.triangleCount = 2;
    for (uint32_t i = 0; i < 6; ++i) w.faceIndices.push_back(first + i);
    return call;
}

}  // namespace

namespace {

// A pair of the workload (appended when it is not the first) whose scissor is the whole image.
Kiln::WorkloadFramebufferPair& framebufferTestPair(Kiln::Workload& w, uint32_t index, uint32_t width, uint32_t height) {
    if (w.framebufferPairs.size() <= index) w.framebufferPairs.resize(index + 1);
    Kiln::WorkloadFramebufferPair& pair = w.framebufferPairs[index];
    pair.colorSiz = 2;
    pair.scissorRect = framebufferImageRect(width, height);
    return pair;
}

const uint8_t* framebufferPixel(const qv::test::RgbaImage& image, uint32_t x, uint32_t y) {
    return &image.pixels[(size_t(y) * image.width + x) * 4];
}

}  // namespace

TEST_F(FramebufferRendererDrawTest, ClearsUberDrawsVertexTestsAndDepthStateSwitches) {
    ASSERT_NO_FATAL_FAILURE(buildUberPipelines());
    Kiln::Workload w;
    w.resetDrawData();
    const Kiln::FixedRect image = framebufferImageRect(40, 30);
    Kiln::RenderTarget* color = target(Kiln::kRenderTargetUsageColor, 40, 30);
    Kiln::RenderTarget* depth = target(Kiln::kRenderTargetUsageDepth, 40, 30);

    // Pair 0 clears the depth target; pair 1 clears the colour target, then
    // a rectangle of it, then draws a white rectangle; a copy-cycle draw
    // with depth bits and no scissor records but draws nothing.
    framebufferTestPair(w, 0, 40, 30).addProjection(Kiln::Projection::Rectangle, 0);
    w.framebufferPairs[0].lastProjection().addDrawCall(framebufferFill(w, image, 0x7FFC7FFC));
    Kiln::WorkloadFramebufferPair& pair = framebufferTestPair(w, 1, 40, 30);
    pair.addProjection(Kiln::Projection::Rectangle, 0);
    pair.lastProjection().addDrawCall(framebufferFill(w, image, 0xF801F801));
    pair.lastProjection().addDrawCall(framebufferFill(w, {32, 16, 64, 48}, 0x07C107C1));
    const Kiln::ShaderDescription white{kFramebufferShadeCCL, kFramebufferShadeCCH, 0, kFramebufferNoDither, 0};
    pair.lastProjection().addDrawCall(framebufferRectangle(w, white, 24, 16, 32, 24, 0));
    Kiln::DrawCall copy = framebufferRectangle(
        w, {kFramebufferShadeCCL, kFramebufferShadeCCH, 0x30, Kiln::CycleType::Copy << 20, 0}, 0, 0, 4, 4, 0);
    copy.scissor = Kiln::FixedRect();
    pair.lastProjection().addDrawCall(copy);

    // Pair 2: a decal over the left half, then a depth-writing draw over the right half.
    Kiln::WorkloadFramebufferPair& decals = framebufferTestPair(w, 2, 40, 30);
    decals.addProjection(Kiln::Projection::Rectangle, 0);
    decals.lastProjection().addDrawCall(framebufferRectangle(
        w, {kFramebufferShadeCCL, kFramebufferShadeCCH, 0x0C10, kFramebufferNoDither, 0}, 0, 26, 20, 30, 0));
    decals.lastProjection().addDrawCall(framebufferRectangle(
        w, {kFramebufferShadeCCL, kFramebufferShadeCCH, 0x0020, kFramebufferNoDither, 0}, 20, 26, 40, 30, 0));

    // Pair 3: two vertex-test groups of perspective triangles; the first
    // tests a vertex in front of the cleared depth and draws, the second one
    // behind it and draws nothing.
    framebufferPerspective(w, 40, 30);
    Kiln::WorkloadFramebufferPair& tested = framebufferTestPair(w, 3, 40, 30);
    tested.addProjection(Kiln::Projection::Perspective, 1);
    auto group = [&](float x0, float x1, float y0, float y1, float testedZ) {
        const uint32_t first = uint32_t(w.worldIndices.size());
        framebufferVertex(w, x0, y0, -3.0f, 0x20C0E0FF);
        framebufferVertex(w, x1, y0, -3.0f, 0x20C0E0FF);
        framebufferVertex(w, (x0 + x1) / 2, y1, -3.0f, 0x20C0E0FF);
        framebufferVertex(w, x0, y0, testedZ, 0x20C0E0FF);
        const Kiln::ShaderDescription shade{kFramebufferShadeCCL, kFramebufferShadeCCH, 0, kFramebufferNoDither,
                                            kFramebufferSmooth};
        Kiln::DrawCall test = framebufferDraw(w, shade, image);
        test.vertexTestMode = 1;
        test.vertexTestIndex = first + 3;
        test.faceIndicesStart = uint32_t(w.faceIndices.size());
        test.triangleCount = 1;
        w.faceIndices.insert(w.faceIndices.end(), {first + 3, first + 3, first + 3});
        Kiln::DrawCall faces = framebufferDraw(w, shade, image);
        faces.faceIndicesStart = uint32_t(w.faceIndices.size());
        faces.triangleCount = 1;
        w.faceIndices.insert(w.faceIndices.end(), {first, first + 1, first + 2});
        Kiln::DrawCall end = framebufferDraw(w, shade, image);
        end.vertexTestMode = 2;
        for (const Kiln::DrawCall& call : {test, faces, end}) tested.lastProjection().addDrawCall(call);
        w.vertexTestIndexCount += 3;
    };
    group(-2.7f, -0.9f, -1.0f, 0.5f, -3.0f);  // pixels 2..14 x 12..22
    group(0.9f, 2.7f, 1.0f, 2.0f, -19.0f);    // pixels 26..38 x 2..8

    Kiln::FramebufferObject* both = object(color, depth);
    // The decals' pair is recorded last.
    renderFrame(w, {{0, object(nullptr, depth), false}, {1, both, true}, {3, both, true}, {2, both, true}}, 1.0f,
                nullptr);
    ASSERT_EQ(renderer->drawRecords.size(), 13u);
    EXPECT_EQ(renderer->drawRecords[5].type, Kiln::FramebufferDrawRecord::VertexTestZ);
    EXPECT_EQ(renderer->drawRecords[5].vertexTest.indexCount, 3u);
    EXPECT_EQ(renderer->drawRecords[9].indexStart, 3u);  // the second group's running index
    EXPECT_EQ(renderer->depthStateSwitches, 2u);  // to the read-only depth and back, in the decals' pair
    EXPECT_EQ(renderer->depthState, 0);
    EXPECT_EQ(renderer->drawRecords[3].pipeline, uber->getPipeline(false, false, false));
    EXPECT_EQ(renderer->drawRecords[4].pipeline, uber->getPipeline(false, false, false));  // copy: no depth
    EXPECT_EQ(renderer->drawRecords[12].pipeline, uber->getPipeline(false, true, false));

    const std::vector<float> depthValues = readDepth(depth);
    ASSERT_EQ(depthValues.size(), 40u * 30u);
    // Cleared to the converted depth; the depth-writing draw wrote its own on the bottom right.
    EXPECT_EQ(depthValues[0], Kiln::Depth16ToFloat(0x7FFC));
    EXPECT_EQ(depthValues[25 * 40 + 39], Kiln::Depth16ToFloat(0x7FFC));
    EXPECT_EQ(depthValues[29 * 40 + 10], Kiln::Depth16ToFloat(0x7FFC));
    EXPECT_EQ(depthValues[29 * 40 + 30], 0.5f);
    const qv::test::RgbaImage pixels = readColor(color);
    const uint8_t* red = framebufferPixel(pixels, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(red, red + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    const uint8_t* green = framebufferPixel(pixels, 10, 6);
    EXPECT_EQ(green[0], 0);
    EXPECT_GT(green[1], 240);
    const uint8_t* drawn = framebufferPixel(pixels, 28, 20);
    EXPECT_EQ(std::vector<uint8_t>(drawn, drawn + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
    const uint8_t* outside = framebufferPixel(pixels, 33, 20);
    EXPECT_EQ(outside[1], 0);
    const uint8_t* written = framebufferPixel(pixels, 30, 28);
    EXPECT_EQ(std::vector<uint8_t>(written, written + 4), (std::vector<uint8_t>{255, 255, 255, 255}));
    const uint8_t* passed = framebufferPixel(pixels, 8, 19);
    EXPECT_LT(passed[0], 64);
    EXPECT_GT(passed[2], 160);
    const uint8_t* failed = framebufferPixel(pixels, 32, 6);
    EXPECT_EQ(std::vector<uint8_t>(failed, failed + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

// Separate suites, so that each of the slow software-device cases runs as its own test entry.
class FramebufferRendererTextureSetTest : public FramebufferRendererDrawTest {};
class FramebufferRendererGoldenTest : public FramebufferRendererDrawTest {};

TEST_F(FramebufferRendererTextureSetTest, TheTextureSetGrowsByHalfAndBindsEveryTextureAgain) {
    FakeFramebufferTextureCache cache;
    std::vector<std::unique_ptr<Kiln::Texture>> textures;
    for (uint32_t i = 0; i < 6; ++i) textures.push_back(cacheTexture(makePattern(8 * 8 * 4, 40 + i)));
    auto frame = [&](uint32_t count, uint32_t version) {
        cache.state.textures.clear();
        cache.state.versions.clear();
        for (uint32_t i = 0; i < count; ++i) {
            cache.state.textures.push_back(textures[i].get());
            cache.state.versions.push_back(version);
        }
        cache.state.version = version;
        Kiln::Workload w;
        w.resetDrawData();
        framebufferTestPair(w, 0, 40, 30);
        renderFrame(w, {}, 1.0f, &cache);
    };
    frame(3, 1);
    ASSERT_NE(renderer->textureSet, nullptr);
    EXPECT_EQ(renderer->textureSet->capacity, 6u);  // (3 x 3 + 3) / 2
    EXPECT_EQ(renderer->textureSetCreations, 1u);
    const Kiln::TextureArrayDescriptorSet* first = renderer->textureSet.get();
    EXPECT_EQ(std::vector<uint32_t>(renderer->boundTextureVersions.begin(), renderer->boundTextureVersions.begin() + 3),
              (std::vector<uint32_t>{1, 1, 1}));

    frame(5, 1);  // 6 textures fit
    EXPECT_EQ(renderer->textureSet.get(), first);
    EXPECT_EQ(renderer->textureSetCreations, 1u);
    EXPECT_EQ(renderer->boundTextureVersions[4], 1u);

    frame(6, 1);  // 7 do not: (3 x 6 + 3) / 2 = 10, every texture bound again
    EXPECT_EQ(renderer->textureSetCreations, 2u);
    EXPECT_EQ(renderer->textureSet->capacity, 10u);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(renderer->boundTextureVersions[i], 1u) << i;
    EXPECT_EQ(renderer->boundTextureVersions[6], Kiln::FramebufferRenderer::kUnboundTexture);
}

// Pair 0 clears the depth target with a fill rectangle; pair 1 clears the
// colour target and draws two shaded perspective triangles that cross in
// depth; pair 2 draws a rectangle textured from the fake cache over a fill.
TEST_F(FramebufferRendererGoldenTest, GoldenImagesOfASyntheticWorkloadAtScalesOneAndTwo) {
    ASSERT_NO_FATAL_FAILURE(buildUberPipelines());
    FakeFramebufferTextureCache cache;
    const std::unique_ptr<Kiln::Texture> texture = cacheTexture(makePattern(8 * 8 * 4, 29));
    cache.state.textures = {texture.get()};
    cache.state.hashes = {0x29};
    cache.state.versions = {1};
    cache.state.version = 1;
    FakeTextureAnswer answer;
    answer.found = true;
    answer.dimensions[0] = answer.dimensions[1] = 8;
    answer.dimensions[2] = 1;
    cache.answers = {{0x29, answer}};

    for (const uint32_t scale : {1u, 2u}) {
        SCOPED_TRACE(scale);
        Kiln::Workload w;
        w.resetDrawData();
        framebufferPerspective(w, 40, 30);
        const Kiln::FixedRect image = framebufferImageRect(40, 30);
        Kiln::RenderTarget* color = target(Kiln::kRenderTargetUsageColor, 40 * scale, 30 * scale);
        Kiln::RenderTarget* depth = target(Kiln::kRenderTargetUsageDepth, 40 * scale, 30 * scale);

        framebufferTestPair(w, 0, 40, 30).addProjection(Kiln::Projection::Rectangle, 0);
        w.framebufferPairs[0].lastProjection().addDrawCall(framebufferFill(w, image, 0xFFFCFFFC));
        Kiln::WorkloadFramebufferPair& scene = framebufferTestPair(w, 1, 40, 30);
        scene.addProjection(Kiln::Projection::Rectangle, 0);
        scene.lastProjection().addDrawCall(framebufferFill(w, image, 0x294B294B));
        scene.addProjection(Kiln::Projection::Perspective, 1);
        scene.lastProjection().addDrawCall(framebufferCrossingTriangles(w, image));
        Kiln::WorkloadFramebufferPair& overlay = framebufferTestPair(w, 2, 40, 30);
        overlay.addProjection(Kiln::Projection::Rectangle, 0);
        overlay.lastProjection().addDrawCall(framebufferFill(w, {104, 64, 152, 112}, 0xFFC1FFC1));
        Kiln::DrawCall textured =
            framebufferRectangle(w, {kFramebufferTexelCCL, kFramebufferTexelCCH, 0, kFramebufferNoDither,
                                     kFramebufferTextured},
                                 28, 18, 36, 26, 8);
        textured.tileIndex = 0;
        textured.tileCount = 1;
        overlay.lastProjection().addDrawCall(textured);
        Kiln::DrawCallTile tile;
        tile.valid = 1;
        tile.tmemHash = 0x29;
        w.callTiles.push_back(tile);
        w.rdpTiles.push_back(rasterTestTile(8));

        Kiln::FramebufferObject* both = object(color, depth);
        renderFrame(w, {{0, object(nullptr, depth), false}, {1, both, true}, {2, both, true}}, float(scale), &cache);
        EXPECT_TRUE(qv::test::matches_golden(readColor(color), "framebuffer_pairs_scale" + std::to_string(scale), 0));
        objects->entries.clear();
    }
}

class FramebufferRendererNoiseTest : public FramebufferRendererDrawTest {};
class FramebufferRendererTileCopyTest : public FramebufferRendererDrawTest {};

// Grey rectangles with the noise dither: with post-blend noise the adding
// and subtracting passes leave noise centred on the grey, the negative pass
// alone noise that only darkens; a rectangle without the noise dither, and
// the fill around both, stay flat. The flat rectangle's specialised
// pipeline is ready: the first frame (ubershadersOnly) draws it with the
// uber pipeline all the same, the second with the specialised one.
// Where draws wait for their specialised pipeline (a device that draws on
// the host's processors), a frame whose description was only just submitted
// draws it with its own pipeline, not the uber one, and draws the same bytes;
// with ubershadersOnly it still takes the uber pipeline.
TEST_F(FramebufferRendererDrawTest, DrawsThatWaitForTheirBuildTakeTheSpecialisedPipelineInTheirFirstFrame) {
    ASSERT_NO_FATAL_FAILURE(buildUberPipelines(Kiln::SpecializedDraws::waitForBuild));
    Kiln::RenderTarget* color = target(Kiln::kRenderTargetUsageColor, 40, 30);
    Kiln::RenderTarget* depth = target(Kiln::kRenderTargetUsageDepth, 40, 30);
    Kiln::FramebufferObject* both = object(color, depth);
    const Kiln::ShaderDescription grey{kFramebufferShadeCCL, kFramebufferShadeCCH, 0, kFramebufferNoDither, 0};
    std::vector<qv::test::RgbaImage> frames;
    for (const bool only : {false, true}) {
        SCOPED_TRACE(only ? "ubershaders only" : "specialised");
        ubershadersOnly = only;
        // As the State does when it closes a frame, just before it is rendered.
        if (!only) shaders->submit(grey);
        Kiln::Workload w;
        w.resetDrawData();
        Kiln::WorkloadFramebufferPair& pair = framebufferTestPair(w, 0, 40, 30);
        pair.addProjection(Kiln::Projection::Rectangle, 0);
        pair.lastProjection().addDrawCall(framebufferFill(w, framebufferImageRect(40, 30), 0x00010001));
        pair.lastProjection().addDrawCall(framebufferRectangle(w, grey, 10, 5, 30, 25, 0, 0.5f));
        renderFrame(w, {{0, both, true}}, 1.0f, nullptr);
        ASSERT_EQ(renderer->drawRecords.size(), 2u);
        const Kiln::RasterShader* specialised = shaders->getSpecialized(grey);
        ASSERT_TRUE(specialised != nullptr && specialised->pipeline != nullptr);
        EXPECT_EQ(renderer->drawRecords[1].pipeline,
                  only ? uber->getPipeline(false, false, false) : specialised->pipeline.get());
        frames.push_back(readColor(color));
        EXPECT_NEAR(framebufferPixel(frames.back(), 20, 15)[0], 128, 1);
    }
    EXPECT_EQ(frames[0].pixels, frames[1].pixels);
}

TEST_F(FramebufferRendererNoiseTest, PostBlendNoiseAddsCentredOrDarkeningNoise) {
    ASSERT_NO_FATAL_FAILURE(buildUberPipelines());
    ditherNoiseStrength = 16.0f;  // up to 16 steps of 255 per pass
    postBlendNoise = true;
    Kiln::RenderTarget* color = target(Kiln::kRenderTargetUsageColor, 40, 30);
    Kiln::RenderTarget* depth = target(Kiln::kRenderTargetUsageDepth, 40, 30);
    Kiln::FramebufferObject* both = object(color, depth);
    constexpr uint32_t kNoiseDither = 2u << 6;
    const Kiln::ShaderDescription flat{kFramebufferShadeCCL, kFramebufferShadeCCH, 0, kFramebufferNoDither, 0};
    shaders->submit(flat);
    shaders->waitUntilIdle();
    const Kiln::RasterShader* specialised = shaders->getSpecialized(flat);
    ASSERT_TRUE(specialised != nullptr && specialised->pipeline != nullptr);
    for (const bool negative : {false, true}) {
        SCOPED_TRACE(negative ? "negative" : "centred");
        postBlendNoiseNegative = negative;
        ubershadersOnly = !negative;
        Kiln::Workload w;
        w.resetDrawData();
        Kiln::WorkloadFramebufferPair& pair = framebufferTestPair(w, 0, 40, 30);
        pair.addProjection(Kiln::Projection::Rectangle, 0);
        pair.lastProjection().addDrawCall(framebufferFill(w, framebufferImageRect(40, 30), 0x00010001));
        pair.lastProjection().addDrawCall(framebufferRectangle(
            w, {kFramebufferShadeCCL, kFramebufferShadeCCH, 0, kNoiseDither, 0}, 0, 0, 20, 20, 0, 0.5f));
        pair.lastProjection().addDrawCall(framebufferRectangle(w, flat, 20, 0, 40, 20, 0, 0.5f));
        // The noise dither with depth update: no post-blend noise either.
        pair.lastProjection().addDrawCall(framebufferRectangle(
            w, {kFramebufferShadeCCL, kFramebufferShadeCCH, 0x20, kNoiseDither, 0}, 0, 20, 20, 30, 0, 0.5f));
        renderFrame(w, {{0, both, true}}, 1.0f, nullptr);

        ASSERT_EQ(renderer->drawRecords.size(), 4u);
        const uint8_t expectedFlags = Kiln::FramebufferDrawRecord::PostBlendNoise |
                                      (negative ? Kiln::FramebufferDrawRecord::NegativeNoise : 0);
        EXPECT_EQ(renderer->drawRecords[1].flags, expectedFlags);
        EXPECT_EQ(renderer->drawRecords[2].flags & Kiln::FramebufferDrawRecord::PostBlendNoise, 0);
        EXPECT_EQ(renderer->drawRecords[3].flags & Kiln::FramebufferDrawRecord::PostBlendNoise, 0);
        EXPECT_EQ(renderer->drawRecords[2].pipeline,
                  negative ? specialised->pipeline.get() : uber->getPipeline(false, false, false));

        const qv::test::RgbaImage pixels = readColor(color);
        const int grey = framebufferPixel(pixels, 30, 10)[0];
        EXPECT_NEAR(grey, 128, 1);
        for (uint32_t y = 0; y < 30; ++y) {
            for (uint32_t x = 20; x < 40; ++x) {
                ASSERT_EQ(framebufferPixel(pixels, x, y)[0], y < 20 ? grey : 0) << x << ", " << y;
            }
        }
        for (uint32_t y = 20; y < 30; ++y) ASSERT_EQ(framebufferPixel(pixels, 5, y)[0], grey) << y;
        int changed = 0, sum = 0, lowest = 255, highest = 0;
        for (uint32_t y = 0; y < 20; ++y) {
            for (uint32_t x = 0; x < 20; ++x) {
                const uint8_t* p = framebufferPixel(pixels, x, y);
                EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << ", " << y;
                changed += p[0] != grey ? 1 : 0;
                sum += p[0];
                lowest = std::min<int>(lowest, p[0]);
                highest = std::max<int>(highest, p[0]);
            }
        }
        EXPECT_GT(changed, 200);  // of 400
        EXPECT_GE(lowest, grey - 17);
        if (negative) {
            EXPECT_LE(highest, grey);
            EXPECT_LT(float(sum) / 400.0f, float(grey) - 4.0f);
        } else {
            EXPECT_LE(highest, grey + 17);
            EXPECT_GT(highest, grey);
            EXPECT_LT(lowest, grey);
            EXPECT_NEAR(float(sum) / 400.0f, float(grey), 2.0f);
        }
    }
}

// A tile sampled from a tile copy: the copy takes the cache's free index,
// its descriptor is written there and its texture goes to the shader-read
// layout, and the rectangle shows the copy's texels; the next frame without
// the copy binds the index back to the cache's answer.
TEST_F(FramebufferRendererTileCopyTest, TileCopiesAreWrittenAtAFreeIndexAndSampled) {
    ASSERT_NO_FATAL_FAILURE(buildUberPipelines());
    FakeFramebufferTextureCache cache;
    const std::unique_ptr<Kiln::Texture> cached = cacheTexture(makePattern(8 * 8 * 4, 31));
    cache.state.textures = {cached.get(), nullptr, cached.get()};
    cache.state.hashes = {7, 0, 8};
    cache.state.versions = {1, 0, 1};
    cache.state.freeSpaces = {1};
    cache.state.version = 1;

    Kiln::FramebufferManager manager;
    const std::vector<uint8_t> texels = makePattern(8 * 8 * 4, 32);
    Kiln::FramebufferTileCopy& copy = manager.tileCopies[7];
    copy.id = 7;
    copy.width = copy.height = 8;
    copy.textureWidth = copy.textureHeight = 8;
    {
        const std::unique_ptr<Kiln::Texture> made = cacheTexture(texels);
        copy.texture = std::move(made->texture);
    }
    ASSERT_NE(copy.texture, nullptr);
    framebufferManager = &manager;

    Kiln::RenderTarget* color = target(Kiln::kRenderTargetUsageColor, 40, 30);
    Kiln::RenderTarget* depth = target(Kiln::kRenderTargetUsageDepth, 40, 30);
    Kiln::FramebufferObject* both = object(color, depth);
    auto frame = [&](bool fromCopy) {
        Kiln::Workload w;
        w.resetDrawData();
        Kiln::WorkloadFramebufferPair& pair = framebufferTestPair(w, 0, 40, 30);
        pair.addProjection(Kiln::Projection::Rectangle, 0);
        pair.lastProjection().addDrawCall(framebufferFill(w, framebufferImageRect(40, 30), 0x00010001));
        Kiln::DrawCall textured = framebufferRectangle(
            w, {kFramebufferTexelCCL, kFramebufferTexelCCH, 0, kFramebufferNoDither, kFramebufferTextured}, 8, 8, 16,
            16, 8);
        textured.tileIndex = 0;
        textured.tileCount = 1;
        pair.lastProjection().addDrawCall(textured);
        Kiln::DrawCallTile tile;
        tile.valid = 1;
        tile.fromTileCopy = fromCopy ? 1 : 0;
        tile.tmemHash = 7;
        tile.tileCopyWidth = tile.tileCopyHeight = 8;
        w.callTiles.push_back(tile);
        w.rdpTiles.push_back(rasterTestTile(8));
        renderFrame(w, {{0, both, true}}, 1.0f, &cache);
        return reinterpret_cast<const Kiln::GPUTile*>(w.gpuTiles.data())[0];
    };

    const Kiln::GPUTile sampled = frame(true);
    EXPECT_EQ(sampled.textureIndex, 1u);  // the free index
    EXPECT_EQ(sampled.flags & 0x1F, 7u);  // a copy that is not reinterpreted
    EXPECT_EQ(renderer->textureCount, 3u);
    ASSERT_EQ(renderer->pendingTextureWrites.size(), 1u);
    EXPECT_EQ(renderer->pendingTextureWrites[0].index, 1u);
    EXPECT_EQ(renderer->boundTextureVersions[1], Kiln::FramebufferRenderer::kUnboundTexture);
    EXPECT_EQ(copy.texture->layout(), rhi::RenderTextureLayout::SHADER_READ);
    const qv::test::RgbaImage pixels = readColor(color);
    for (const auto& [x, y] : {std::pair{0u, 0u}, {3u, 5u}, {7u, 7u}, {6u, 1u}}) {
        const uint8_t* drawn = framebufferPixel(pixels, 8 + x, 8 + y);
        const uint8_t* texel = &texels[(y * 8 + x) * 4];
        EXPECT_EQ(std::vector<uint8_t>(drawn, drawn + 3), std::vector<uint8_t>(texel, texel + 3)) << x << ", " << y;
    }

    // Without the copy the stale index is bound again to its cache slot.
    cache.answers = {{7, FakeTextureAnswer{true, 0, {1.0f, 1.0f}, {8.0f, 8.0f, 1.0f}}}};
    const Kiln::GPUTile looked = frame(false);
    EXPECT_EQ(looked.textureIndex, 0u);
    EXPECT_TRUE(renderer->pendingTextureWrites.empty());
    EXPECT_EQ(renderer->boundTextureVersions[1], 0u);
}

// The cache evicts a texture and deletes it once no frame holds evictions:
// its index goes on the free list with its version unchanged until it is
// given out again. The next frame binds the fallback there, so that the set
// its draws bind keeps no view of the destroyed image (the validation layer
// checks the bound set at the submission); so does an index past the cache's
// textures that showed a tile copy, once the copy is gone.
TEST_F(FramebufferRendererTileCopyTest, EvictedAndTileCopyIndicesShowTheFallbackOnceTheirTexturesAreGone) {
    ASSERT_NO_FATAL_FAILURE(buildUberPipelines());
    FakeFramebufferTextureCache cache;
    const std::unique_ptr<Kiln::Texture> kept = cacheTexture(makePattern(8 * 8 * 4, 51));
    std::unique_ptr<Kiln::Texture> evicted = cacheTexture(makePattern(8 * 8 * 4, 52));
    cache.state.textures = {kept.get(), evicted.get()};
    cache.state.hashes = {5, 6};
    cache.state.versions = {1, 1};
    cache.state.version = 1;
    cache.answers = {{5, FakeTextureAnswer{true, 0, {1.0f, 1.0f}, {8.0f, 8.0f, 1.0f}}}};

    Kiln::FramebufferManager manager;
    Kiln::FramebufferTileCopy& copy = manager.tileCopies[7];
    copy.id = 7;
    copy.width = copy.height = 8;
    copy.textureWidth = copy.textureHeight = 8;
    {
        const std::unique_ptr<Kiln::Texture> made = cacheTexture(makePattern(8 * 8 * 4, 53));
        copy.texture = std::move(made->texture);
    }
    framebufferManager = &manager;

    Kiln::RenderTarget* color = target(Kiln::kRenderTargetUsageColor, 40, 30);
    Kiln::RenderTarget* depth = target(Kiln::kRenderTargetUsageDepth, 40, 30);
    Kiln::FramebufferObject* both = object(color, depth);
    // A rectangle sampling the kept texture, and one sampling the tile copy.
    auto frame = [&](bool withCopy) {
        Kiln::Workload w;
        w.resetDrawData();
        Kiln::WorkloadFramebufferPair& pair = framebufferTestPair(w, 0, 40, 30);
        pair.addProjection(Kiln::Projection::Rectangle, 0);
        pair.lastProjection().addDrawCall(framebufferFill(w, framebufferImageRect(40, 30), 0x00010001));
        for (uint32_t i = 0; i < (withCopy ? 2u : 1u); ++i) {
            Kiln::DrawCall textured = framebufferRectangle(
                w, {kFramebufferTexelCCL, kFramebufferTexelCCH, 0, kFramebufferNoDither, kFramebufferTextured},
                8 + 16 * i, 8, 16 + 16 * i, 16, 8);
            textured.tileIndex = i;
            textured.tileCount = 1;
            pair.lastProjection().addDrawCall(textured);
            Kiln::DrawCallTile tile;
            tile.valid = 1;
            tile.fromTileCopy = i;
            tile.tmemHash = i == 0 ? 5 : 7;
            tile.tileCopyWidth = tile.tileCopyHeight = 8;
            w.callTiles.push_back(tile);
            w.rdpTiles.push_back(rasterTestTile(8));
        }
        renderFrame(w, {{0, both, true}}, 1.0f, &cache);
    };

    frame(true);
    const rhi::RenderTexture* fallback = renderer->fallbackTexture.get();
    ASSERT_GE(renderer->boundTextures.size(), 3u);
    EXPECT_EQ(renderer->boundTextures[1], evicted->texture.get());
    EXPECT_EQ(renderer->boundTextures[2], copy.texture.get());  // past the cache's two textures

    // Index 1 evicted and deleted, the tile copy gone.
    evicted.reset();
    cache.state.textures[1] = nullptr;
    cache.state.hashes[1] = 0;
    cache.state.freeSpaces = {1};
    manager.tileCopies.clear();
    frame(false);
    EXPECT_EQ(renderer->boundTextures[0], kept->texture.get());
    EXPECT_EQ(renderer->boundTextures[1], fallback);
    EXPECT_EQ(renderer->boundTextures[2], fallback);
    EXPECT_EQ(renderer->boundTextureVersions[1], 1u);
    EXPECT_EQ(renderInterface->validationErrorCount(), 0u);
}

// The readable textures of the targets a pair samples go to the shader-read
// layout before it draws: its own multisampled colour target's resolved copy
// and a target another pair drew; its own single-sample attachments never.
TEST_F(FramebufferRendererDrawTest, SampledTargetsAreReadableWhenThePairDraws) {
    Kiln::RenderTarget* color = target(Kiln::kRenderTargetUsageColor, 40, 30, 4);
    Kiln::RenderTarget* depth = target(Kiln::kRenderTargetUsageDepth, 40, 30, 4);
    Kiln::RenderTarget* other = target(Kiln::kRenderTargetUsageColor, 40, 30);
    Kiln::RenderTarget* plainColor = target(Kiln::kRenderTargetUsageColor, 40, 30);
    Kiln::RenderTarget* plainDepth = target(Kiln::kRenderTargetUsageDepth, 40, 30);
    ASSERT_NE(color->resolvedTexture, nullptr);
    Kiln::Workload w;
    w.resetDrawData();
    for (uint32_t i = 0; i < 2; ++i) {
        framebufferTestPair(w, i, 40, 30).addProjection(Kiln::Projection::Rectangle, 0);
        w.framebufferPairs[i].lastProjection().addDrawCall(framebufferFill(w, framebufferImageRect(40, 30), 0xF801F801));
    }
    afterPairs = [&] {
        ASSERT_EQ(renderer->pairs[0].sampledTargets, (std::vector<Kiln::RenderTarget*>{color}));
        EXPECT_TRUE(renderer->pairs[1].sampledTargets.empty());
        renderer->pairs[0].addSampledTarget(other);
        renderer->pairs[0].addSampledTarget(other);
        renderer->pairs[1].addSampledTarget(plainColor);
        renderer->pairs[1].addSampledTarget(other);
    };
    renderFrame(w, {{0, object(color, depth), true}, {1, object(plainColor, plainDepth), true}}, 1.0f, nullptr);
    EXPECT_EQ(renderer->pairs[0].sampledTargets.size(), 2u);
    EXPECT_EQ(color->resolvedTexture->layout(), rhi::RenderTextureLayout::SHADER_READ);
    EXPECT_EQ(other->texture->layout(), rhi::RenderTextureLayout::SHADER_READ);
    EXPECT_EQ(color->texture->layout(), rhi::RenderTextureLayout::COLOR_WRITE);
    EXPECT_EQ(plainColor->texture->layout(), rhi::RenderTextureLayout::COLOR_WRITE);
    const qv::test::RgbaImage pixels = readColor(plainColor);
    EXPECT_EQ(std::vector<uint8_t>(pixels.pixels.begin(), pixels.pixels.begin() + 4),
              (std::vector<uint8_t>{255, 0, 0, 255}));
}

class FramebufferRendererDrawOrderTest : public FramebufferRendererDrawTest {};

// Pairs recorded in another order than their draws were made (as a debugger
// limit, a skipped pair or a render to RAM in several passes leaves them):
// each draw's record index differs from its draw call's index, and the uber
// shader still reads the five words of its own draw call.
TEST_F(FramebufferRendererDrawOrderTest, EachDrawReadsTheWordsOfItsOwnDrawCall) {
    ASSERT_NO_FATAL_FAILURE(buildUberPipelines());
    Kiln::Workload w;
    w.resetDrawData();
    Kiln::RenderTarget* color = target(Kiln::kRenderTargetUsageColor, 40, 30);
    Kiln::RenderTarget* depth = target(Kiln::kRenderTargetUsageDepth, 40, 30);
    // Draw call 0 shades white over the left half; draw call 1, of the next
    // pair, takes texel 0 (no tile: black) and alpha 1 over the right half.
    const Kiln::ShaderDescription shade{kFramebufferShadeCCL, kFramebufferShadeCCH, 0, kFramebufferNoDither, 0};
    const Kiln::ShaderDescription texel{kFramebufferTexelCCL, kFramebufferTexelCCH, 0, kFramebufferNoDither, 0};
    framebufferTestPair(w, 0, 40, 30).addProjection(Kiln::Projection::Rectangle, 0);
    w.framebufferPairs[0].lastProjection().addDrawCall(framebufferRectangle(w, shade, 0, 0, 20, 30, 0));
    framebufferTestPair(w, 1, 40, 30).addProjection(Kiln::Projection::Rectangle, 0);
    w.framebufferPairs[1].lastProjection().addDrawCall(framebufferRectangle(w, texel, 20, 0, 40, 30, 0));

    Kiln::FramebufferObject* both = object(color, depth);
    renderFrame(w, {{1, both, true}, {0, both, true}}, 1.0f, nullptr);
    ASSERT_EQ(renderer->renderIndices.size(), 2u);
    EXPECT_EQ(renderer->renderIndices[0].instanceIndex, 1u);
    EXPECT_EQ(renderer->renderIndices[1].instanceIndex, 0u);
    const qv::test::RgbaImage pixels = readColor(color);
    for (const auto& [x, y] : {std::pair{0u, 0u}, {19u, 29u}}) {
        const uint8_t* white = framebufferPixel(pixels, x, y);
        EXPECT_EQ(std::vector<uint8_t>(white, white + 4), (std::vector<uint8_t>{255, 255, 255, 255})) << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{20u, 0u}, {39u, 29u}}) {
        const uint8_t* black = framebufferPixel(pixels, x, y);
        EXPECT_EQ(std::vector<uint8_t>(black, black + 4), (std::vector<uint8_t>{0, 0, 0, 255})) << x << ", " << y;
    }
}

class FramebufferRendererHighlightTest : public FramebufferRendererDrawTest {};

TEST_F(FramebufferRendererHighlightTest, HighlightedDrawsAndFillsComeOutInTheHighlightColour) {
    ASSERT_NO_FATAL_FAILURE(buildUberPipelines());
    constexpr uint32_t kHover = 0xFF00FF80u;  // magenta at half weight
    Kiln::Workload w;
    w.resetDrawData();
    const Kiln::FixedRect image = framebufferImageRect(40, 30);
    Kiln::RenderTarget* color = target(Kiln::kRenderTargetUsageColor, 40, 30);
    Kiln::RenderTarget* depth = target(Kiln::kRenderTargetUsageDepth, 40, 30);
    Kiln::WorkloadFramebufferPair& pair = framebufferTestPair(w, 0, 40, 30);
    pair.addProjection(Kiln::Projection::Rectangle, 0);
    pair.lastProjection().addDrawCall(framebufferFill(w, image, 0xF801F801));  // red, not highlighted
    Kiln::DrawCall fill = framebufferFill(w, {0, 0, 40, 16}, 0xF801F801);
    fill.highlightColor = kHover;
    pair.lastProjection().addDrawCall(fill);
    const Kiln::ShaderDescription white{kFramebufferShadeCCL, kFramebufferShadeCCH, 0, kFramebufferNoDither, 0};
    Kiln::DrawCall picked = framebufferRectangle(w, white, 8, 16, 16, 24, 0);
    picked.highlightColor = kHover;
    pair.lastProjection().addDrawCall(picked);
    pair.lastProjection().addDrawCall(framebufferRectangle(w, white, 24, 16, 32, 24, 0));

    renderFrame(w, {{0, object(color, depth), true}}, 1.0f, nullptr);
    ASSERT_EQ(renderer->renderIndices.size(), 4u);
    EXPECT_EQ(renderer->renderIndices[2].highlightColor, kHover);
    EXPECT_EQ(renderer->renderIndices[3].highlightColor, 0u);
    const qv::test::RgbaImage pixels = readColor(color);
    auto at = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = framebufferPixel(pixels, x, y);
        return std::vector<int>(p, p + 4);
    };
    // The highlighted fill clears to the highlight colour itself.
    EXPECT_EQ(at(4, 2), (std::vector<int>{255, 0, 255, 128}));
    EXPECT_EQ(at(20, 2), (std::vector<int>{255, 0, 0, 255}));
    // The highlighted rectangle is white with half magenta over it; its neighbour stays white.
    const std::vector<int> mixed = at(12, 20);
    EXPECT_EQ(mixed[0], 255);
    EXPECT_NEAR(mixed[1], 127, 1);
    EXPECT_EQ(mixed[2], 255);
    EXPECT_EQ(at(28, 20), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(at(20, 20), (std::vector<int>{255, 0, 0, 255}));
}

}  // namespace gpu_framebuffer_renderer_test
