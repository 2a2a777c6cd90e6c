#include "renderer/pipelines/shader_library.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "renderer/pipelines/descriptor_sets.h"
#include "renderer/pipelines/pipeline_layout_builder.h"
#include "renderer/pipelines/raster_shader_uber.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

using Kiln::makeMultisampling;
using Mode = rhi::RenderTextureAddressMode;

namespace {

struct MultisamplingCase {
    uint32_t count;
    bool locationsSupported;
    uint32_t expectedCount;
    bool expectedEnabled;
    std::vector<std::pair<int8_t, int8_t>> positions;  // the rest are zero
};

}  // namespace

TEST(ShaderLibraryTest, MultisamplingDescriptionsByCount) {
    const MultisamplingCase cases[] = {
        {1, true, 1, false, {}},
        {2, true, 2, true, {{2, 2}, {6, 6}}},
        {4, true, 4, true, {{3, 1}, {7, 3}, {1, 5}, {5, 7}}},
        {8, true, 8, true, {{4, 2}, {3, 5}, {6, 4}, {2, 1}, {1, 6}, {0, 3}, {5, 7}, {7, 0}}},
        {16, true, 16, true, {}},
        {4, false, 1, false, {}},
        {8, false, 1, false, {}},
    };
    for (const MultisamplingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " samples, locations " << c.locationsSupported);
        const rhi::RenderMultisampling result = makeMultisampling(c.count, c.locationsSupported);
        EXPECT_EQ(result.sampleCount, c.expectedCount);
        EXPECT_EQ(result.sampleLocationsEnabled, c.expectedEnabled);
        for (size_t i = 0; i < 16; ++i) {
            const auto expected = i < c.positions.size() ? c.positions[i] : std::pair<int8_t, int8_t>{0, 0};
            EXPECT_EQ(result.sampleLocations[i].x, expected.first) << "position " << i;
            EXPECT_EQ(result.sampleLocations[i].y, expected.second) << "position " << i;
        }
    }
}

TEST(ShaderLibraryTest, MultisampleShaderBuildsExistFor248Only) {
    const std::pair<uint32_t, std::optional<uint32_t>> cases[] = {
        {0, std::nullopt}, {1, std::nullopt}, {2, 0u}, {3, std::nullopt}, {4, 1u}, {8, 2u}, {16, std::nullopt},
    };
    for (const auto& [count, index] : cases) {
        EXPECT_EQ(Kiln::multisampleBlobIndex(count), index) << count << " samples";
    }
}

TEST(ShaderLibraryTest, SamplerFamiliesCoverTheAddressPairsInOrder) {
    const Mode expected[10][2] = {
        {Mode::WRAP, Mode::WRAP},     {Mode::WRAP, Mode::MIRROR},   {Mode::WRAP, Mode::CLAMP},
        {Mode::MIRROR, Mode::WRAP},   {Mode::MIRROR, Mode::MIRROR}, {Mode::MIRROR, Mode::CLAMP},
        {Mode::CLAMP, Mode::WRAP},    {Mode::CLAMP, Mode::MIRROR},  {Mode::CLAMP, Mode::CLAMP},
        {Mode::BORDER, Mode::BORDER},
    };
    for (const auto& [filter, anisotropy] :
         {std::pair{rhi::RenderFilter::LINEAR, true}, std::pair{rhi::RenderFilter::NEAREST, false}}) {
        const Kiln::SamplerFamilyDescription family = Kiln::samplerFamilyDescription(filter, anisotropy);
        for (size_t i = 0; i < family.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "filter " << int(filter) << " sampler " << i);
            const rhi::RenderSamplerDesc& desc = family[i];
            EXPECT_EQ(desc.addressU, expected[i][0]);
            EXPECT_EQ(desc.addressV, expected[i][1]);
            EXPECT_EQ(desc.addressW, Mode::CLAMP);
            EXPECT_EQ(desc.minFilter, filter);
            EXPECT_EQ(desc.magFilter, filter);
            EXPECT_EQ(desc.mipmapMode, rhi::RenderMipmapMode::LINEAR);
            EXPECT_EQ(desc.anisotropyEnabled, anisotropy);
            EXPECT_EQ(desc.maxAnisotropy, 16u);
            EXPECT_FLOAT_EQ(desc.mipLODBias, -0.25f);
            EXPECT_EQ(desc.minLOD, 0.0f);
            EXPECT_EQ(desc.maxLOD, std::numeric_limits<float>::max());
            EXPECT_EQ(desc.borderColor, rhi::RenderBorderColor::OPAQUE_BLACK);
        }
    }
}

