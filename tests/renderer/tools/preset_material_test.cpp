#include "renderer/tools/preset_material.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace Kiln {
namespace {

using json = nlohmann::json;

TEST(PresetMaterialTest, WithoutADescriptionOnlyEnabledIsRead) {
    PresetMaterial material;
    material.lightScale = 3.0f;
    material.attributes.roughnessFactor = 0.25f;
    material.lightPresetName = "sun";
    EXPECT_FALSE(material.read(json::parse(R"({"enabled": true, "lightScale": 9})")));
    EXPECT_TRUE(material.enabled);
    EXPECT_EQ(material.lightScale, 3.0f);
    EXPECT_EQ(material.attributes.roughnessFactor, 0.25f);
    EXPECT_EQ(material.lightPresetName, "sun");
}

TEST(PresetMaterialTest, ADescriptionStartsFromItsDefaults) {
    PresetMaterial material;
    material.attributes.roughnessFactor = 0.25f;
    ASSERT_TRUE(material.read(json::parse(R"({"description": {"diffuseColorMix": [1, 2, 3, 4, 5],
                                                                "enabledAttributes": 4294967295,
                                                                "lightGroupMaskBits": -1}})")));
    const MaterialAttributes& a = material.attributes;
    EXPECT_EQ(a.roughnessFactor, 0.0f);
    EXPECT_EQ(a.specularColor, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(a.specularExponent, 1.0f);
    EXPECT_EQ(a.solidAlphaMultiplier, 1.0f);
    EXPECT_EQ(a.shadowAlphaMultiplier, 1.0f);
    EXPECT_EQ(a.diffuseColorMix, (std::array<float, 4>{1, 2, 3, 4}));
    EXPECT_EQ(a.enabledAttributes, 0xFFFFFFFFu);
    EXPECT_EQ(a.lightGroupMaskBits, 0xFFFFFFFFu);
    EXPECT_EQ(material.lightScale, 1.0f);
    EXPECT_TRUE(material.interpolationEnabled);
    EXPECT_EQ(material.lightPresetName, "");
}

TEST(PresetMaterialTest, AFailedDescriptionLeavesTheAttributesWhole) {
    PresetMaterial material;
    material.attributes.roughnessFactor = 0.25f;
    EXPECT_THROW(material.read(json::parse(R"({"description": {"roughnessFactor": 0.5, "selfLight": [1, 2]}})")),
                 json::out_of_range);
    EXPECT_EQ(material.attributes.roughnessFactor, 0.25f);
    EXPECT_THROW(material.read(json::parse(R"({"description": {}, "lightPresetName": 5})")), json::type_error);
    EXPECT_THROW(material.read(json::parse(R"({"description": []})")), json::type_error);
}

TEST(PresetMaterialTest, WriteAndReadBack) {
    PresetMaterial material;
    material.enabled = true;
    material.attributes.selfLight = {0.5f, 0.25f, 1.0f};
    material.attributes.depthDecalBias = 2.0f;
    material.attributes.enabledAttributes = 1u << MaterialAttributes::DepthDecalBias;
    material.attributes.unstored = 77;
    material.lightPresetName = "lamp";
    material.interpolationEnabled = false;
    json value = {{"description", {{"stale", 1}}}, {"other", 2}};
    EXPECT_TRUE(material.write(value));
    EXPECT_EQ(value["other"], 2);
    EXPECT_FALSE(value["description"].contains("stale"));
    EXPECT_EQ(value["description"].size(), 19u);
    EXPECT_TRUE(value["description"]["enabledAttributes"].is_number_unsigned());
    EXPECT_EQ(value["description"]["diffuseColorMix"].size(), 4u);
    PresetMaterial back;
    ASSERT_TRUE(back.read(value));
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.attributes.selfLight, material.attributes.selfLight);
    EXPECT_EQ(back.attributes.depthDecalBias, 2.0f);
    EXPECT_EQ(back.attributes.enabledAttributes, 1u << 18);
    EXPECT_EQ(back.attributes.unstored, 0u);
    EXPECT_EQ(back.lightPresetName, "lamp");
    EXPECT_FALSE(back.interpolationEnabled);
}

}  // namespace
}  // namespace Kiln
