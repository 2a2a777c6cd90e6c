// The shaders and the host agree on every shared record: a compute shader
// writes known values into each through its GLSL declaration and echoes its
// push block, and the host reads them back through the C++ declaration.

#include "renderer/shaders/shader_layouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_pipeline.h"
#include "renderer/rhi/render_pipeline_layout.h"
#include "renderer/rhi/render_shader.h"
#include "renderer/shaders/embedded_shaders.h"
#include "renderer/shaders/gpu_layouts.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

using namespace rhi;

namespace {

template <typename Record>
Record readRecord(const std::vector<uint8_t>& bytes) {
    Record record;
    std::memcpy(&record, bytes.data(), sizeof(Record));
    return record;
}

}  // namespace

TEST_F(VulkanDeviceTest, ShaderRecordsMatchTheirHostDeclarations) {
    auto shader =
        device->createShader(Kiln::EmbeddedShaders::layout_probe_comp.words,
                             Kiln::EmbeddedShaders::layout_probe_comp.size, "main", RenderShaderFormat::SPIRV);
    ASSERT_NE(shader, nullptr);
    const RenderDescriptorRange ranges[] = {
        {RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 0, nullptr},
        {RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 1, nullptr},
        {RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 2, nullptr},
        {RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 3, nullptr},
    };
    const RenderDescriptorSetDesc setDesc{ranges, 4, false, 0};
    const RenderPushConstantRange pushRange{0, sizeof(Kiln::FbReinterpretCB), RenderShaderStageFlag::COMPUTE};
    auto layout = device->createPipelineLayout({&pushRange, 1, &setDesc, 1});
    ASSERT_NE(layout, nullptr);
    RenderComputePipelineDesc pipelineDesc;
    pipelineDesc.pipelineLayout = layout.get();
    pipelineDesc.computeShader = shader.get();
    auto pipeline = device->createComputePipeline(pipelineDesc);
    ASSERT_NE(pipeline, nullptr);
    auto set = device->createDescriptorSet(setDesc);
    ASSERT_NE(set, nullptr);

    const size_t sizes[4] = {sizeof(Kiln::RDPParams), sizeof(Kiln::RDPTile), sizeof(Kiln::GPUTile),
                             sizeof(Kiln::FbReinterpretCB)};
    std::unique_ptr<RenderBuffer> outputs[4], readbacks[4];
    for (uint32_t i = 0; i < 4; ++i) {
        outputs[i] = device->createBuffer({sizes[i], RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE});
        readbacks[i] = device->createBuffer({sizes[i], RenderHeapType::READBACK, RenderBufferFlag::NONE});
        ASSERT_TRUE(outputs[i] && readbacks[i]);
        set->setBuffer(i, outputs[i].get());
    }
    Kiln::FbReinterpretCB push;
    push.resolution[0] = 301;
    push.resolution[1] = 302;
    push.sampleScale = 3.5f;
    push.srcSiz = 304;
    push.srcFmt = 305;
    push.dstSiz = 306;
    push.dstFmt = 307;
    push.tlutFormat = 308;
    push.ditherPattern = 309;
    push.ditherRandomSeed = 310;
    push.ditherOffset[0] = 311;
    push.ditherOffset[1] = 312;
    push.usesHDR = 313;
    push.resolutionScale[0] = 314.5f;
    push.resolutionScale[1] = 315.5f;
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        for (auto& output : outputs) {
            list->barriers(RenderBarrierStage::COMPUTE, RenderBufferBarrier{output.get(), RenderBufferAccess::WRITE});
        }
        list->setPipeline(pipeline.get());
        list->setComputePipelineLayout(layout.get());
        list->setComputePushConstants(0, &push);
        list->setComputeDescriptorSet(set.get(), 0);
        list->dispatch(1, 1, 1);
        for (uint32_t i = 0; i < 4; ++i) {
            list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{outputs[i].get(), RenderBufferAccess::READ});
            list->copyBuffer(readbacks[i].get(), outputs[i].get());
        }
    });

    const auto params = readRecord<Kiln::RDPParams>(readBuffer(readbacks[0].get(), sizes[0]));
    const float* floats = params.primColor;  // primColor .. keyScale: 26 floats in a row
    for (int i = 0; i < 26; ++i) {
        EXPECT_EQ(floats[i], float(i + 1)) << "RDPParams float " << i;
    }
    EXPECT_EQ(params.keyScale[0], 24.0f);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(params.convertK[i], -(27 + i)) << "convertK " << i;
    }

    const auto tile = readRecord<Kiln::RDPTile>(readBuffer(readbacks[1].get(), sizes[1]));
    const uint32_t tileWords[] = {tile.fmt, tile.siz, tile.stride, tile.address, tile.palette, tile.masks, tile.maskt};
    for (uint32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(tileWords[i], 101 + i) << "RDPTile word " << i;
    }
    const float tileFloats[] = {tile.shifts, tile.shiftt, tile.uls, tile.ult, tile.lrs, tile.lrt};
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(tileFloats[i], float(108 + i)) << "RDPTile float " << i;
    }
    EXPECT_EQ(tile.cms, 114u);
    EXPECT_EQ(tile.cmt, 115u);
    EXPECT_EQ(tile.nativeSampler, 116u);

    const auto gpuTile = readRecord<Kiln::GPUTile>(readBuffer(readbacks[2].get(), sizes[2]));
    EXPECT_EQ(gpuTile.ulScale[0], 201.0f);
    EXPECT_EQ(gpuTile.ulScale[1], 202.0f);
    EXPECT_EQ(gpuTile.tcScale[0], 203.0f);
    EXPECT_EQ(gpuTile.tcScale[1], 204.0f);
    EXPECT_EQ(gpuTile.texelShift[0], 205u);
    EXPECT_EQ(gpuTile.texelShift[1], 206u);
    EXPECT_EQ(gpuTile.texelMask[0], 207u);
    EXPECT_EQ(gpuTile.texelMask[1], 208u);
    EXPECT_EQ(gpuTile.textureIndex, 209u);
    EXPECT_EQ(gpuTile.textureDimensions[0], 210.0f);
    EXPECT_EQ(gpuTile.textureDimensions[2], 212.0f);
    EXPECT_EQ(gpuTile.flags, 213u);

    const std::vector<uint8_t> echo = readBuffer(readbacks[3].get(), sizes[3]);
    EXPECT_EQ(std::memcmp(echo.data(), &push, sizeof(push)), 0);
}
