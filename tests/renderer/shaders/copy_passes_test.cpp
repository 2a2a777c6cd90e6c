// The library's full-screen copy passes on the software device: a texture
// rectangle copied onto a target (clamped at the source's edges), colour and
// depth targets converted into each other (multisampled ones sample by
// sample), a multisampled texture resolved, the video-interface pass with
// its two samplers, its gamma and its pixel scaling, and the change draws that put only the marked pixels of a RAM image on a target.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/pipelines/pipeline_layout_builder.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_pipeline.h"
#include "renderer/rhi/render_pipeline_layout.h"
#include "renderer/rhi/render_shader.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/shaders/embedded_shaders.h"
#include "renderer/shaders/shader_layouts.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

namespace shaders_copy_passes_test {

using namespace rhi;

namespace {

using Texel = std::array<uint8_t, 4>;

// A texel whose channels name its position, so that a misplaced read shows.
Texel patternTexel(uint32_t x, uint32_t y) {
    return {uint8_t(16 * x + 1), uint8_t(16 * y + 2), uint8_t(x * y + 3), uint8_t(200 + x + y)};
}

class CopyPassesTest : public VulkanDeviceTest {
protected:
    void SetUp() override {
        VulkanDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        library = std::make_unique<Kiln::ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonPipelines(renderInterface.get(), device.get()));
        // The software device programs no sample locations: four samples at the standard positions, off.
        RenderMultisampling fourSamples = Kiln::makeMultisampling(4, true);
        fourSamples.sampleLocationsEnabled = false;
        ASSERT_TRUE(library->setupMultisamplingPipelines(renderInterface.get(), device.get(), fourSamples));
    }

    void TearDown() override {
        library.reset();
        VulkanDeviceTest::TearDown();
    }

    std::unique_ptr<RenderTexture> texture(uint32_t width, uint32_t height, RenderFormat format, uint32_t flags,
                                           uint32_t samples = 1) {
        RenderTextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.format = format;
        desc.flags = flags;
        desc.sampleCount = samples;
        return device->createTexture(desc);
    }

    // Draws the full-screen triangle of a library pass over the whole target,
    // reading `source` through a one-texture set at binding 1 (or `set`).
    void drawPass(const Kiln::LibraryPipeline& pass, const void* push, RenderTexture* source,
                  RenderTexture* colorTarget, RenderTexture* depthTarget = nullptr,
                  RenderDescriptorSet* set = nullptr) {
        ASSERT_TRUE(pass) << "pipeline missing";
        Kiln::RenderTargetSourceDescriptorSet sourceSet(device.get());
        if (set == nullptr) {
            sourceSet.get()->setTexture(sourceSet.gInput, source, RenderTextureLayout::SHADER_READ);
            set = sourceSet.get();
        }
        auto framebuffer = device->createFramebuffer({{colorTarget}, depthTarget});
        ASSERT_NE(framebuffer, nullptr);
        const RenderTextureDesc& desc = colorTarget->desc();
        runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
            std::vector<RenderTextureBarrier> barriers = {{source, RenderTextureLayout::SHADER_READ},
                                                          {colorTarget, RenderTextureLayout::COLOR_WRITE}};
            if (depthTarget != nullptr) barriers.push_back({depthTarget, RenderTextureLayout::DEPTH_WRITE});
            list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, barriers.data(), uint32_t(barriers.size()));
            list->setFramebuffer(framebuffer.get());
            list->clearColor(0, RenderColor{0.0f, 0.0f, 0.0f, 0.0f});
            if (depthTarget != nullptr) list->clearDepth(true, 0.5f);
            list->setPipeline(pass.pipeline.get());
            list->setGraphicsPipelineLayout(pass.layout.get());
            list->setGraphicsPushConstants(0, push);
            list->setGraphicsDescriptorSet(set, 0);
            list->setViewports(RenderViewport{0.0f, 0.0f, float(desc.width), float(desc.height)});
            list->setScissors(RenderRect{0, 0, int32_t(desc.width), int32_t(desc.height)});
            list->drawInstanced(3, 1, 0, 0);
            list->setFramebuffer(nullptr);
        });
    }

    static void expectTexel(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t x, uint32_t y,
                            const Texel& expected, int tolerance = 0) {
        const uint8_t* actual = &bytes[4 * (y * width + x)];
        for (int c = 0; c < 4; ++c) {
            EXPECT_LE(std::abs(int(actual[c]) - int(expected[c])), tolerance)
                << "texel (" << x << ", " << y << ") channel " << c << ": " << int(actual[c]) << " vs "
                << int(expected[c]);
        }
    }

    std::unique_ptr<Kiln::ShaderLibrary> library;
};

