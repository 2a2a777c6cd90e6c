// The library's framebuffer and TMEM shaders on the software device, each
// checked against its CPU twin: RAM-to-GPU decoding per pixel size and
// format, GPU-to-RAM encoding (the identity after decoding with dither off,
// a multisampled depth target like its single-sample twin, a target drawn at
// a resolution scale read back per console pixel, and the ordered
// dither modes), reinterpretation between pixel sizes and through palettes
// and the TMEM decode of every texel format.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/shaders/shader_layouts.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"
#include "tests/renderer/shaders/shader_twins.h"

namespace shaders_framebuffer_codec_test {

using namespace rhi;

namespace {

struct PixelFormat {
    uint32_t siz;
    uint32_t fmt;
    const char* name;
};

constexpr PixelFormat kColorFormats[] = {
    {0, 3, "IA4"}, {0, 4, "I4"},     {0, 2, "CI4"},  {1, 3, "IA8"},    {1, 4, "I8"},
    {1, 2, "CI8"}, {2, 0, "RGBA16"}, {2, 3, "IA16"}, {3, 0, "RGBA32"},
};
constexpr PixelFormat kDepth{2, 5, "depth 16"};

constexpr uint32_t kWidth = 16;
constexpr uint32_t kRows = 4;

uint32_t imageBytes(uint32_t siz) { return kWidth * kRows * (4u << siz) / 8u; }

RenderFormat viewFormat(uint32_t siz) {
    return siz <= 1 ? RenderFormat::R8_UINT : siz == 2 ? RenderFormat::R16_UINT : RenderFormat::R32_UINT;
}

// Pixel i of big-endian image bytes.
uint32_t pixelValue(const std::vector<uint8_t>& bytes, uint32_t siz, uint32_t i) {
    switch (siz) {
        case 0:
            return (i & 1) == 0 ? bytes[i / 2] >> 4 : bytes[i / 2] & 15u;
        case 1:
            return bytes[i];
        case 2:
            return (uint32_t(bytes[2 * i]) << 8) | bytes[2 * i + 1];
        default:
            return (uint32_t(bytes[4 * i]) << 24) | (uint32_t(bytes[4 * i + 1]) << 16) |
                   (uint32_t(bytes[4 * i + 2]) << 8) | bytes[4 * i + 3];
    }
}

void expectNear(const uint8_t* actual, const std::array<uint8_t, 4>& expected, const char* what, uint32_t i) {
    for (int c = 0; c < 4; ++c) {
        EXPECT_LE(std::abs(int(actual[c]) - int(expected[c])), 1)
            << what << " texel " << i << " channel " << c << ": " << int(actual[c]) << " vs " << int(expected[c]);
    }
}

// Binds a library compute pipeline, its push block and its sets (at 0, 1, ...).
void bindCompute(RenderCommandList* list, const Kiln::LibraryPipeline& pipeline, const void* push,
                 std::initializer_list<RenderDescriptorSet*> sets) {
    list->setPipeline(pipeline.pipeline.get());
    list->setComputePipelineLayout(pipeline.layout.get());
    list->setComputePushConstants(0, push);
    uint32_t index = 0;
    for (RenderDescriptorSet* set : sets) list->setComputeDescriptorSet(set, index++);
}

class FramebufferCodecTest : public VulkanDeviceTest {
protected:
    void SetUp() override {
        VulkanDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        library = std::make_unique<Kiln::ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonPipelines(renderInterface.get(), device.get()));
    }

    void TearDown() override {
        library.reset();
        VulkanDeviceTest::TearDown();
    }

