// The VI's decodings of the registers, its history and the VI pass's
// placement of the picture on the swap chain.

#include "renderer/gpu/vi.h"

#include <gtest/gtest.h>

#include <cmath>

#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_texture.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

using Kiln::VI;

namespace {

// The NTSC 320x240 timing the game sets, 16-bit pixels.
VI ntscVI() {
    VI vi;
    vi.registers[VI::Status] = 2;
    vi.registers[VI::Origin] = 0x100000;
    vi.registers[VI::Width] = 320;
    vi.registers[VI::HStart] = 0x006C02EC;
    vi.registers[VI::VStart] = 0x002501FF;
    vi.registers[VI::XScale] = 0x200;
    vi.registers[VI::YScale] = 0x400;
    return vi;
}

}  // namespace

TEST(VITest, FramebufferSizeFollowsTheTimingRegisters) {
    struct Case {
        const char* name;
        uint32_t status, width, vStart, xScale, yScale;
        uint32_t expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {"ntsc", 2, 320, 0x002501FF, 0x200, 0x400, 320, 240},
        // 640 / 1.875 is more than the 640 / 2 pixels the line spans: half the width.
        {"serrate 640", 2 | (1 << 6), 640, 0x002501FF, 0x200, 0x400, 320, 476},
        {"238 lines round to 240", 2, 320, 0x00250201, 0x200, 0x400, 320, 240},
        {"an exact multiple still moves", 2, 320, 0x00250205, 0x200, 0x400, 320, 244},  // 240 -> 244
        {"width register 0", 2, 0, 0x002501FF, 0x200, 0x400, 0, 0},
        {"y scale 0", 2, 320, 0x002501FF, 0x200, 0, 0, 0},
        {"serrate with x scale 0", 2 | (1 << 6), 640, 0x002501FF, 0, 0x400, 0, 0},
        {"no lines", 2, 320, 0x01FF01FF, 0x200, 0x400, 0, 0},
        {"start after end", 2, 320, 0x01FF0025, 0x200, 0x400, 0, 0},
    };
    for (const Case& c : cases) {
        VI vi = ntscVI();
        vi.registers[VI::Status] = c.status;
        vi.registers[VI::Width] = c.width;
        vi.registers[VI::VStart] = c.vStart;
        vi.registers[VI::XScale] = c.xScale;
        vi.registers[VI::YScale] = c.yScale;
        const std::array<uint32_t, 2> size = vi.framebufferSize();
        EXPECT_EQ(size[0], c.expectedWidth) << c.name;
        EXPECT_EQ(size[1], c.expectedHeight) << c.name;
    }
}

TEST(VITest, FramebufferAddressSizeAndVisibility) {
    struct Case {
        const char* name;
        uint32_t status, origin, current;
        uint32_t expectedAddress, expectedSiz;
        bool visible;
    };
    const Case cases[] = {
        {"16-bit: one line back", 2, 0x100000, 0, 0x100000 - 640, 2, true},
        {"32-bit: one line back", 3, 0x100000, 1, 0x100000 - 1280, 3, true},
        {"second field of an interlaced picture: two lines", 2 | (1 << 6), 0x100000, 1, 0x100000 - 1280, 2, true},
        {"first field", 2 | (1 << 6), 0x100000, 0, 0x100000 - 640, 2, true},
        {"origin inside the first line", 2, 0x200, 0, 0x200, 2, true},
        {"blank", 0, 0x100000, 0, 0x100000, 0, false},
        {"reserved", 1, 0x100000, 0, 0x100000, 0, true},
    };
    for (const Case& c : cases) {
        VI vi = ntscVI();
        vi.registers[VI::Status] = c.status;
        vi.registers[VI::Origin] = c.origin;
        vi.registers[VI::VCurrentLine] = c.current;
        EXPECT_EQ(vi.framebufferAddress(), c.expectedAddress) << c.name;
        EXPECT_EQ(vi.framebufferSiz(), c.expectedSiz) << c.name;
        EXPECT_EQ(vi.visible(), c.visible) << c.name;
    }
    VI noStart = ntscVI();
    noStart.registers[VI::HStart] = 0x000002EC;
    EXPECT_FALSE(noStart.visible());
}