namespace {

using Members = std::vector<std::pair<const char*, const Kiln::LibraryPipeline*>>;

Members commonPipelines(const Kiln::ShaderLibrary& l) {
    return {{"bicubicScaling", &l.bicubicScaling},
            {"boxFilter", &l.boxFilter},
            {"raytracingCompose", &l.raytracingCompose},
            {"emptyCompute", &l.emptyCompute},
            {"fbChangesReset", &l.fbChangesReset},
            {"fbReadChanges", &l.fbReadChanges},
            {"fbReadFull", &l.fbReadFull},
            {"fbReinterpret", &l.fbReinterpret},
            {"fbWriteColor", &l.fbWriteColor},
            {"fbWriteDepth", &l.fbWriteDepth},
            {"fbWriteDepthMS", &l.fbWriteDepthMS},
            {"textureMipmap", &l.textureMipmap},
            {"histogramAverage", &l.histogramAverage},
            {"histogramClear", &l.histogramClear},
            {"histogramSet", &l.histogramSet},
            {"luminanceHistogram", &l.luminanceHistogram},
            {"rspModify", &l.rspModify},
            {"rspProcess", &l.rspProcess},
            {"rspSmoothNormal", &l.rspSmoothNormal},
            {"rspWorld", &l.rspWorld},
            {"textureCopy", &l.textureCopy},
            {"textureDecode", &l.textureDecode},
            {"videoInterfaceNearest", &l.videoInterfaceNearest},
            {"videoInterfaceLinear", &l.videoInterfaceLinear},
            {"videoInterfacePixelScaling", &l.videoInterfacePixelScaling}};
}

Members anyCountPipelines(const Kiln::ShaderLibrary& l) {
    return {{"fbChangesDrawColor", &l.fbChangesDrawColor},
            {"fbChangesDrawDepth", &l.fbChangesDrawDepth},
            {"renderTargetCopyDepthToColor", &l.renderTargetCopyDepthToColor},
            {"renderTargetCopyColorToDepth", &l.renderTargetCopyColorToDepth},
            {"raytracingPostProcess", &l.raytracingPostProcess},
            {"raytracingVisualization", &l.raytracingVisualization},
            {"rspVertexTestZ", &l.rspVertexTestZ},
            {"rspVertexTestZMS", &l.rspVertexTestZMS}};
}

Members sampleCountPipelines(const Kiln::ShaderLibrary& l) {
    return {{"renderTargetCopyDepthToColorMS", &l.renderTargetCopyDepthToColorMS},
            {"renderTargetCopyColorToDepthMS", &l.renderTargetCopyColorToDepthMS},
            {"textureResolve", &l.textureResolve}};
}

void expectCreated(const Members& members, bool created) {
    for (const auto& [name, member] : members) {
        EXPECT_EQ(member->pipeline != nullptr, created) << name;
        EXPECT_EQ(member->layout != nullptr, created) << name;
        if (created && member->pipeline != nullptr) {
            EXPECT_TRUE(member->pipeline->valid()) << name;
        }
    }
}

}  // namespace

TEST(ShaderLibraryTest, OnlySpirvInterfacesGetCode) {
    const Kiln::EmbeddedShader& shader = Kiln::EmbeddedShaders::empty_compute_comp;
    const Kiln::ShaderCode spirv = Kiln::shaderCode(shader, rhi::RenderShaderFormat::SPIRV);
    EXPECT_EQ(spirv.data, shader.words);
    EXPECT_EQ(spirv.size, shader.size);
    for (rhi::RenderShaderFormat format :
         {rhi::RenderShaderFormat::DXIL, rhi::RenderShaderFormat::UNKNOWN, static_cast<rhi::RenderShaderFormat>(7)}) {
        const Kiln::ShaderCode none = Kiln::shaderCode(shader, format);
        EXPECT_EQ(none.data, nullptr) << int(format);
        EXPECT_EQ(none.size, 0u) << int(format);
    }
}

TEST(ShaderLibraryTest, LayoutBuilderKeepsItsOwnCopyOfEachSet) {
    Kiln::PipelineLayoutBuilder builder;
    const rhi::RenderSampler* fakeSampler = reinterpret_cast<const rhi::RenderSampler*>(uintptr_t{0x1000});
    builder.begin(false, false);
    builder.addPushConstant(0, 0, 0, 36, rhi::RenderShaderStageFlag::COMPUTE);
    {
        Kiln::DescriptorSetBuilder first;
        first.begin();
        first.addTexture(1);
        first.addImmutableSampler(3, fakeSampler);
        first.end();
        builder.addDescriptorSet(first);
        Kiln::DescriptorSetBuilder second;
        second.begin();
        second.addReadWriteStructuredBuffer(0);
        second.end();
        builder.addDescriptorSet(second);
    }
    builder.end();
    const rhi::RenderPipelineLayoutDesc& desc = builder.desc();
    ASSERT_EQ(desc.pushConstantRangesCount, 1u);
    EXPECT_EQ(desc.pushConstantRanges[0].size, 36u);
    EXPECT_EQ(desc.pushConstantRanges[0].stageFlags, rhi::RenderShaderStageFlag::COMPUTE);
    ASSERT_EQ(desc.descriptorSetDescsCount, 2u);
    ASSERT_EQ(desc.descriptorSetDescs[0].descriptorRangesCount, 2u);
    const rhi::RenderDescriptorRange& sampler = desc.descriptorSetDescs[0].descriptorRanges[1];
    EXPECT_EQ(sampler.type, rhi::RenderDescriptorRangeType::SAMPLER);
    EXPECT_EQ(sampler.binding, 3u);
    ASSERT_NE(sampler.immutableSampler, nullptr);
    EXPECT_EQ(sampler.immutableSampler[0], fakeSampler);
    EXPECT_EQ(desc.descriptorSetDescs[0].descriptorRanges[0].immutableSampler, nullptr);
    ASSERT_EQ(desc.descriptorSetDescs[1].descriptorRangesCount, 1u);
    EXPECT_EQ(desc.descriptorSetDescs[1].descriptorRanges[0].type,
              rhi::RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER);
}