    std::unique_ptr<RenderBuffer> deviceBuffer(const std::vector<uint8_t>& bytes, uint32_t flags) {
        auto upload = uploadBuffer(bytes);
        auto buffer = device->createBuffer({bytes.size(), RenderHeapType::DEFAULT, flags});
        runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
            list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{buffer.get(), RenderBufferAccess::WRITE});
            list->copyBuffer(buffer.get(), upload.get());
            list->barriers(RenderBarrierStage::COMPUTE, RenderBufferBarrier{buffer.get(), RenderBufferAccess::READ});
        });
        return buffer;
    }

    std::unique_ptr<RenderTexture> texture(uint32_t width, uint32_t height, RenderFormat format,
                                           RenderTextureDimension dimension = RenderTextureDimension::TEXTURE_2D) {
        RenderTextureDesc desc;
        desc.dimension = dimension;
        desc.width = width;
        desc.height = height;
        desc.format = format;
        desc.flags = RenderTextureFlag::STORAGE;
        return device->createTexture(desc);
    }

    Kiln::FbCommonCB common(const PixelFormat& format, uint32_t ditherPattern,
                            std::array<float, 2> scale = {1.0f, 1.0f}) const {
        Kiln::FbCommonCB cb{};
        cb.resolutionScale[0] = scale[0];
        cb.resolutionScale[1] = scale[1];
        cb.resolution[0] = kWidth;
        cb.resolution[1] = kRows;
        cb.fmt = format.fmt;
        cb.siz = format.siz;
        cb.ditherPattern = ditherPattern;
        cb.usesHDR = library->usesHDR;
        return cb;
    }

    // fbReadFull of big-endian image bytes into `output` (colour or depth), with its change mask.
    void decode(const PixelFormat& format, const std::vector<uint8_t>& bytes, RenderTexture* output,
                RenderTexture* mask, uint32_t width = kWidth) {
        auto input = deviceBuffer(bytes, RenderBufferFlag::FORMATTED);
        auto view = input->createBufferFormattedView(viewFormat(format.siz));
        Kiln::FbReadDescriptorSet readSet(device.get());
        readSet.get()->setBuffer(readSet.gNewInput, input.get(), 0, nullptr, view.get());
        Kiln::FbReadOutputDescriptorSet outputSet(device.get());
        outputSet.get()->setTexture(outputSet.gOutputChangeColor, output, RenderTextureLayout::GENERAL);
        outputSet.get()->setTexture(outputSet.gOutputChangeDepth, output, RenderTextureLayout::GENERAL);
        outputSet.get()->setTexture(outputSet.gOutputChangeBoolean, mask, RenderTextureLayout::GENERAL);
        Kiln::FbCommonCB cb = common(format, 0);
        cb.resolution[0] = width;
        const Kiln::LibraryPipeline& pipeline = library->fbReadFull;
        runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
            const RenderTextureBarrier targets[] = {{output, RenderTextureLayout::GENERAL},
                                                    {mask, RenderTextureLayout::GENERAL}};
            list->barriers(RenderBarrierStage::COMPUTE, nullptr, 0, targets, 2);
            bindCompute(list, pipeline, &cb, {readSet.get(), outputSet.get()});
            list->dispatch((width + 7) / 8, (kRows + 7) / 8, 1);
            const RenderTextureBarrier read[] = {{output, RenderTextureLayout::SHADER_READ},
                                                 {mask, RenderTextureLayout::SHADER_READ}};
            list->barriers(RenderBarrierStage::ALL, nullptr, 0, read, 2);
        });
    }

    // fbWriteColor (or fbWriteDepth, or the pipeline given) of `input` into console pixels.
    std::vector<uint8_t> encode(const PixelFormat& format, RenderTexture* input, uint32_t ditherPattern,
                                const Kiln::LibraryPipeline* given = nullptr,
                                std::array<float, 2> scale = {1.0f, 1.0f}) {
        const uint32_t size = imageBytes(format.siz);
        auto output = deviceBuffer(std::vector<uint8_t>(size, 0xCD),
                                   RenderBufferFlag::FORMATTED | RenderBufferFlag::UNORDERED_ACCESS);
        auto view = output->createBufferFormattedView(viewFormat(format.siz));
        auto readback = device->createBuffer({size, RenderHeapType::READBACK, RenderBufferFlag::NONE});
        Kiln::FbWriteOutputDescriptorSet outputSet(device.get());
        outputSet.get()->setBuffer(outputSet.gOutput, output.get(), 0, nullptr, view.get());
        Kiln::FbWriteInputDescriptorSet inputSet(device.get());
        inputSet.get()->setTexture(inputSet.gInput, input, RenderTextureLayout::SHADER_READ);
        const Kiln::FbCommonCB cb = common(format, ditherPattern, scale);
        const Kiln::LibraryPipeline& pipeline = given != nullptr  ? *given
                                                : format.fmt == 5 ? library->fbWriteDepth
                                                                  : library->fbWriteColor;
        runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
            list->barriers(RenderBarrierStage::COMPUTE, RenderBufferBarrier{output.get(), RenderBufferAccess::WRITE});
            list->barriers(RenderBarrierStage::COMPUTE, RenderTextureBarrier{input, RenderTextureLayout::SHADER_READ});
            bindCompute(list, pipeline, &cb, {outputSet.get(), inputSet.get()});
            list->dispatch((kWidth + 7) / 8, (kRows + 7) / 8, 1);
            list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{output.get(), RenderBufferAccess::READ});
            list->copyBuffer(readback.get(), output.get());
        });
        return readBuffer(readback.get(), size);
    }

    std::unique_ptr<Kiln::ShaderLibrary> library;
};

}  // namespace

