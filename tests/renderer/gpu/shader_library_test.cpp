#include "renderer/gpu/shader_library.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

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
