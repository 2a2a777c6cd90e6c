// Render targets: the scaled sizes (CPU), the manager's maps, and on the
// software device the textures a target grows into, its companions, the
// colour/depth conversions, the region resolve and the downsample.

#include "renderer/gpu/render_target.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "renderer/gpu/framebuffer_object_cache.h"
#include "renderer/gpu/render_target_manager.h"
#include "renderer/gpu/texture_temp_pool.h"
#include "renderer/rhi/render_command_list.h"
#include "tests/renderer/rhi/command_worker_fixture.h"

namespace {

TEST(ScaledSize, RoundsEachSideAndMeasuresTheMisalignment) {
    struct Case {
        uint32_t width, height;
        float sx, sy;
        uint32_t scaledWidth, scaledHeight, misalignX;
    };
    const Case cases[] = {
        {320, 240, 4.5f, 4.0f, 1440, 960, 0},
        {320, 240, 4.25f, 4.0f, 1360, 960, 0},
        {320, 240, 3.7f, 3.0f, 1184, 720, 2},
        {320, 240, 1.0f, 1.0f, 320, 240, 0},
        // Halves go away from zero.
        {5, 3, 0.5f, 0.5f, 3, 2, 0},
        // Sides stay within one pixel and the largest texture.
        {0, 0, 3.0f, 3.0f, 1, 1, 0},
        {4000, 4000, 9.0f, 9.0f, 16384, 16384, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.sx << ", " << c.sy);
        const Kiln::ScaledSize size = Kiln::computeScaledSize(c.width, c.height, {c.sx, c.sy});
        EXPECT_EQ(size.width, c.scaledWidth);
        EXPECT_EQ(size.height, c.scaledHeight);
        EXPECT_EQ(size.misalignX, c.misalignX);
    }
}

TEST(ScaledSize, EvenScaledWidthMakesTheScaledWidthEven) {
    const Kiln::ResolutionScale odd = Kiln::evenScaledWidth(319, {1.0f, 1.0f});
    EXPECT_FLOAT_EQ(odd[0], 320.0f / 319.0f);
    EXPECT_FLOAT_EQ(odd[1], 1.0f);
    EXPECT_EQ(Kiln::computeScaledSize(319, 240, odd).width, 320u);
    const Kiln::ResolutionScale even = Kiln::evenScaledWidth(320, {3.0f, 3.0f});
    EXPECT_FLOAT_EQ(even[0], 3.0f);
    // No width: nothing to divide by, the scale stays.
    const Kiln::ResolutionScale none = Kiln::evenScaledWidth(0, {2.5f, 2.0f});
    EXPECT_FLOAT_EQ(none[0], 2.5f);
}

TEST(RenderTargetManager, FindsOwnedTargetsByKeyAndOverridesUnlessIgnored) {
    Kiln::RenderTargetManager manager;
    rhi::RenderMultisampling four;
    four.sampleCount = 4;
    manager.setMultisampling(four);
    manager.setUsesHDR(true);
    const Kiln::RenderTargetKey key{0x100000, 320, 2, Kiln::kRenderTargetUsageColor};
    Kiln::RenderTarget* owned = manager.get(key);
    ASSERT_NE(owned, nullptr);
    EXPECT_TRUE(owned->isEmpty());
    EXPECT_EQ(owned->addressForName, 0x100000u);
    EXPECT_EQ(owned->usage, Kiln::kRenderTargetUsageColor);
    EXPECT_EQ(owned->multisampling.sampleCount, 4u);
    EXPECT_TRUE(owned->usesHDR);
    EXPECT_EQ(manager.get(key), owned);
    const Kiln::RenderTargetKey depthKey{0x100000, 320, 2, Kiln::kRenderTargetUsageDepth};
    EXPECT_NE(manager.get(depthKey), owned);

    Kiln::RenderTarget elsewhere(0, Kiln::kRenderTargetUsageColor, {}, false);
    manager.setOverride(key, &elsewhere);
    EXPECT_EQ(manager.get(key), &elsewhere);
    EXPECT_EQ(manager.get(key, true), owned);
    manager.removeOverride(key);
    EXPECT_EQ(manager.get(key), owned);
}

using RenderTargetTest = CommandWorkerTest;

TEST_F(RenderTargetTest, ResizeOnlyGrowsAndReportsWhenItDid) {
    Kiln::RenderTarget target(0x2000, Kiln::kRenderTargetUsageColor, {}, false);
    EXPECT_TRUE(target.isEmpty());
    EXPECT_TRUE(target.resize(worker.get(), 640, 480));
    EXPECT_FALSE(target.isEmpty());
    EXPECT_EQ(target.format, rhi::RenderFormat::R8G8B8A8_UNORM);
    const uint64_t revision = target.textureRevision;
    EXPECT_TRUE(target.resize(worker.get(), 320, 960));
    EXPECT_EQ(target.width, 640u);
    EXPECT_EQ(target.height, 960u);
    EXPECT_EQ(target.texture->desc().width, 640u);
    EXPECT_EQ(target.texture->desc().height, 960u);
    EXPECT_EQ(target.textureRevision, revision + 1);
    EXPECT_FALSE(target.resize(worker.get(), 320, 960));
    EXPECT_EQ(target.textureRevision, revision + 1);

    Kiln::RenderTarget depth(0x2000, Kiln::kRenderTargetUsageDepth, {}, true);
    EXPECT_TRUE(depth.resize(worker.get(), 16, 8));
    EXPECT_EQ(depth.format, rhi::RenderFormat::D32_FLOAT);
    Kiln::RenderTarget hdr(0x2000, Kiln::kRenderTargetUsageColor, {}, true);
    EXPECT_TRUE(hdr.resize(worker.get(), 16, 8));
    EXPECT_EQ(hdr.format, rhi::RenderFormat::R16G16B16A16_UNORM);
}

TEST_F(RenderTargetTest, OnlyAMultisampledColourTargetGetsAResolvedTexture) {
    setupLibrary(4, false);
    Kiln::RenderTarget color(0x3000, Kiln::kRenderTargetUsageColor, samplesOf(4), false);
    Kiln::RenderTarget depth(0x3000, Kiln::kRenderTargetUsageDepth, samplesOf(4), false);
    Kiln::RenderTarget single(0x3000, Kiln::kRenderTargetUsageColor, {}, false);
    color.setupColor(worker.get(), 8, 8);
    depth.setupDepth(worker.get(), 8, 8);
    single.setupColor(worker.get(), 8, 8);
    ASSERT_NE(color.resolvedTexture, nullptr);
    EXPECT_EQ(color.resolvedTexture->desc().sampleCount, 1u);
    EXPECT_EQ(color.texture->desc().sampleCount, 4u);
    EXPECT_EQ(color.getReadableTexture(), color.resolvedTexture.get());
    EXPECT_EQ(depth.resolvedTexture, nullptr);
    EXPECT_EQ(depth.texture->desc().sampleCount, 4u);
    EXPECT_EQ(single.resolvedTexture, nullptr);
    EXPECT_EQ(single.getReadableTexture(), single.texture.get());
    // Clearing marks the targets dirty; the resolve clears that mark.
    record([&] {
        color.clearColorTarget(worker.get());
        depth.clearDepthTarget(worker.get());
        EXPECT_TRUE(color.dirty);
        color.resolveTarget(worker.get(), library.get());
    });
    EXPECT_FALSE(color.dirty);
    EXPECT_NE(depth.dummyTexture, nullptr);
    const std::vector<uint8_t> resolved = readTexture(color.resolvedTexture.get());
    for (size_t i = 0; i < resolved.size(); i += 4) {
        EXPECT_EQ(resolved[i], 0u);
        EXPECT_EQ(resolved[i + 3], 255u) << "the clear colour is opaque black";
    }
}

TEST_F(RenderTargetTest, ColourToDepthToColourKeepsTheValues) {
    setupLibrary(1, false);
    constexpr uint32_t kSize = 8;
    Kiln::RenderTarget first(0x4000, Kiln::kRenderTargetUsageColor, {}, false);
    Kiln::RenderTarget depth(0x4000, Kiln::kRenderTargetUsageDepth, {}, false);
    Kiln::RenderTarget second(0x4000, Kiln::kRenderTargetUsageColor, {}, false);
    first.resize(worker.get(), kSize, kSize);
    depth.resize(worker.get(), kSize, kSize);
    second.resize(worker.get(), kSize, kSize);
    std::vector<uint8_t> texels;
    for (uint32_t i = 0; i < kSize * kSize; ++i) texels.insert(texels.end(), {uint8_t(i * 4), 7, 9, 255});
    fillTexture(first.texture.get(), texels);
    record([&] {
        depth.copyFromTarget(worker.get(), &first, 0, 0, kSize, kSize, library.get());
        second.copyFromTarget(worker.get(), &depth, 0, 0, kSize, kSize, library.get());
    });
    EXPECT_TRUE(depth.dirty);
    EXPECT_TRUE(second.dirty);
    const std::vector<uint8_t> depths = readTexture(depth.texture.get());
    const std::vector<uint8_t> colors = readTexture(second.texture.get());
    for (uint32_t i = 0; i < kSize * kSize; ++i) {
        float value;
        std::memcpy(&value, &depths[4 * i], 4);
        EXPECT_NEAR(value, float(i * 4) / 255.0f, 1e-6f) << "depth " << i;
        EXPECT_EQ(colors[4 * i], uint8_t(i * 4)) << "red " << i;
    }
}

// A last-write area of no size, outside the target or reaching past it: only
// the target's own pixels of the area are converted, and an empty area
// records no draw (the device takes no viewport of zero size).
TEST_F(RenderTargetTest, AConversionWritesOnlyTheTargetsPixelsOfItsArea) {
    setupLibrary(1, false);
    constexpr uint32_t kSize = 8;
    struct Case {
        const char* name;
        Kiln::FixedRect area;  // quarter pixels
        uint32_t left, top, right, bottom;  // the pixels converted
    };
    const Case cases[] = {
        {"never written (the empty rectangle)", Kiln::FixedRect(), 0, 0, 0, 0},
        {"no width", Kiln::FixedRect(8, 8, 8, 24), 0, 0, 0, 0},
        {"no height", Kiln::FixedRect(8, 8, 24, 8), 0, 0, 0, 0},
        {"right of the target", Kiln::FixedRect(4 * kSize, 0, 4 * kSize + 16, 16), 0, 0, 0, 0},
        {"below the target", Kiln::FixedRect(0, 4 * kSize + 4, 16, 4 * kSize + 16), 0, 0, 0, 0},
        {"past the far corner", Kiln::FixedRect(20, 24, 4000, 4000), 5, 6, kSize, kSize},
        {"inside", Kiln::FixedRect(4, 4, 14, 12), 1, 1, 4, 3},
    };
    Kiln::RenderTarget color(0x5000, Kiln::kRenderTargetUsageColor, {}, false);
    color.resize(worker.get(), kSize, kSize);
    std::vector<uint8_t> texels;
    for (uint32_t i = 0; i < kSize * kSize; ++i) texels.insert(texels.end(), {uint8_t(i * 4), 7, 9, 255});
    fillTexture(color.texture.get(), texels);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kiln::RenderTarget depth(0x5000, Kiln::kRenderTargetUsageDepth, {}, false);
        depth.resize(worker.get(), kSize, kSize);
        record([&] {
            depth.clearDepthTarget(worker.get());
            depth.copyFromTargetOverRect(worker.get(), &color, c.area, library.get());
        });
        const std::vector<uint8_t> depths = readTexture(depth.texture.get());
        for (uint32_t y = 0; y < kSize; ++y) {
            for (uint32_t x = 0; x < kSize; ++x) {
                const uint32_t i = y * kSize + x;
                const bool inside = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                float value;
                std::memcpy(&value, &depths[4 * i], 4);
                ASSERT_NEAR(value, inside ? float(i * 4) / 255.0f : 1.0f, 1e-6f) << x << "," << y;
            }
        }
    }
}