TEST_F(FramebufferCodecTest, ReadFullDecodesEveryPixelLikeItsTwin) {
    for (const PixelFormat& format : kColorFormats) {
        SCOPED_TRACE(format.name);
        const std::vector<uint8_t> bytes = makePattern(imageBytes(format.siz), 10 + format.siz * 5 + format.fmt);
        auto color = texture(kWidth, kRows, library->colorFormat());
        auto mask = texture(kWidth, kRows, RenderFormat::R8_UINT);
        decode(format, bytes, color.get(), mask.get());
        const std::vector<uint8_t> texels = readTexture(color.get());
        const std::vector<uint8_t> marks = readTexture(mask.get());
        for (uint32_t i = 0; i < kWidth * kRows; ++i) {
            expectNear(&texels[4 * i],
                       twin::unorm8(twin::decodeColor(pixelValue(bytes, format.siz, i), format.siz, format.fmt)),
                       format.name, i);
            EXPECT_EQ(marks[i], 1u) << "mask " << i;
        }
    }
    SCOPED_TRACE(kDepth.name);
    const std::vector<uint8_t> bytes = makePattern(imageBytes(2), 77);
    auto depth = texture(kWidth, kRows, RenderFormat::R32_FLOAT);
    auto mask = texture(kWidth, kRows, RenderFormat::R8_UINT);
    decode(kDepth, bytes, depth.get(), mask.get());
    const std::vector<uint8_t> texels = readTexture(depth.get());
    for (uint32_t i = 0; i < kWidth * kRows; ++i) {
        float value;
        std::memcpy(&value, &texels[4 * i], 4);
        EXPECT_FLOAT_EQ(value, twin::depth16ToFloat(pixelValue(bytes, 2, i))) << "pixel " << i;
    }
}