TEST(VITest, GeometryComparisonLooksOnlyAtTheGeometryFields) {
    const VI base = ntscVI();
    VI other = base;
    other.registers[VI::Origin] = 0x200000;
    other.registers[VI::Status] = 3;
    other.registers[VI::XScale] |= 0xF0000000;  // above both 12-bit fields
    EXPECT_TRUE(base.sameGeometry(other));
    EXPECT_TRUE(base.differsFrom(other));
    EXPECT_FALSE(base.differsFrom(base));
    const std::pair<VI::Register, uint32_t> changes[] = {
        {VI::Width, 1},           {VI::HStart, 1},     {VI::HStart, 1u << 16}, {VI::VStart, 1},
        {VI::VStart, 1u << 16},   {VI::XScale, 1},     {VI::XScale, 1u << 16}, {VI::YScale, 1},
        {VI::YScale, 1u << 16},
    };
    for (const auto& [reg, bit] : changes) {
        VI changed = base;
        changed.registers[reg] ^= bit;
        EXPECT_FALSE(base.sameGeometry(changed)) << "register " << reg << " bit " << bit;
    }
}

TEST(VITest, GammaAndTheDebuggerReadOuts) {
    VI vi = ntscVI();
    EXPECT_EQ(vi.gamma(), 1.0f);
    vi.registers[VI::Status] |= 1 << 3;
    EXPECT_FLOAT_EQ(vi.gamma(), 0.45454544f);
    vi.registers[VI::XScale] = (0x200 << 16) | 0x200;
    EXPECT_EQ(Kiln::VIRenderer::getScaleX(vi), 2.0f);
    EXPECT_EQ(Kiln::VIRenderer::getOffsetX(vi), 0.5f);
    EXPECT_EQ(Kiln::VIRenderer::getScaleY(vi), 1.0f);
    EXPECT_EQ(Kiln::VIRenderer::getOffsetY(vi), 0.0f);
}

TEST(VITest, HistoryEstimatesTheGameRateFromThreeEqualDurations) {
    struct Case {
        uint32_t durations[3];
        uint32_t rate;
    };
    const Case cases[] = {{{2, 2, 2}, 30}, {{2, 3, 2}, 0}, {{0, 0, 0}, 0}, {{1, 1, 1}, 60}, {{3, 3, 3}, 20}};
    for (const Case& c : cases) {
        Kiln::VIHistory history;
        for (const uint32_t d : c.durations) history.pushFrameDuration(d);
        EXPECT_EQ(history.estimatedGameRate(), c.rate) << c.durations[0] << c.durations[1] << c.durations[2];
    }
    Kiln::VIHistory history;
    VI first = ntscVI();
    VI second = ntscVI();
    second.registers[VI::Origin] = 0x200000;
    history.push(first, 320);
    history.push(second, 640);
    EXPECT_EQ(history.current().vi, second);
    EXPECT_EQ(history.current().framebufferWidth, 640u);
    history.push(first, 1);
    history.push(first, 2);  // the oldest of three goes
    for (const auto& entry : history.entries) EXPECT_EQ(entry.vi, entry.framebufferWidth == 640 ? second : first);
}