std::vector<uint8_t> patternBytes(uint32_t width, uint32_t height) {
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const Texel t = patternTexel(x, y);
            bytes.insert(bytes.end(), t.begin(), t.end());
        }
    }
    return bytes;
}

std::vector<uint8_t> floatBytes(const std::vector<float>& values) {
    std::vector<uint8_t> bytes(values.size() * sizeof(float));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

float floatAt(const std::vector<uint8_t>& bytes, size_t i) {
    float value = 0.0f;
    std::memcpy(&value, &bytes[i * sizeof(float)], sizeof(float));
    return value;
}

}  // namespace

TEST_F(CopyPassesTest, TextureCopyTakesTheSourceRectangleAndClampsAtItsEdges) {
    constexpr uint32_t kSource = 8;
    constexpr uint32_t kTarget = 4;
    auto source = texture(kSource, kSource, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE);
    fillTexture(source.get(), patternBytes(kSource, kSource));
    struct Case {
        float scroll[2];
        float scale[2];
        const char* what;
    };
    const Case cases[] = {
        {{2.0f, 3.0f}, {4.0f, 4.0f}, "inside"},
        {{6.0f, -2.0f}, {4.0f, 4.0f}, "past the right and top edges"},
        {{0.0f, 0.0f}, {8.0f, 8.0f}, "scaled down by two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = texture(kTarget, kTarget, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::RENDER_TARGET);
        Kiln::TextureCopyCB cb;
        cb.uvScroll[0] = c.scroll[0];
        cb.uvScroll[1] = c.scroll[1];
        cb.uvScale[0] = c.scale[0];
        cb.uvScale[1] = c.scale[1];
        drawPass(library->textureCopy, &cb, source.get(), target.get());
        const std::vector<uint8_t> result = readTexture(target.get());
        for (uint32_t y = 0; y < kTarget; ++y) {
            for (uint32_t x = 0; x < kTarget; ++x) {
                // The pixel centre's source texel, clamped into the source.
                const auto sourceTexel = [&](int axis, uint32_t i) {
                    const float at = c.scroll[axis] + (float(i) + 0.5f) / kTarget * c.scale[axis];
                    return uint32_t(std::clamp(int(std::floor(at)), 0, int(kSource) - 1));
                };
                expectTexel(result, kTarget, x, y, patternTexel(sourceTexel(0, x), sourceTexel(1, y)));
            }
        }
    }
}

TEST_F(CopyPassesTest, ColourAndDepthTargetsConvertThroughTheirRedChannel) {
    constexpr uint32_t kSize = 4;
    // Colour to depth: red becomes the depth, for every pixel of its own.
    std::vector<float> reds;
    for (uint32_t i = 0; i < kSize * kSize; ++i) reds.insert(reds.end(), {float(i) / 16.0f, 0.25f, 0.5f, 1.0f});
    auto colorSource = texture(kSize, kSize, RenderFormat::R32G32B32A32_FLOAT, RenderTextureFlag::NONE);
    fillTexture(colorSource.get(), floatBytes(reds));
    auto unusedColor = texture(kSize, kSize, library->colorFormat(), RenderTextureFlag::RENDER_TARGET);
    auto depthTarget = texture(kSize, kSize, RenderFormat::D32_FLOAT, RenderTextureFlag::DEPTH_TARGET);
    const Kiln::RenderTargetCopyCB cb;
    drawPass(library->renderTargetCopyColorToDepth, &cb, colorSource.get(), unusedColor.get(), depthTarget.get());
    const std::vector<uint8_t> depths = readTexture(depthTarget.get());
    for (uint32_t i = 0; i < kSize * kSize; ++i) EXPECT_FLOAT_EQ(floatAt(depths, i), float(i) / 16.0f) << i;

    // And back: the depth goes to red, green and blue are zero and alpha one.
    auto colorTarget = texture(kSize, kSize, library->colorFormat(), RenderTextureFlag::RENDER_TARGET);
    drawPass(library->renderTargetCopyDepthToColor, &cb, depthTarget.get(), colorTarget.get());
    const std::vector<uint8_t> colors = readTexture(colorTarget.get());
    for (uint32_t i = 0; i < kSize * kSize; ++i) {
        const uint8_t red = uint8_t(std::lround(float(i) / 16.0f * 255.0f));
        expectTexel(colors, kSize, i % kSize, i / kSize, {red, 0, 0, 255}, 1);
    }
}

TEST_F(CopyPassesTest, MultisampledTargetsConvertSampleBySample) {
    constexpr uint32_t kSize = 4;
    constexpr uint32_t kSamples = 4;
    // Every sample of the source gets its own red (see sample_pattern.frag).
    auto pattern = texture(kSize, kSize, library->colorFormat(), RenderTextureFlag::RENDER_TARGET, kSamples);
    ASSERT_NE(pattern, nullptr);
    auto vertexShader = device->createShader(Kiln::EmbeddedShaders::fullscreen_triangle_vert.words,
                                             Kiln::EmbeddedShaders::fullscreen_triangle_vert.size, "main",
                                             RenderShaderFormat::SPIRV);
    auto pixelShader = device->createShader(Kiln::EmbeddedShaders::sample_pattern_frag.words,
                                            Kiln::EmbeddedShaders::sample_pattern_frag.size, "main",
                                            RenderShaderFormat::SPIRV);
    auto layout = device->createPipelineLayout({});
    ASSERT_TRUE(vertexShader && pixelShader && layout);
    RenderGraphicsPipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.vertexShader = vertexShader.get();
    desc.pixelShader = pixelShader.get();
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = library->colorFormat();
    desc.multisampling.sampleCount = kSamples;
    auto patternPipeline = device->createGraphicsPipeline(desc);
    ASSERT_NE(patternPipeline, nullptr);
    auto patternFramebuffer = device->createFramebuffer({{pattern.get()}, nullptr});
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->barriers(RenderBarrierStage::GRAPHICS,
                       RenderTextureBarrier{pattern.get(), RenderTextureLayout::COLOR_WRITE});
        list->setFramebuffer(patternFramebuffer.get());
        list->setPipeline(patternPipeline.get());
        list->setGraphicsPipelineLayout(layout.get());
        list->setViewports(RenderViewport{0.0f, 0.0f, float(kSize), float(kSize)});
        list->setScissors(RenderRect{0, 0, int32_t(kSize), int32_t(kSize)});
        list->drawInstanced(3, 1, 0, 0);
        list->setFramebuffer(nullptr);
    });

    // Colour to depth and back, both multisampled, then resolved: the
    // average of the four samples' reds survives only when every sample was
    // copied from its own.
    const Kiln::RenderTargetCopyCB cb;
    auto unusedColor = texture(kSize, kSize, library->colorFormat(), RenderTextureFlag::RENDER_TARGET, kSamples);
    auto depth = texture(kSize, kSize, RenderFormat::D32_FLOAT, RenderTextureFlag::DEPTH_TARGET, kSamples);
    drawPass(library->renderTargetCopyColorToDepthMS, &cb, pattern.get(), unusedColor.get(), depth.get());
    auto color = texture(kSize, kSize, library->colorFormat(), RenderTextureFlag::RENDER_TARGET, kSamples);
    drawPass(library->renderTargetCopyDepthToColorMS, &cb, depth.get(), color.get());
    Kiln::TextureCopyCB resolve;
    resolve.uvScale[0] = float(kSize);
    resolve.uvScale[1] = float(kSize);
    auto direct = texture(kSize, kSize, library->colorFormat(), RenderTextureFlag::RENDER_TARGET);
    drawPass(library->textureResolve, &resolve, pattern.get(), direct.get());
    auto converted = texture(kSize, kSize, library->colorFormat(), RenderTextureFlag::RENDER_TARGET);
    drawPass(library->textureResolve, &resolve, color.get(), converted.get());
    const std::vector<uint8_t> directTexels = readTexture(direct.get());
    const std::vector<uint8_t> convertedTexels = readTexture(converted.get());
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
            double red = 0.0;
            for (uint32_t sample = 0; sample < kSamples; ++sample) {
                red += std::round((0.1 * (sample + 1) + 0.05 * x) * 255.0) / kSamples;
            }
            const uint8_t r = uint8_t(std::lround(red));
            expectTexel(directTexels, kSize, x, y, {r, uint8_t(std::lround(y / 8.0 * 255.0)), 0, 255}, 1);
            expectTexel(convertedTexels, kSize, x, y, {r, 0, 0, 255}, 1);
        }
    }
}