TEST_F(FramebufferCodecTest, ReadChangesMarksAndCountsOnlyTheEditedPixels) {
    const PixelFormat rgba16{2, 0, "RGBA16"};
    const std::vector<uint8_t> previous = makePattern(imageBytes(2), 61);
    std::vector<uint8_t> current = previous;
    const uint32_t edited[] = {0, 7, 16, 33, 63};
    for (uint32_t i : edited) current[2 * i + 1] ^= 0x40;
    auto newInput = deviceBuffer(current, RenderBufferFlag::FORMATTED);
    auto curInput = deviceBuffer(previous, RenderBufferFlag::FORMATTED);
    auto newView = newInput->createBufferFormattedView(RenderFormat::R16_UINT);
    auto curView = curInput->createBufferFormattedView(RenderFormat::R16_UINT);
    auto counter = deviceBuffer(std::vector<uint8_t>(4, 0xEE), RenderBufferFlag::STORAGE);
    auto counterReadback = device->createBuffer({4, RenderHeapType::READBACK, RenderBufferFlag::NONE});
    auto color = texture(kWidth, kRows, library->colorFormat());
    auto mask = texture(kWidth, kRows, RenderFormat::R8_UINT);
    Kiln::FbCounterDescriptorSet counterSet(device.get());
    counterSet.get()->setBuffer(counterSet.gOutputCount, counter.get(), 4);
    Kiln::FbReadDescriptorSet readSet(device.get());
    readSet.get()->setBuffer(readSet.gNewInput, newInput.get(), 0, nullptr, newView.get());
    readSet.get()->setBuffer(readSet.gCurInput, curInput.get(), 0, nullptr, curView.get());
    readSet.get()->setBuffer(readSet.gOutputCount, counter.get(), 4);
    Kiln::FbReadOutputDescriptorSet outputSet(device.get());
    outputSet.get()->setTexture(outputSet.gOutputChangeColor, color.get(), RenderTextureLayout::GENERAL);
    outputSet.get()->setTexture(outputSet.gOutputChangeDepth, color.get(), RenderTextureLayout::GENERAL);
    outputSet.get()->setTexture(outputSet.gOutputChangeBoolean, mask.get(), RenderTextureLayout::GENERAL);
    const Kiln::FbCommonCB cb = common(rgba16, 0);
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->barriers(RenderBarrierStage::COMPUTE, RenderBufferBarrier{counter.get(), RenderBufferAccess::WRITE});
        list->setPipeline(library->fbChangesReset.pipeline.get());
        list->setComputePipelineLayout(library->fbChangesReset.layout.get());
        list->setComputeDescriptorSet(counterSet.get(), 0);
        list->dispatch(1, 1, 1);
        list->barriers(RenderBarrierStage::COMPUTE,
                       RenderBufferBarrier{counter.get(), RenderBufferAccess::READ | RenderBufferAccess::WRITE});
        const RenderTextureBarrier targets[] = {{color.get(), RenderTextureLayout::GENERAL},
                                                {mask.get(), RenderTextureLayout::GENERAL}};
        list->barriers(RenderBarrierStage::COMPUTE, nullptr, 0, targets, 2);
        bindCompute(list, library->fbReadChanges, &cb, {readSet.get(), outputSet.get()});
        list->dispatch((kWidth + 7) / 8, (kRows + 7) / 8, 1);
        list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{counter.get(), RenderBufferAccess::READ});
        list->copyBuffer(counterReadback.get(), counter.get());
    });
    const std::vector<uint8_t> count = readBuffer(counterReadback.get(), 4);
    uint32_t changed;
    std::memcpy(&changed, count.data(), 4);
    EXPECT_EQ(changed, 5u);
    const std::vector<uint8_t> marks = readTexture(mask.get());
    const std::vector<uint8_t> texels = readTexture(color.get());
    for (uint32_t i = 0; i < kWidth * kRows; ++i) {
        const bool isEdited = std::find(std::begin(edited), std::end(edited), i) != std::end(edited);
        EXPECT_EQ(marks[i], isEdited ? 1u : 0u) << "pixel " << i;
        if (isEdited)
            expectNear(&texels[4 * i], twin::unorm8(twin::rgba16ToFloat4(pixelValue(current, 2, i))), "RGBA16", i);
    }
}

TEST_F(FramebufferCodecTest, EncodingADecodedImageGivesItsBytesBack) {
    // With HDR targets the decoded values carry more than 8 bits; the
    // formats with the finest and the coarsest steps are run that way too.
    const PixelFormat hdrFormats[] = {{0, 3, "IA4"}, {3, 0, "RGBA32"}};
    for (bool usesHDR : {false, true}) {
        library->usesHDR = usesHDR;
        for (const PixelFormat& format :
             usesHDR ? std::span<const PixelFormat>(hdrFormats) : std::span<const PixelFormat>(kColorFormats)) {
            SCOPED_TRACE(testing::Message() << format.name << (usesHDR ? " HDR" : ""));
            const std::vector<uint8_t> bytes = makePattern(imageBytes(format.siz), 30 + format.siz * 5 + format.fmt);
            auto color = texture(kWidth, kRows, library->colorFormat());
            auto mask = texture(kWidth, kRows, RenderFormat::R8_UINT);
            decode(format, bytes, color.get(), mask.get());
            EXPECT_EQ(encode(format, color.get(), 3), bytes);
        }
    }
    SCOPED_TRACE(kDepth.name);
    std::vector<uint8_t> bytes = makePattern(imageBytes(2), 91);
    for (size_t i = 1; i < bytes.size(); i += 2) bytes[i] &= 0xFC;  // the two bits the depth curve does not keep
    auto depth = texture(kWidth, kRows, RenderFormat::R32_FLOAT);
    auto mask = texture(kWidth, kRows, RenderFormat::R8_UINT);
    decode(kDepth, bytes, depth.get(), mask.get());
    EXPECT_EQ(encode(kDepth, depth.get(), 3), bytes);
}