// Every pipeline of both tables on the software device, with the validation
// layer watching. The device programs no sample locations, so the
// multisampled set is built from a forced 4-sample description with the
// standard positions (the interface leaves the positions out there).
TEST_F(VulkanDeviceTest, ShaderLibraryCreatesEveryPipelineForOneAndFourSamples) {
    Kiln::ShaderLibrary library(true, false);
    ASSERT_TRUE(library.setupCommonPipelines(renderInterface.get(), device.get()));
    expectCreated(commonPipelines(library), true);

    ASSERT_TRUE(library.setupMultisamplingPipelines(renderInterface.get(), device.get(), makeMultisampling(4, true)));
    expectCreated(anyCountPipelines(library), true);
    expectCreated(sampleCountPipelines(library), true);

    // Back to one sample: the sample-count pipelines are released.
    ASSERT_TRUE(library.setupMultisamplingPipelines(renderInterface.get(), device.get(), makeMultisampling(1, true)));
    expectCreated(anyCountPipelines(library), true);
    expectCreated(sampleCountPipelines(library), false);
}

// The library's pipelines over the raster sets take the texture sets the
// framebuffer renderer makes: with the device's array size (a layout of
// another size does not match them, and the validation layer says so).
TEST_F(VulkanDeviceTest, ShaderLibraryRasterLayoutTakesTheDevicesTextureSets) {
    Kiln::ShaderLibrary library(false, false);
    ASSERT_TRUE(library.setupCommonPipelines(renderInterface.get(), device.get()));
    ASSERT_TRUE(library.setupMultisamplingPipelines(renderInterface.get(), device.get(), makeMultisampling(1, false)));
    ASSERT_TRUE(library.raytracingVisualization);
    const uint32_t arraySize = Kiln::rasterTextureArraySize(device.get());
    ASSERT_GT(arraySize, 1u);
    Kiln::TextureArrayDescriptorSet textures(device.get(), arraySize, arraySize);
    ASSERT_NE(textures.get(), nullptr);
    runOnce(graphicsQueue.get(), [&](rhi::RenderCommandList* list) {
        list->setGraphicsPipelineLayout(library.raytracingVisualization.layout.get());
        list->setGraphicsDescriptorSet(textures.get(), 1);
    });
}

TEST_F(VulkanDeviceTest, ShaderLibraryWithoutSpirvNamesTheFailure) {
    for (rhi::RenderShaderFormat format : {rhi::RenderShaderFormat::DXIL, rhi::RenderShaderFormat::UNKNOWN}) {
        Kiln::ShaderLibrary library(false, false);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(library.setupCommonPipelines(format, device.get()));
        EXPECT_FALSE(library.setupMultisamplingPipelines(format, device.get(), makeMultisampling(1, false)));
        const std::string output = testing::internal::GetCapturedStderr();
        EXPECT_NE(output.find("Shader library: failed to create the full-screen vertex shader.\n"), std::string::npos)
            << output;
        expectCreated(commonPipelines(library), false);
        expectCreated(anyCountPipelines(library), false);
    }
}

TEST_F(VulkanDeviceTest, ShaderLibrarySetupCreatesBothSamplerFamilies) {
    Kiln::ShaderLibrary library(false, false);
    ASSERT_TRUE(library.setupCommonPipelines(renderInterface.get(), device.get()));
    ASSERT_TRUE(library.setupMultisamplingPipelines(renderInterface.get(), device.get(), makeMultisampling(4, false)));
    for (size_t i = 0; i < Kiln::kSamplerFamilySize; ++i) {
        ASSERT_NE(library.linearSamplers[i], nullptr) << i;
        ASSERT_NE(library.nearestSamplers[i], nullptr) << i;
        EXPECT_TRUE(library.linearSamplers[i]->valid());
        EXPECT_TRUE(library.nearestSamplers[i]->valid());
    }
}