TEST_F(CopyPassesTest, TextureResolveAveragesTheSamplesOfEachTexel) {
    constexpr uint32_t kSize = 4;
    auto samples = texture(kSize, kSize, library->colorFormat(), RenderTextureFlag::RENDER_TARGET, 4);
    ASSERT_NE(samples, nullptr);
    // Left half one colour, right half another, in every sample of each pixel.
    auto framebuffer = device->createFramebuffer({{samples.get()}, nullptr});
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->barriers(RenderBarrierStage::GRAPHICS,
                       RenderTextureBarrier{samples.get(), RenderTextureLayout::COLOR_WRITE});
        list->setFramebuffer(framebuffer.get());
        const RenderRect left{0, 0, kSize / 2, kSize};
        const RenderRect right{kSize / 2, 0, kSize, kSize};
        list->clearColor(0, RenderColor{1.0f, 0.5f, 0.0f, 1.0f}, &left, 1);
        list->clearColor(0, RenderColor{0.0f, 0.25f, 1.0f, 0.5f}, &right, 1);
        list->setFramebuffer(nullptr);
    });
    auto target = texture(kSize, kSize, library->colorFormat(), RenderTextureFlag::RENDER_TARGET);
    Kiln::TextureCopyCB cb;
    cb.uvScale[0] = float(kSize);
    cb.uvScale[1] = float(kSize);
    drawPass(library->textureResolve, &cb, samples.get(), target.get());
    const std::vector<uint8_t> result = readTexture(target.get());
    for (uint32_t y = 0; y < kSize; ++y) {
        for (uint32_t x = 0; x < kSize; ++x) {
            const Texel expected = x < kSize / 2 ? Texel{255, 128, 0, 255} : Texel{0, 64, 255, 128};
            expectTexel(result, kSize, x, y, expected, 1);
        }
    }
}