TEST_F(RenderTargetTest, ResolveFromTargetCopiesTheImageAndTheScale) {
    setupLibrary(4, false);
    constexpr uint32_t kSize = 8;
    for (bool hardware : {false, true}) {
        SCOPED_TRACE(hardware ? "hardware resolve" : "shader resolve");
        library->usesHardwareResolve = hardware;
        Kiln::RenderTarget source(0x5000, Kiln::kRenderTargetUsageColor, samplesOf(4), false);
        source.resize(worker.get(), kSize, kSize);
        source.resolutionScale = {4.0f, 4.0f};
        source.downsampleMultiplier = 4;
        source.misalignX = 3;
        source.invMisalignX = 1;
        Kiln::RenderTarget destination(0x5000, Kiln::kRenderTargetUsageColor, {}, false);
        destination.resize(worker.get(), kSize + 4, kSize);
        // A RAM image drawn over every sample, through the change draw.
        Kiln::TextureTempPool pool;
        Kiln::PooledTexture* image = pool.get(worker.get(), Kiln::kPooledTextureColor, kSize, kSize, false);
        std::vector<uint8_t> texels(32 * 32 * 4);
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 7 + 1);
        fillTexture(image->texture.get(), texels);
        fillTexture(image->changeMask.get(), std::vector<uint8_t>(32 * 32, 1));
        source.resolutionScale = {1.0f, 1.0f};
        record([&] {
            source.drawRAMChanges(worker.get(), image, kSize, kSize, 0, library.get());
            source.resolutionScale = {4.0f, 4.0f};
            destination.resolveFromTarget(worker.get(), &source, library.get());
        });
        EXPECT_FLOAT_EQ(destination.resolutionScale[0], 4.0f);
        EXPECT_FLOAT_EQ(destination.resolutionScale[1], 4.0f);
        EXPECT_EQ(destination.downsampleMultiplier, 4u);
        EXPECT_EQ(destination.misalignX, 3u);
        EXPECT_EQ(destination.invMisalignX, 1u);
        const std::vector<uint8_t> result = readTexture(destination.texture.get());
        for (uint32_t y = 0; y < kSize; ++y) {
            for (uint32_t x = 0; x < kSize; ++x) {
                for (uint32_t c = 0; c < 4; ++c) {
                    const int expected = texels[4 * (y * 32 + x) + c];
                    const int actual = result[4 * (y * (kSize + 4) + x) + c];
                    EXPECT_LE(std::abs(actual - expected), 1) << x << ", " << y << " channel " << c;
                }
            }
        }
    }
}