TEST_F(FramebufferCodecTest, AMultisampledDepthTargetEncodesLikeItsSingleSampleTwin) {
    // Left and right halves at different depths, in every sample.
    RenderTextureDesc desc;
    desc.width = kWidth;
    desc.height = kRows;
    desc.format = RenderFormat::R32_FLOAT;
    desc.flags = RenderTextureFlag::RENDER_TARGET;
    desc.sampleCount = 4;
    auto samples = device->createTexture(desc);
    ASSERT_NE(samples, nullptr);
    auto framebuffer = device->createFramebuffer({{samples.get()}, nullptr});
    const RenderRect left{0, 0, int32_t(kWidth / 2), int32_t(kRows)};
    const RenderRect right{int32_t(kWidth / 2), 0, int32_t(kWidth), int32_t(kRows)};
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->barriers(RenderBarrierStage::GRAPHICS,
                       RenderTextureBarrier{samples.get(), RenderTextureLayout::COLOR_WRITE});
        list->setFramebuffer(framebuffer.get());
        list->clearColor(0, RenderColor{0.25f, 0.0f, 0.0f, 0.0f}, &left, 1);
        list->clearColor(0, RenderColor{0.875f, 0.0f, 0.0f, 0.0f}, &right, 1);
        list->setFramebuffer(nullptr);
    });
    std::vector<uint8_t> depths;
    for (uint32_t i = 0; i < kWidth * kRows; ++i) {
        const float value = i % kWidth < kWidth / 2 ? 0.25f : 0.875f;
        const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
        depths.insert(depths.end(), bytes, bytes + 4);
    }
    auto single = texture(kWidth, kRows, RenderFormat::R32_FLOAT);
    fillTexture(single.get(), depths);
    const std::vector<uint8_t> expected = encode(kDepth, single.get(), 0);
    EXPECT_NE(pixelValue(expected, 2, 0), pixelValue(expected, 2, kWidth - 1));
    EXPECT_EQ(encode(kDepth, samples.get(), 0, &library->fbWriteDepthMS), expected);
}

TEST_F(FramebufferCodecTest, AScaledTargetEncodesEachPixelFromTheTexelsItCovers) {
    // Colour averages the texels whose centres lie in a pixel's footprint,
    // depth takes the texel under the footprint's centre.
    const std::array<float, 2> scales[] = {{2.0f, 2.0f}, {3.0f, 1.0f}, {1.5f, 2.5f}};
    const PixelFormat rgba32{3, 0, "RGBA32"};
    for (const std::array<float, 2>& scale : scales) {
        SCOPED_TRACE(testing::Message() << "scale " << scale[0] << " x " << scale[1]);
        const uint32_t width = uint32_t(std::ceil(kWidth * scale[0]));
        const uint32_t height = uint32_t(std::ceil(kRows * scale[1]));
        const std::vector<uint8_t> texels = makePattern(width * height * 4, 17 + uint32_t(scale[0] * 10));
        auto color = texture(width, height, RenderFormat::R8G8B8A8_UNORM);
        fillTexture(color.get(), texels);
        const std::vector<uint8_t> colorBytes = encode(rgba32, color.get(), 3, nullptr, scale);

        std::vector<uint16_t> depthValues(width * height);
        std::vector<uint8_t> depthTexels;
        for (uint32_t i = 0; i < width * height; ++i) {
            depthValues[i] = uint16_t(((i * 2654435761u) >> 7) & 0xFFFCu);
            const float depth = twin::depth16ToFloat(depthValues[i]);
            const auto* bytes = reinterpret_cast<const uint8_t*>(&depth);
            depthTexels.insert(depthTexels.end(), bytes, bytes + 4);
        }
        auto depth = texture(width, height, RenderFormat::R32_FLOAT);
        fillTexture(depth.get(), depthTexels);
        const std::vector<uint8_t> depthBytes = encode(kDepth, depth.get(), 3, nullptr, scale);

        for (uint32_t y = 0; y < kRows; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                const twin::TexelRange rx = twin::scaledTexelRange(x, scale[0]);
                const twin::TexelRange ry = twin::scaledTexelRange(y, scale[1]);
                std::array<uint32_t, 4> sum{};
                for (uint32_t ty = ry.first; ty < ry.first + ry.count; ++ty) {
                    for (uint32_t tx = rx.first; tx < rx.first + rx.count; ++tx) {
                        for (int c = 0; c < 4; ++c) sum[c] += texels[4 * (ty * width + tx) + c];
                    }
                }
                const uint32_t i = y * kWidth + x;
                for (int c = 0; c < 4; ++c) {
                    const double mean = double(sum[c]) / double(rx.count * ry.count);
                    EXPECT_LE(std::abs(double(colorBytes[4 * i + c]) - mean), 0.5 + 1e-3)
                        << "pixel " << x << ", " << y << " channel " << c;
                }
                const uint32_t center = twin::scaledCenterTexel(y, scale[1]) * width +
                                        twin::scaledCenterTexel(x, scale[0]);
                EXPECT_EQ(pixelValue(depthBytes, 2, i), depthValues[center]) << "depth pixel " << x << ", " << y;
            }
        }
    }
}