TEST_F(CopyPassesTest, VideoInterfaceShowsTheVisiblePartWithGamma) {
    constexpr uint32_t kSource = 8;
    constexpr uint32_t kTarget = 4;
    // A source whose top-left 4×4 texels are the shown picture: grey levels by column.
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < kSource; ++y) {
        for (uint32_t x = 0; x < kSource; ++x) {
            const uint8_t level = x < 4 && y < 4 ? uint8_t(64 * x + 32) : 255;
            bytes.insert(bytes.end(), {level, level, level, 255});
        }
    }
    auto source = texture(kSource, kSource, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE);
    fillTexture(source.get(), bytes);
    struct Case {
        const Kiln::LibraryPipeline* pass;
        const RenderSampler* sampler;
        float gamma;
        uint32_t margin;  // border pixels left unchecked
        const char* what;
    };
    // The software device's linear filter reaches past the texel centre
    // (anisotropic footprint): on a column ramp the inner pixels stay exact.
    const Case cases[] = {
        {&library->videoInterfaceNearest, library->nearestSamplers[9].get(), 1.0f, 0, "nearest"},
        {&library->videoInterfaceNearest, library->nearestSamplers[9].get(), 2.0f, 0, "nearest, gamma 2"},
        {&library->videoInterfaceLinear, library->linearSamplers[9].get(), 1.0f, 1, "linear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Kiln::VideoInterfaceDescriptorSet set(device.get(), c.sampler);
        set.get()->setTexture(set.gInput, source.get(), RenderTextureLayout::SHADER_READ);
        auto target = texture(kTarget, kTarget, RenderFormat::B8G8R8A8_UNORM, RenderTextureFlag::RENDER_TARGET);
        Kiln::VideoInterfaceCB cb;
        cb.videoResolution[0] = 4.0f;
        cb.videoResolution[1] = 4.0f;
        cb.textureResolution[0] = float(kSource);
        cb.textureResolution[1] = float(kSource);
        cb.gamma = c.gamma;
        drawPass(*c.pass, &cb, source.get(), target.get(), nullptr, set.get());
        const std::vector<uint8_t> result = readTexture(target.get());
        for (uint32_t x = c.margin; x < kTarget - c.margin; ++x) {
            // Each target column's centre lands on one source column's centre: both filters agree.
            const float level = std::pow((64.0f * x + 32.0f) / 255.0f, c.gamma);
            const uint8_t expected = uint8_t(std::lround(level * 255.0f));
            for (uint32_t y = c.margin; y < kTarget - c.margin; ++y) {
                expectTexel(result, kTarget, x, y, {expected, expected, expected, 255}, 1);
            }
        }
    }
}