TEST_F(RenderTargetTest, DownsamplingByThreeMakesAThirdSizedTexture) {
    setupLibrary(1, false);
    Kiln::RenderTarget target(0x6000, Kiln::kRenderTargetUsageColor, {}, false);
    target.resize(worker.get(), 1000, 700);
    target.downsampleMultiplier = 3;
    record([&] {
        target.clearColorTarget(worker.get());
        target.downsampleTarget(worker.get(), library.get());
    });
    ASSERT_NE(target.downsampledTexture, nullptr);
    EXPECT_EQ(target.downsampledTexture->desc().width, 333u);
    EXPECT_EQ(target.downsampledTexture->desc().height, 233u);
    EXPECT_EQ(target.downsampledMultiplier, 3u);
    const std::vector<uint8_t> texels = readTexture(target.downsampledTexture.get());
    EXPECT_EQ(texels[texels.size() - 1], 255u) << "the last texel is filtered too";
    // Another multiplier rebuilds the texture.
    target.downsampleMultiplier = 2;
    record([&] { target.downsampleTarget(worker.get(), library.get()); });
    EXPECT_EQ(target.downsampledTexture->desc().width, 500u);
    EXPECT_EQ(target.downsampledMultiplier, 2u);
}

TEST_F(RenderTargetTest, FramebufferObjectsAreCachedPerPairAndForgottenWithTheirTargets) {
    Kiln::RenderTarget color(0x7000, Kiln::kRenderTargetUsageColor, {}, false);
    Kiln::RenderTarget depth(0x7000, Kiln::kRenderTargetUsageDepth, {}, false);
    color.resize(worker.get(), 16, 16);
    depth.resize(worker.get(), 16, 16);
    Kiln::FramebufferObjectCache cache(device.get());
    Kiln::FramebufferObjectDescription pair;
    pair.colorKey = {0x7000, 16, 2, 1};
    pair.depthKey = {0x7000, 16, 2, 2};
    Kiln::FramebufferObject* both = cache.get(pair, &color, &depth);
    ASSERT_NE(both->framebuffer, nullptr);
    EXPECT_TRUE(both->framebuffer->valid());
    EXPECT_EQ(both->framebuffer->colorCount(), 1u);
    EXPECT_NE(both->framebuffer->depthView(), nullptr);
    EXPECT_NE(both->framebufferReadOnlyDepth, nullptr);
    EXPECT_EQ(both->colorTargetRevision, color.textureRevision);
    EXPECT_EQ(cache.get(pair, &color, &depth), both);

    Kiln::FramebufferObjectDescription colorOnly;
    colorOnly.colorKey = pair.colorKey;
    Kiln::FramebufferObject* single = cache.get(colorOnly, &color, nullptr);
    EXPECT_EQ(single->framebufferReadOnlyDepth, nullptr);
    EXPECT_EQ(single->framebuffer->depthView(), nullptr);
    EXPECT_EQ(cache.entries.size(), 2u);

    cache.removeTarget(&depth);
    EXPECT_EQ(cache.entries.size(), 1u);
    cache.removeTarget(&color);
    EXPECT_TRUE(cache.entries.empty());
}

}  // namespace