TEST_F(FramebufferCodecTest, OrderedDitherModesMatchTheirTwin) {
    const std::array<uint32_t, 4> channels = {100, 150, 203, 255};
    std::vector<uint8_t> texels;
    for (uint32_t i = 0; i < kWidth * kRows; ++i) texels.insert(texels.end(), channels.begin(), channels.end());
    auto color = texture(kWidth, kRows, RenderFormat::R8G8B8A8_UNORM);
    fillTexture(color.get(), texels);
    const PixelFormat rgba16{2, 0, "RGBA16"};
    for (uint32_t pattern : {0u, 1u, 3u}) {
        SCOPED_TRACE(testing::Message() << "dither " << pattern);
        const std::vector<uint8_t> bytes = encode(rgba16, color.get(), pattern);
        for (uint32_t y = 0; y < kRows; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                const uint32_t i = y * kWidth + x;
                EXPECT_EQ(pixelValue(bytes, 2, i), twin::encodeRGBA16(channels, twin::ditherValue(pattern, x, y)))
                    << "pixel " << x << ", " << y;
            }
        }
    }
}

TEST_F(FramebufferCodecTest, ReinterpretsSixteenBitPixelsAsEightBitOnes) {
    const PixelFormat rgba16{2, 0, "RGBA16"};
    const std::vector<uint8_t> bytes = makePattern(imageBytes(2), 55);
    auto source = texture(kWidth, kRows, RenderFormat::R8G8B8A8_UNORM);
    auto mask = texture(kWidth, kRows, RenderFormat::R8_UINT);
    decode(rgba16, bytes, source.get(), mask.get());
    auto destination = texture(2 * kWidth, kRows, RenderFormat::R8G8B8A8_UNORM);
    auto palette = texture(4, 1, RenderFormat::R8_UINT, RenderTextureDimension::TEXTURE_1D);
    auto paletteView = palette->createTextureView({RenderFormat::UNKNOWN, RenderTextureViewDimension::TEXTURE_1D});
    Kiln::FbReinterpretDescriptorSet set(device.get());
    set.get()->setTexture(set.gInputColor, source.get(), RenderTextureLayout::SHADER_READ);
    set.get()->setTexture(set.gInputTLUT, palette.get(), RenderTextureLayout::SHADER_READ, paletteView.get());
    set.get()->setTexture(set.gOutput, destination.get(), RenderTextureLayout::GENERAL);
    Kiln::FbReinterpretCB cb{};
    cb.resolution[0] = 2 * kWidth;
    cb.resolution[1] = kRows;
    cb.sampleScale = 1.0f;
    cb.srcSiz = 2;
    cb.srcFmt = 0;
    cb.dstSiz = 1;
    cb.dstFmt = 4;
    cb.ditherPattern = 3;
    const Kiln::LibraryPipeline& pipeline = library->fbReinterpret;
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        const RenderTextureBarrier barriers[] = {{source.get(), RenderTextureLayout::SHADER_READ},
                                                 {palette.get(), RenderTextureLayout::SHADER_READ},
                                                 {destination.get(), RenderTextureLayout::GENERAL}};
        list->barriers(RenderBarrierStage::COMPUTE, nullptr, 0, barriers, 3);
        bindCompute(list, pipeline, &cb, {set.get()});
        list->dispatch((2 * kWidth + 7) / 8, (kRows + 7) / 8, 1);
    });
    const std::vector<uint8_t> texels = readTexture(destination.get());
    // Each 8-bit pixel is one byte of the 16-bit pixel at the same place in
    // the row, read as intensity.
    for (uint32_t i = 0; i < 2 * kWidth * kRows; ++i) {
        expectNear(&texels[4 * i], twin::unorm8(twin::decodeColor(bytes[i], 1, 4)), "I8", i);
    }
}