TEST_F(CopyPassesTest, PixelScalingMixesOnlyPixelsStraddlingASourceEdge) {
    // A 4×4 picture of grey columns (the rest of the 8×8 texture white) scaled
    // up by 1.25 and 2.5: an output pixel inside one source column shows it
    // exactly, one straddling an edge mixes both sides by area. The library's
    // linear samplers filter anisotropically, and the software device widens
    // even an explicit-level fetch by the coordinates' derivatives; the pass's
    // shader is built here over the border sampler without anisotropy, as a
    // device without anisotropic filtering sees it.
    const rhi::RenderSamplerDesc samplerDesc =
        Kiln::samplerFamilyDescription(RenderFilter::LINEAR, false)[9];
    std::unique_ptr<RenderSampler> sampler = device->createSampler(samplerDesc);
    ASSERT_TRUE(sampler != nullptr && sampler->valid());
    Kiln::VideoInterfaceDescriptorSet set(device.get(), sampler.get());
    Kiln::PipelineLayoutBuilder layoutBuilder;
    layoutBuilder.begin(false, false);
    layoutBuilder.addPushConstant(0, 0, 0, sizeof(Kiln::VideoInterfaceCB), RenderShaderStageFlag::PIXEL);
    layoutBuilder.addDescriptorSet(set.setDesc());
    layoutBuilder.end();
    Kiln::LibraryPipeline pass;
    pass.layout = device->createPipelineLayout(layoutBuilder.desc());
    ASSERT_TRUE(pass.layout != nullptr && pass.layout->valid());
    const Kiln::ShaderCode vertexCode =
        Kiln::shaderCode(Kiln::EmbeddedShaders::fullscreen_triangle_vert, RenderShaderFormat::SPIRV);
    const Kiln::ShaderCode pixelCode =
        Kiln::shaderCode(Kiln::EmbeddedShaders::video_interface_pixel_scaling_frag, RenderShaderFormat::SPIRV);
    std::unique_ptr<RenderShader> vertexShader =
        device->createShader(vertexCode.data, vertexCode.size, "main", RenderShaderFormat::SPIRV);
    std::unique_ptr<RenderShader> pixelShader =
        device->createShader(pixelCode.data, pixelCode.size, "main", RenderShaderFormat::SPIRV);
    RenderGraphicsPipelineDesc pipelineDesc;
    pipelineDesc.pipelineLayout = pass.layout.get();
    pipelineDesc.vertexShader = vertexShader.get();
    pipelineDesc.pixelShader = pixelShader.get();
    pipelineDesc.renderTargetCount = 1;
    pipelineDesc.renderTargetFormat[0] = RenderFormat::B8G8R8A8_UNORM;
    pass.pipeline = device->createGraphicsPipeline(pipelineDesc);
    ASSERT_TRUE(pass.pipeline != nullptr && pass.pipeline->valid());

    constexpr uint32_t kSource = 8;
    constexpr float kLevels[4] = {16.0f, 96.0f, 176.0f, 240.0f};
    std::vector<uint8_t> bytes;
    for (uint32_t y = 0; y < kSource; ++y) {
        for (uint32_t x = 0; x < kSource; ++x) {
            const uint8_t level = x < 4 && y < 4 ? uint8_t(kLevels[x]) : 255;
            bytes.insert(bytes.end(), {level, level, level, 255});
        }
    }
    auto source = texture(kSource, kSource, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE);
    fillTexture(source.get(), bytes);
    set.get()->setTexture(set.gInput, source.get(), RenderTextureLayout::SHADER_READ);
    for (const uint32_t target : {5u, 10u}) {
        SCOPED_TRACE(testing::Message() << "4 -> " << target);
        auto output = texture(target, target, RenderFormat::B8G8R8A8_UNORM, RenderTextureFlag::RENDER_TARGET);
        Kiln::VideoInterfaceCB cb;
        cb.videoResolution[0] = 4.0f;
        cb.videoResolution[1] = 4.0f;
        cb.textureResolution[0] = float(kSource);
        cb.textureResolution[1] = float(kSource);
        cb.gamma = 1.0f;
        drawPass(pass, &cb, source.get(), output.get(), nullptr, set.get());
        const std::vector<uint8_t> result = readTexture(output.get());
        const float width = 4.0f / float(target);  // source columns per output pixel
        for (uint32_t x = 0; x < target; ++x) {
            // Area share of each source column under output column x.
            const float left = float(x) * width, right = float(x + 1) * width;
            float level = 0.0f;
            for (int column = 0; column < 4; ++column) {
                const float covered =
                    std::max(0.0f, std::min(right, float(column + 1)) - std::max(left, float(column)));
                level += covered / width * kLevels[column];
            }
            const uint8_t expected = uint8_t(std::lround(level));
            for (uint32_t y = 0; y < target; ++y) {
                expectTexel(result, target, x, y, {expected, expected, expected, 255}, 1);
            }
        }
    }
}

