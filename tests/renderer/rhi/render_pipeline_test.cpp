// Compute and graphics pipelines built from the embedded shaders, with their
// layouts, push constants and descriptor sets, on the software device.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_pipeline.h"
#include "renderer/rhi/render_pipeline_layout.h"
#include "renderer/rhi/render_shader.h"
#include "renderer/rhi/render_texture.h"
#include "renderer/shaders/embedded_shaders.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

using namespace rhi;

namespace {

std::unique_ptr<RenderShader> embeddedShader(RenderDevice* device, const Kiln::EmbeddedShader& shader) {
    return device->createShader(shader.words, shader.size, "main", RenderShaderFormat::SPIRV);
}

}  // namespace

TEST_F(VulkanDeviceTest, ComputeShaderWritesItsInvocationIdsIntoABuffer) {
    constexpr uint32_t kCount = 1000;  // not a multiple of the group size
    constexpr uint32_t kBase = 0x1000;
    auto shader = embeddedShader(device.get(), Kiln::EmbeddedShaders::invocation_ids_comp);
    ASSERT_NE(shader, nullptr);
    const RenderDescriptorRange range{RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 0, nullptr};
    const RenderDescriptorSetDesc setDesc{&range, 1, false, 0};
    const RenderPushConstantRange pushRange{0, 8, RenderShaderStageFlag::COMPUTE};
    auto layout = device->createPipelineLayout({&pushRange, 1, &setDesc, 1});
    ASSERT_NE(layout, nullptr);
    RenderComputePipelineDesc pipelineDesc;
    pipelineDesc.pipelineLayout = layout.get();
    pipelineDesc.computeShader = shader.get();
    pipelineDesc.threadGroupSizeX = 64;
    auto pipeline = device->createComputePipeline(pipelineDesc);
    ASSERT_NE(pipeline, nullptr);
    auto set = device->createDescriptorSet(setDesc);
    ASSERT_NE(set, nullptr);

    // One element past the end stays as it was: the shader honours the count.
    const size_t size = (kCount + 1) * sizeof(uint32_t);
    auto output = device->createBuffer({size, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE});
    auto readback = device->createBuffer({size, RenderHeapType::READBACK, RenderBufferFlag::NONE});
    auto initial = uploadBuffer(std::vector<uint8_t>(size, 0xEE));
    ASSERT_TRUE(output && readback && initial);
    set->setBuffer(0, output.get());
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->copyBuffer(output.get(), initial.get());
        list->barriers(RenderBarrierStage::COMPUTE, RenderBufferBarrier{output.get(), RenderBufferAccess::WRITE});
        list->setPipeline(pipeline.get());
        list->setComputePipelineLayout(layout.get());
        const uint32_t push[2] = {kBase, kCount};
        list->setComputePushConstants(0, push);
        list->setComputeDescriptorSet(set.get(), 0);
        list->dispatch((kCount + 63) / 64, 1, 1);
        list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{output.get(), RenderBufferAccess::READ});
        list->copyBuffer(readback.get(), output.get());
    });
    const std::vector<uint8_t> bytes = readBuffer(readback.get(), size);
    std::vector<uint32_t> ids(kCount + 1);
    std::memcpy(ids.data(), bytes.data(), size);
    for (uint32_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(ids[i], kBase + i) << "element " << i;
    }
    EXPECT_EQ(ids[kCount], 0xEEEEEEEEu);
}

TEST_F(VulkanDeviceTest, FullScreenTriangleShadesTheTargetWithPushAndSpecialisationColours) {
    constexpr uint32_t kWidth = 32, kHeight = 16, kSplit = 10;
    auto vertex = embeddedShader(device.get(), Kiln::EmbeddedShaders::fullscreen_triangle_vert);
    auto pixel = embeddedShader(device.get(), Kiln::EmbeddedShaders::push_color_frag);
    ASSERT_TRUE(vertex && pixel);
    const RenderPushConstantRange pushRange{0, 20, RenderShaderStageFlag::PIXEL};
    auto layout = device->createPipelineLayout({&pushRange, 1, nullptr, 0});
    ASSERT_NE(layout, nullptr);
    // The left colour comes from the specialisation constant: opaque blue
    // (packed as bytes R, G, B, A from the low byte up).
    const RenderSpecConstant leftColor{0, 0xFFFF0000u};
    RenderGraphicsPipelineDesc pipelineDesc;
    pipelineDesc.pipelineLayout = layout.get();
    pipelineDesc.vertexShader = vertex.get();
    pipelineDesc.pixelShader = pixel.get();
    pipelineDesc.specConstants = &leftColor;
    pipelineDesc.specConstantsCount = 1;
    pipelineDesc.renderTargetCount = 1;
    pipelineDesc.renderTargetFormat[0] = RenderFormat::R8G8B8A8_UNORM;
    auto pipeline = device->createGraphicsPipeline(pipelineDesc);
    ASSERT_NE(pipeline, nullptr);

    RenderTextureDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.format = RenderFormat::R8G8B8A8_UNORM;
    desc.flags = RenderTextureFlag::RENDER_TARGET;
    auto target = device->createTexture(desc);
    auto readback = device->createBuffer({kWidth * kHeight * 4, RenderHeapType::READBACK, RenderBufferFlag::NONE});
    ASSERT_TRUE(target && readback);
    auto framebuffer = device->createFramebuffer({{target.get()}, nullptr});
    ASSERT_NE(framebuffer, nullptr);
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->barriers(RenderBarrierStage::GRAPHICS,
                       RenderTextureBarrier{target.get(), RenderTextureLayout::COLOR_WRITE});
        list->setFramebuffer(framebuffer.get());
        list->clearColor(0, RenderColor{0.0f, 0.0f, 0.0f, 0.0f});
        list->setPipeline(pipeline.get());
        list->setGraphicsPipelineLayout(layout.get());
        const float push[5] = {1.0f, 0.0f, 0.0f, 1.0f, static_cast<float>(kSplit)};
        list->setGraphicsPushConstants(0, push);
        list->setViewports(RenderViewport{0.0f, 0.0f, float(kWidth), float(kHeight), 0.0f, 1.0f});
        list->setScissors(RenderRect{0, 0, int32_t(kWidth), int32_t(kHeight)});
        list->drawInstanced(3, 1, 0, 0);
        list->setFramebuffer(nullptr);
        list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier{target.get(), RenderTextureLayout::COPY_SOURCE});
        list->copyTextureRegion(
            RenderTextureCopyLocation::PlacedFootprint(readback.get(), desc.format, kWidth, kHeight, 1, kWidth),
            RenderTextureCopyLocation::Subresource(target.get()));
    });
    const std::vector<uint8_t> bytes = readBuffer(readback.get(), kWidth * kHeight * 4);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint8_t* texel = bytes.data() + (y * kWidth + x) * 4;
            const bool left = x < kSplit;
            ASSERT_EQ(texel[0], left ? 0 : 255) << x << "," << y;
            ASSERT_EQ(texel[1], 0) << x << "," << y;
            ASSERT_EQ(texel[2], left ? 255 : 0) << x << "," << y;
            ASSERT_EQ(texel[3], 255) << x << "," << y;
        }
    }
}
