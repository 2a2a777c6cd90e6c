// The CPU conversions on the values that pin them down, and the shaders'
// versions of the same functions giving the same bits on the software device.

#include "renderer/gpu/shader_twins.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_pipeline.h"
#include "renderer/rhi/render_pipeline_layout.h"
#include "renderer/rhi/render_shader.h"
#include "renderer/shaders/embedded_shaders.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

using namespace rhi;

namespace {

void expectColor(const Kiln::Float4& c, float r, float g, float b, float a) {
    EXPECT_EQ(c.x, r);
    EXPECT_EQ(c.y, g);
    EXPECT_EQ(c.z, b);
    EXPECT_EQ(c.w, a);
}

// A CPU-visible buffer that shaders read as a structured buffer.
std::unique_ptr<RenderBuffer> twinInputBuffer(RenderDevice* device, const void* data, size_t size) {
    auto buffer = device->createBuffer({size, RenderHeapType::UPLOAD, RenderBufferFlag::STORAGE});
    std::memcpy(buffer->map(), data, size);
    buffer->unmap();
    return buffer;
}

}  // namespace

TEST(ShaderTwinsTest, ConversionsGiveTheirDefiningValues) {
    EXPECT_EQ(Kiln::Float4ToRGBA32({1.0f, 0.5f, 0.0f, 1.0f}), 0xFF7F00FFu);  // 127.5 rounds down
    expectColor(Kiln::RGBA16ToFloat4(0xFFFF), 1.0f, 1.0f, 1.0f, 1.0f);
    expectColor(Kiln::RGBA16ToFloat4(0xF801), 1.0f, 0.0f, 0.0f, 1.0f);
    expectColor(Kiln::RGBA16ToFloat4(0x07C0), 0.0f, 1.0f, 0.0f, 0.0f);
    expectColor(Kiln::RGBA32ToFloat4(0xFF00337F), 1.0f, 0.0f, 51.0f / 255.0f, 127.0f / 255.0f);
    EXPECT_EQ(Kiln::Depth16ToFloat(0), 0.0f);
    EXPECT_EQ(Kiln::Depth16ToFloat(0xFFFC), 1.0f);
    EXPECT_LT(Kiln::Depth16ToFloat(0x7FFC), Kiln::Depth16ToFloat(0x8000));
}

TEST(ShaderTwinsTest, ChannelRoundingClampsAndTakesNaNAsZero) {
    struct Case {
        float value;
        uint32_t byte;
    };
    const Case cases[] = {
        {0.0f, 0},   {-3.0f, 0},        {2.0f, 255}, {127.5f / 255.0f, 127}, {127.6f / 255.0f, 128},
        {1.0f, 255}, {0.2f / 255.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 255}, {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Kiln::FloatToUint8(c.value), c.byte) << c.value;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Kiln::Float4ToRGBA32({nan, 1.0f, nan, 1.0f}), 0x00FF00FFu);
}

TEST(ShaderTwinsTest, AccurateAcosStaysCloseToTheExactOne) {
    for (int i = -100; i <= 100; ++i) {
        const float x = float(i) / 100.0f;
        EXPECT_NEAR(Kiln::accurateAcos(x), std::acos(double(x)), 4e-7) << x;
    }
}

TEST(ShaderTwinsTest, RandomFloatStepsTheState) {
    uint32_t state = 0;
    EXPECT_EQ(Kiln::randomFloat(state), float(0x6EF35F) / 16777216.0f);
    EXPECT_EQ(state, 1013904223u);
    const float next = Kiln::randomFloat(state);
    EXPECT_EQ(state, 1013904223u * 1664525u + 1013904223u);
    EXPECT_GE(next, 0.0f);
    EXPECT_LT(next, 1.0f);
}

TEST(ShaderTwinsTest, LineIntersectionAndStores) {
    const Kiln::Float2 hit = Kiln::lineIntersection2D({0, 0}, {2, 2}, {0, 2}, {2, 0});
    EXPECT_FLOAT_EQ(hit.x, 1.0f);
    EXPECT_FLOAT_EQ(hit.y, 1.0f);
    const Kiln::Float2 parallel = Kiln::lineIntersection2D({0, 0}, {1, 0}, {0, 1}, {1, 1});
    EXPECT_FALSE(std::isfinite(parallel.x) && std::isfinite(parallel.y));
    uint32_t word = 7;
    EXPECT_EQ(Kiln::setU32(&word, 0xABCD), &word);
    EXPECT_EQ(word, 0xABCDu);
    EXPECT_EQ(Kiln::zeroU32(&word), &word);
    EXPECT_EQ(word, 0u);
}