TEST_F(CopyPassesTest, ChangeDrawsWriteOnlyTheMarkedPixels) {
    // One sample, so that the targets read back directly.
    ASSERT_TRUE(
        library->setupMultisamplingPipelines(renderInterface.get(), device.get(), Kiln::makeMultisampling(1, false)));
    constexpr uint32_t kSize = 4;
    std::vector<uint8_t> marks(kSize * kSize);
    std::vector<float> depthValues(kSize * kSize);
    for (uint32_t i = 0; i < kSize * kSize; ++i) {
        marks[i] = i % 3 == 0 ? 1 : 0;
        depthValues[i] = float(i) / 32.0f;
    }
    auto mask = texture(kSize, kSize, RenderFormat::R8_UINT, RenderTextureFlag::NONE);
    fillTexture(mask.get(), marks);
    auto color = texture(kSize, kSize, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlag::NONE);
    fillTexture(color.get(), patternBytes(kSize, kSize));
    auto depth = texture(kSize, kSize, RenderFormat::R32_FLOAT, RenderTextureFlag::NONE);
    fillTexture(depth.get(), floatBytes(depthValues));
    Kiln::FbChangesDrawDescriptorSet set(device.get());
    set.get()->setTexture(set.gColor, color.get(), RenderTextureLayout::SHADER_READ);
    set.get()->setTexture(set.gDepth, depth.get(), RenderTextureLayout::SHADER_READ);
    set.get()->setTexture(set.gBoolean, mask.get(), RenderTextureLayout::SHADER_READ);
    Kiln::FbChangesDrawCommonCB cb;
    cb.Resolution[0] = kSize;
    cb.Resolution[1] = kSize;

    auto colorTarget = texture(kSize, kSize, library->colorFormat(), RenderTextureFlag::RENDER_TARGET);
    drawPass(library->fbChangesDrawColor, &cb, color.get(), colorTarget.get(), nullptr, set.get());
    const std::vector<uint8_t> colors = readTexture(colorTarget.get());
    // The depth pass clears its target to 0.5 first.
    auto depthColor = texture(kSize, kSize, library->colorFormat(), RenderTextureFlag::RENDER_TARGET);
    auto depthTarget = texture(kSize, kSize, RenderFormat::D32_FLOAT, RenderTextureFlag::DEPTH_TARGET);
    drawPass(library->fbChangesDrawDepth, &cb, depth.get(), depthColor.get(), depthTarget.get(), set.get());
    const std::vector<uint8_t> depths = readTexture(depthTarget.get());
    for (uint32_t i = 0; i < kSize * kSize; ++i) {
        SCOPED_TRACE(testing::Message() << "pixel " << i << (marks[i] ? " marked" : ""));
        const uint32_t x = i % kSize, y = i / kSize;
        expectTexel(colors, kSize, x, y, marks[i] ? patternTexel(x, y) : Texel{0, 0, 0, 0});
        EXPECT_FLOAT_EQ(floatAt(depths, i), marks[i] ? depthValues[i] : 0.5f);
    }
}

}  // namespace shaders_copy_passes_test
