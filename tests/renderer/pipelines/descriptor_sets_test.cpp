// Descriptor indices of the renderer's sets, and their layouts on the
// software device.

#include "renderer/pipelines/descriptor_sets.h"

#include <gtest/gtest.h>

#include <array>

#include "renderer/pipelines/pass_pipeline_layouts.h"
#include "renderer/rhi/render_pipeline_layout.h"
#include "renderer/rhi/render_sampler.h"
#include "renderer/rhi/render_texture.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

using namespace Kiln;

namespace {

const std::array<const rhi::RenderSampler*, 20> kNoSamplers{};

// Every range's index is the sum of the counts declared before it.
void expectRunningIndices(const DescriptorSetBuilder& set) {
    uint32_t total = 0;
    for (const rhi::RenderDescriptorRange& range : set.ranges()) {
        total += range.count;
    }
    EXPECT_EQ(set.descriptorCount(), total);
    EXPECT_EQ(set.setDesc().descriptorRangesCount, set.ranges().size());
    EXPECT_FALSE(set.isOpen());
}

}  // namespace

TEST(DescriptorSets, DescriptorIndicesFollowTheCountsOfEarlierRanges) {
    RSPProcessDescriptorSet process;
    RSPWorldDescriptorSet world;
    RSPVertexTestZDescriptorSet testZ;
    RasterGlobalDescriptorSet raster(nullptr, kNoSamplers, false);
    RasterGlobalDescriptorSet rasterRt(nullptr, kNoSamplers, true);
    FramebufferDescriptorSet framebuffer;
    TextureArrayDescriptorSet textures(nullptr, 100);
    struct Row {
        const char* name;
        uint32_t index;
        uint32_t expected;
    };
    const Row rows[] = {
        {"process srcPos", process.srcPos, 0},
        {"process srcLookAtIndices", process.srcLookAtIndices, 11},
        {"process rspViewportVector", process.rspViewportVector, 12},
        {"process dstCol", process.dstCol, 20},
        {"world worldMats", world.worldMats, 4},
        {"world dstVel", world.dstVel, 9},
        {"testZ dstFaceIndices", testZ.dstFaceIndices, 2},
        {"raster FrParams", raster.FrParams, 0},
        {"raster DynamicRenderParams", raster.DynamicRenderParams, 5},
        {"raster first sampler", raster.samplers[0], 6},
        {"raster last sampler", raster.samplers[17], 23},
        {"raster RtParams", raster.RtParams, 24},
        {"raster binding 27 without raytracing", raster.byteAddressBuffers[0], 25},
        {"raster binding 27 with raytracing", rasterRt.byteAddressBuffers[0], 26},
        {"raster acceleration structure", rasterRt.accelerationStructure, 25},
        {"raster gShadingPosition", raster.gShadingPosition, 25 + 9 + 5 + 4 + 1},
        {"raster gDepth", raster.gDepth, 25 + 9 + 5 + 4 + 15},
        {"raster gDepth with raytracing", rasterRt.gDepth, 26 + 9 + 5 + 4 + 15},
        {"raster gFilteredIndirectLight", raster.gFilteredIndirectLight, 25 + 9 + 5 + 4 + 21},
        {"raster texture", raster.texture, 25 + 9 + 5 + 4 + 22},
        {"framebuffer gBackgroundDepth", framebuffer.gBackgroundDepth, 2},
        {"texture array", textures.gTextures, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.index, row.expected) << row.name;
    }
    for (const DescriptorSetBuilder* set : std::initializer_list<const DescriptorSetBuilder*>{
             &process, &world, &testZ, &raster, &rasterRt, &framebuffer, &textures}) {
        expectRunningIndices(*set);
    }
    // Binding numbers are the shader's: the process set runs 1 to 21.
    for (uint32_t i = 0; i < process.ranges().size(); ++i) {
        EXPECT_EQ(process.ranges()[i].binding, i + 1);
    }
    EXPECT_EQ(raster.ranges().size(), 66u);
    EXPECT_EQ(rasterRt.ranges().size(), 67u);
    EXPECT_EQ(raster.ranges().back().binding, 67u);
    // A texture array holds 8192 at most and allocates its capacity.
    EXPECT_TRUE(textures.setDesc().lastRangeIsBoundless);
    EXPECT_EQ(textures.setDesc().boundlessRangeSize, 100u);
    EXPECT_EQ(textures.ranges()[0].count, 8192u);
    EXPECT_EQ(TextureArrayDescriptorSet::grownCapacity(100), 151u);
}