TEST_F(VulkanDeviceTest, ShaderTwinsGiveTheSameBitsOnTheGPU) {
    std::vector<uint32_t> words = {0x0000, 0xFFFC, 0xFFFF, 0xF801, 0x7FFC, 0xC000, 0x12345678, 0xFF7F00FF};
    std::vector<float> colors = {1.0f, 0.5f, 0.0f, 1.0f, 0.25f, 0.75f, 1.5f, -1.0f};
    const std::vector<uint8_t> pattern = makePattern(4 * 200, 29);
    for (size_t i = 0; i < 200; ++i) {
        uint32_t w;
        std::memcpy(&w, &pattern[4 * i], 4);
        words.push_back(w);
    }
    for (size_t i = 2; i < words.size(); ++i) {
        for (int k = 0; k < 4; ++k) colors.push_back(float((words[i] >> (8 * k)) & 0x1FFu) / 300.0f - 0.1f);
    }
    const uint32_t count = uint32_t(words.size());
    colors.resize(size_t(count) * 4);

    auto shader = device->createShader(Kiln::EmbeddedShaders::shader_twins_probe_comp.words,
                                       Kiln::EmbeddedShaders::shader_twins_probe_comp.size, "main",
                                       RenderShaderFormat::SPIRV);
    ASSERT_NE(shader, nullptr);
    const RenderDescriptorRange ranges[] = {
        {RenderDescriptorRangeType::STRUCTURED_BUFFER, 1, 0, nullptr},
        {RenderDescriptorRangeType::STRUCTURED_BUFFER, 1, 1, nullptr},
        {RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 2, nullptr},
    };
    const RenderDescriptorSetDesc setDesc{ranges, 3, false, 0};
    const RenderPushConstantRange pushRange{0, 4, RenderShaderStageFlag::COMPUTE};
    auto layout = device->createPipelineLayout({&pushRange, 1, &setDesc, 1});
    ASSERT_NE(layout, nullptr);
    RenderComputePipelineDesc pipelineDesc;
    pipelineDesc.pipelineLayout = layout.get();
    pipelineDesc.computeShader = shader.get();
    auto pipeline = device->createComputePipeline(pipelineDesc);
    ASSERT_NE(pipeline, nullptr);
    auto set = device->createDescriptorSet(setDesc);
    ASSERT_NE(set, nullptr);

    auto wordUpload = twinInputBuffer(device.get(), words.data(), words.size() * 4);
    auto colorUpload = twinInputBuffer(device.get(), colors.data(), colors.size() * 4);
    const size_t resultBytes = size_t(count) * 12 * 4;
    auto results = device->createBuffer({resultBytes, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE});
    auto readback = device->createBuffer({resultBytes, RenderHeapType::READBACK, RenderBufferFlag::NONE});
    set->setBuffer(0, wordUpload.get());
    set->setBuffer(1, colorUpload.get());
    set->setBuffer(2, results.get());
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->barriers(RenderBarrierStage::COMPUTE, RenderBufferBarrier{results.get(), RenderBufferAccess::WRITE});
        list->setPipeline(pipeline.get());
        list->setComputePipelineLayout(layout.get());
        list->setComputePushConstants(0, &count);
        list->setComputeDescriptorSet(set.get(), 0);
        list->dispatch((count + 63) / 64, 1, 1);
        list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{results.get(), RenderBufferAccess::READ});
        list->copyBuffer(readback.get(), results.get());
    });
    const std::vector<uint8_t> bytes = readBuffer(readback.get(), resultBytes);
    std::vector<uint32_t> gpu(resultBytes / 4);
    std::memcpy(gpu.data(), bytes.data(), resultBytes);

    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(testing::Message() << "input " << i << " word " << std::hex << words[i]);
        const uint32_t* r = &gpu[size_t(i) * 12];
        EXPECT_EQ(r[0], std::bit_cast<uint32_t>(Kiln::Depth16ToFloat(words[i] & 0xFFFF)));
        const Kiln::Float4 c16 = Kiln::RGBA16ToFloat4(words[i] & 0xFFFF);
        const Kiln::Float4 c32 = Kiln::RGBA32ToFloat4(words[i]);
        const float f16[4] = {c16.x, c16.y, c16.z, c16.w}, f32[4] = {c32.x, c32.y, c32.z, c32.w};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(r[1 + k], std::bit_cast<uint32_t>(f16[k])) << "RGBA16 channel " << k;
            EXPECT_EQ(r[5 + k], std::bit_cast<uint32_t>(f32[k])) << "RGBA32 channel " << k;
        }
        const float* c = &colors[size_t(i) * 4];
        EXPECT_EQ(r[9], Kiln::Float4ToRGBA32({c[0], c[1], c[2], c[3]}));
        uint32_t state = words[i];
        EXPECT_EQ(r[10], std::bit_cast<uint32_t>(Kiln::randomFloat(state)));
        EXPECT_EQ(r[11], state);
    }
}