TEST(VITest, ViewportCentresThePictureAndKeepsItsAspect) {
    struct Case {
        const char* name;
        uint32_t width, height;
        std::array<float, 2> scale;
        uint32_t multiplier;
        bool removeBlackBorders;
        rhi::RenderViewport viewport;
        rhi::RenderRect scissor;
    };
    const Case cases[] = {
        {"4:3 on 16:9: pillarbox", 1280, 720, {1, 1}, 1, false, {160, 0, 960, 720}, {160, 0, 1120, 720}},
        {"16:9 picture on 4:3: letterbox", 960, 720, {4.0f / 3.0f, 1}, 1, false, {0, 90, 960, 540}, {0, 90, 960, 630}},
        {"the multiplier cancels out", 1280, 720, {3, 3}, 3, false, {160, 0, 960, 720}, {160, 0, 1120, 720}},
        {"same aspect fills it", 640, 480, {2, 2}, 1, false, {0, 0, 640, 480}, {0, 0, 640, 480}},
        {"without black borders: the VI size", 1280, 720, {1, 1}, 1, true, {160, 0, 960, 720}, {160, 0, 1120, 720}},
        {"multiplier 0 counts as 1", 1280, 720, {1, 1}, 0, false, {160, 0, 960, 720}, {160, 0, 1120, 720}},
    };
    for (const Case& c : cases) {
        const Kiln::VIViewportAndScissor result = Kiln::VIRenderer::getViewportAndScissor(
            c.width, c.height, ntscVI(), c.scale, c.multiplier, c.removeBlackBorders);
        EXPECT_NEAR(result.viewport.x, c.viewport.x, 1e-3) << c.name;
        EXPECT_NEAR(result.viewport.y, c.viewport.y, 1e-3) << c.name;
        EXPECT_NEAR(result.viewport.width, c.viewport.width, 1e-3) << c.name;
        EXPECT_NEAR(result.viewport.height, c.viewport.height, 1e-3) << c.name;
        EXPECT_EQ(result.viewport.minDepth, 0.0f) << c.name;
        EXPECT_EQ(result.viewport.maxDepth, 1.0f) << c.name;
        EXPECT_EQ(result.scissor.left, c.scissor.left) << c.name;
        EXPECT_EQ(result.scissor.top, c.scissor.top) << c.name;
        EXPECT_EQ(result.scissor.right, c.scissor.right) << c.name;
        EXPECT_EQ(result.scissor.bottom, c.scissor.bottom) << c.name;
    }
    // A VI without a picture, with its size asked for: nothing to place.
    VI blank = ntscVI();
    blank.registers[VI::Width] = 0;
    const Kiln::VIViewportAndScissor none = Kiln::VIRenderer::getViewportAndScissor(1280, 720, blank, {1, 1}, 1, true);
    EXPECT_EQ(none.viewport.width, 0.0f);
    EXPECT_EQ(none.scissor.right, 0);
}

TEST_F(VulkanDeviceTest, VIPassRebuildsItsSetOnlyWhenTheSamplerChanges) {
    Kiln::ShaderLibrary library(false, false);
    ASSERT_TRUE(library.setupCommonPipelines(renderInterface.get(), device.get()));
    auto makeTexture = [&](uint32_t width, uint32_t height, rhi::RenderFormat format) {
        rhi::RenderTextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = format;
        desc.flags = rhi::RenderTextureFlag::RENDER_TARGET;
        return device->createTexture(desc);
    };
    auto texture = makeTexture(16, 16, rhi::RenderFormat::R8G8B8A8_UNORM);
    auto target = makeTexture(64, 48, rhi::RenderFormat::B8G8R8A8_UNORM);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(target, nullptr);
    auto framebuffer = device->createFramebuffer({{target.get()}, nullptr});
    Kiln::VIRenderer renderer;
    const int32_t filterings[] = {0, 0, 1, 2, 5, 0};
    const bool rebuilds[] = {true, false, true, false, false, true};
    for (size_t i = 0; i < std::size(filterings); ++i) {
        const rhi::RenderDescriptorSet* before = renderer.descriptorSet ? renderer.descriptorSet->get() : nullptr;
        runOnce(graphicsQueue.get(), [&](rhi::RenderCommandList* list) {
            list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                           rhi::RenderTextureBarrier{texture.get(), rhi::RenderTextureLayout::SHADER_READ});
            list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                           rhi::RenderTextureBarrier{target.get(), rhi::RenderTextureLayout::COLOR_WRITE});
            list->setFramebuffer(framebuffer.get());
            Kiln::VIPassParams params;
            params.device = device.get();
            params.commandList = list;
            params.texture = texture.get();
            params.swapChainWidth = 64;
            params.swapChainHeight = 48;
            params.shaderLibrary = &library;
            params.textureWidth = 16;
            params.textureHeight = 16;
            params.filtering = filterings[i];
            params.vi = ntscVI();
            renderer.render(params);
            list->setFramebuffer(nullptr);
        });
        ASSERT_NE(renderer.descriptorSet, nullptr);
        // The new set is made before the old one goes, so a rebuild has a new address.
        EXPECT_EQ(renderer.descriptorSet->get() != before, rebuilds[i]) << "frame " << i;
        EXPECT_EQ(renderer.descriptorSetSampler,
                  filterings[i] == 0 ? library.nearestSamplers[9].get() : library.linearSamplers[9].get());
    }
}