TEST(DescriptorSets, SparseBindingsAndCountsGiveIndicesApartFromBindings) {
    DescriptorSetBuilder builder;
    builder.begin();
    EXPECT_TRUE(builder.isOpen());
    EXPECT_EQ(builder.addTexture(10, 4), 0u);
    EXPECT_EQ(builder.addConstantBuffer(3), 4u);
    EXPECT_EQ(builder.addReadWriteTexture(7, 2), 5u);
    EXPECT_EQ(builder.addImmutableSampler(0, nullptr), 7u);
    builder.end();
    EXPECT_EQ(builder.descriptorCount(), 8u);
    EXPECT_EQ(builder.get(), nullptr);
    // begin drops what was declared.
    builder.begin();
    EXPECT_EQ(builder.addStructuredBuffer(1), 0u);
    builder.end();
    EXPECT_EQ(builder.ranges().size(), 1u);
}

TEST_F(VulkanDeviceTest, RendererSetsAndPassLayoutsAreCreatedOnTheDevice) {
    std::vector<std::unique_ptr<rhi::RenderSampler>> owned;
    std::array<const rhi::RenderSampler*, 20> samplers{};
    for (size_t i = 0; i < samplers.size(); ++i) {
        owned.push_back(device->createSampler({}));
        ASSERT_NE(owned.back(), nullptr);
        samplers[i] = owned.back().get();
    }
    RasterGlobalDescriptorSet raster(device.get(), samplers, false);
    TextureArrayDescriptorSet textures(device.get(), 100);
    FramebufferDescriptorSet framebuffer(device.get());
    RSPProcessDescriptorSet process(device.get());
    RSPModifyDescriptorSet modify(device.get());
    ASSERT_NE(raster.get(), nullptr);
    ASSERT_NE(textures.get(), nullptr);
    ASSERT_NE(framebuffer.get(), nullptr);
    ASSERT_NE(process.get(), nullptr);
    ASSERT_NE(modify.get(), nullptr);
    EXPECT_EQ(textures.get()->descriptorCount(), 100u);
    // Writing the last texture of the allocated capacity.
    rhi::RenderTextureDesc desc;
    desc.width = 4;
    desc.height = 4;
    desc.format = rhi::RenderFormat::R8G8B8A8_UNORM;
    auto texture = device->createTexture(desc);
    ASSERT_NE(texture, nullptr);
    textures.get()->setTexture(99, texture.get(), rhi::RenderTextureLayout::SHADER_READ);
    auto constants = device->createBuffer({256, rhi::RenderHeapType::UPLOAD, rhi::RenderBufferFlag::CONSTANT});
    ASSERT_NE(constants, nullptr);
    framebuffer.setBuffer(framebuffer.FbParams, constants.get());

    for (PassPipelineLayout layout :
         {PassPipelineLayout::VertexModify, PassPipelineLayout::VertexProcess, PassPipelineLayout::SmoothNormals,
          PassPipelineLayout::World, PassPipelineLayout::VertexDepthTest, PassPipelineLayout::Raster}) {
        const PassPipelineLayoutDescription description = describePassPipelineLayout(layout, samplers, false);
        EXPECT_NE(device->createPipelineLayout(description.desc()), nullptr) << static_cast<int>(layout);
    }
}