TEST_F(FramebufferCodecTest, ReinterpretsBetweenPixelSizesAndThroughPalettesLikeItsTwin) {
    // Every row holds the same 256 bits on both sides: destination pixel x
    // takes the bits at x * its size, decoded in its own format or, with a
    // palette, looked up in the palette's raw TMEM bytes.
    // At a resolution scale every console pixel is `scale` texels wide on
    // both sides (here a plain upscale), and the result is the unscaled one
    // upscaled alike.
    struct ReinterpretCase {
        PixelFormat source, destination;
        uint32_t tlutFormat;  // 0 none, 1 RGBA16 entries, 2 IA16 entries
        uint32_t scale = 1;
    };
    const ReinterpretCase cases[] = {
        {{3, 0, "RGBA32"}, {2, 0, "RGBA16"}, 0}, {{2, 0, "RGBA16"}, {3, 0, "RGBA32"}, 0},
        {{1, 4, "I8"}, {2, 3, "IA16"}, 0},       {{2, 3, "IA16"}, {0, 4, "I4"}, 0},
        {{0, 4, "I4"}, {1, 3, "IA8"}, 0},        {{1, 3, "IA8"}, {0, 3, "IA4"}, 0},
        {{3, 0, "RGBA32"}, {1, 4, "I8"}, 0},     {{2, 0, "RGBA16"}, {1, 2, "CI8, RGBA16 palette"}, 1},
        {{2, 0, "RGBA16"}, {0, 2, "CI4, IA16 palette"}, 2}, {{1, 4, "I8"}, {1, 2, "CI8, IA16 palette"}, 2},
        {{2, 0, "RGBA16"}, {1, 4, "I8 at scale 2"}, 0, 2},     {{1, 4, "I8"}, {2, 3, "IA16 at scale 3"}, 0, 3},
    };
    constexpr uint32_t kRowBits = 256;
    const std::vector<uint8_t> paletteBytes = makePattern(2048, 44);
    auto palette = texture(2048, 1, RenderFormat::R8_UINT, RenderTextureDimension::TEXTURE_1D);
    fillTexture(palette.get(), paletteBytes);
    auto paletteView = palette->createTextureView({RenderFormat::UNKNOWN, RenderTextureViewDimension::TEXTURE_1D});
    for (const ReinterpretCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.name << " as " << c.destination.name);
        const uint32_t srcWidth = kRowBits >> (2 + c.source.siz);
        const uint32_t dstWidth = kRowBits >> (2 + c.destination.siz);
        const std::vector<uint8_t> bytes = makePattern(kRowBits / 8 * kRows, 70 + c.source.siz * 7 + c.destination.siz);
        // The scaled source: each console pixel's bytes repeated `scale` times (pixels of 8 bits and more).
        std::vector<uint8_t> scaledBytes;
        const uint32_t pixelBytes = c.scale == 1 ? uint32_t(bytes.size()) : (4u << c.source.siz) / 8u;
        for (size_t at = 0; at < bytes.size(); at += pixelBytes) {
            for (uint32_t k = 0; k < c.scale; ++k) {
                scaledBytes.insert(scaledBytes.end(), bytes.begin() + at, bytes.begin() + at + pixelBytes);
            }
        }
        const uint32_t srcTexels = srcWidth * c.scale, dstTexels = dstWidth * c.scale;
        auto source = texture(srcTexels, kRows, RenderFormat::R8G8B8A8_UNORM);
        auto mask = texture(srcTexels, kRows, RenderFormat::R8_UINT);
        decode(c.source, scaledBytes, source.get(), mask.get(), srcTexels);
        auto destination = texture(dstTexels, kRows, RenderFormat::R8G8B8A8_UNORM);
        Kiln::FbReinterpretDescriptorSet set(device.get());
        set.get()->setTexture(set.gInputColor, source.get(), RenderTextureLayout::SHADER_READ);
        set.get()->setTexture(set.gInputTLUT, palette.get(), RenderTextureLayout::SHADER_READ, paletteView.get());
        set.get()->setTexture(set.gOutput, destination.get(), RenderTextureLayout::GENERAL);
        Kiln::FbReinterpretCB cb{};
        cb.resolution[0] = dstTexels;
        cb.resolution[1] = kRows;
        cb.sampleScale = float(srcWidth) / float(dstWidth);
        cb.resolutionScale[0] = float(c.scale);
        cb.resolutionScale[1] = float(c.scale);
        cb.srcSiz = c.source.siz;
        cb.srcFmt = c.source.fmt;
        cb.dstSiz = c.destination.siz;
        cb.dstFmt = c.destination.fmt;
        cb.tlutFormat = c.tlutFormat;
        cb.ditherPattern = 3;
        runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
            const RenderTextureBarrier barriers[] = {{palette.get(), RenderTextureLayout::SHADER_READ},
                                                     {destination.get(), RenderTextureLayout::GENERAL}};
            list->barriers(RenderBarrierStage::COMPUTE, nullptr, 0, barriers, 2);
            bindCompute(list, library->fbReinterpret, &cb, {set.get()});
            list->dispatch((dstTexels + 7) / 8, (kRows + 7) / 8, 1);
        });
        const std::vector<uint8_t> texels = readTexture(destination.get());
        for (uint32_t i = 0; i < dstTexels * kRows; ++i) {
            const uint32_t consolePixel = i / dstTexels * dstWidth + i % dstTexels / c.scale;
            const uint32_t value = pixelValue(bytes, c.destination.siz, consolePixel);
            twin::Color expected;
            if (c.tlutFormat != 0) {
                const uint32_t entry = (uint32_t(paletteBytes[(value & 0xFFu) * 8]) << 8) |
                                       paletteBytes[(value & 0xFFu) * 8 + 1];
                expected = c.tlutFormat == 2 ? twin::decodeIA16(entry) : twin::rgba16ToFloat4(entry);
            } else {
                expected = twin::decodeColor(value, c.destination.siz, c.destination.fmt);
            }
            expectNear(&texels[4 * i], twin::unorm8(expected), c.destination.name, i);
        }
    }
}

TEST_F(FramebufferCodecTest, TextureDecodeMatchesItsTwinForEveryTexelFormat) {
    struct DecodeCase {
        const char* name;
        uint32_t fmt, siz, tlut, palette;
    };
    const DecodeCase cases[] = {
        {"RGBA16", 0, 2, 0, 0},
        {"RGBA32", 0, 3, 0, 0},
        {"YUV16", 1, 2, 0, 0},
        {"IA16", 3, 2, 0, 0},
        {"IA8", 3, 1, 0, 0},
        {"IA4", 3, 0, 0, 0},
        {"I8", 4, 1, 0, 0},
        {"I4", 4, 0, 0, 0},
        {"CI8 without TLUT", 2, 1, 0, 0},
        {"CI4 RGBA16 TLUT", 2, 0, 0x8000, 5},
        {"CI8 IA16 TLUT", 2, 1, 0xC000, 0},
    };
    const std::vector<uint8_t> tmemBytes = makePattern(4096, 123);
    auto tmem = texture(4096, 1, RenderFormat::R8_UINT, RenderTextureDimension::TEXTURE_1D);
    fillTexture(tmem.get(), tmemBytes);
    auto tmemView = tmem->createTextureView({RenderFormat::UNKNOWN, RenderTextureViewDimension::TEXTURE_1D});
    constexpr uint32_t width = 16, height = 6, address = 64, stride = 32;
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto output = texture(width, height, RenderFormat::R8G8B8A8_UNORM);
        Kiln::TextureCopyDescriptorSet set(device.get());
        set.get()->setTexture(set.TMEM, tmem.get(), RenderTextureLayout::SHADER_READ, tmemView.get());
        set.get()->setTexture(set.RGBA32, output.get(), RenderTextureLayout::GENERAL);
        const Kiln::TextureDecodeCB cb{{width, height}, c.fmt, c.siz, address, stride, c.tlut, c.palette};
        const Kiln::LibraryPipeline& pipeline = library->textureDecode;
        runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
            list->barriers(RenderBarrierStage::COMPUTE,
                           RenderTextureBarrier{output.get(), RenderTextureLayout::GENERAL});
            bindCompute(list, pipeline, &cb, {set.get()});
            list->dispatch((width + 7) / 8, (height + 7) / 8, 1);
        });
        const std::vector<uint8_t> texels = readTexture(output.get());
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const twin::Color expected =
                    twin::decodeTMEMTexel(tmemBytes, x, y, c.fmt, c.siz, address, stride, c.tlut, c.palette);
                expectNear(&texels[4 * (y * width + x)], twin::unorm8(expected), c.name, y * width + x);
            }
        }
    }
}

}  // namespace shaders_framebuffer_codec_test
