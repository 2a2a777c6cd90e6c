#include "renderer/tools/preset_scene.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace Kiln {
namespace {

using json = nlohmann::json;

TEST(PresetSceneTest, AnEmptyObjectReadsAsADisabledSceneWithZeroToneMapping) {
    PresetScene scene;
    EXPECT_TRUE(scene.enabled);
    EXPECT_FLOAT_EQ(scene.tonemapExposure, 0.35f);
    ASSERT_TRUE(scene.read(json::object()));
    EXPECT_FALSE(scene.enabled);
    EXPECT_TRUE(scene.estimateAmbientLight);
    EXPECT_FLOAT_EQ(scene.ambientLightIntensity, 0.03f);
    const std::array<float, 3> black = {0, 0, 0};
    EXPECT_EQ(scene.ambientBaseColor, black);
    EXPECT_EQ(scene.ambientNoGIColor, black);
    EXPECT_EQ(scene.eyeLightDiffuseColor, black);
    EXPECT_EQ(scene.eyeLightSpecularColor, black);
    for (float value : {scene.giDiffuseStrength, scene.giBackgroundStrength, scene.tonemapExposure, scene.tonemapWhite,
                        scene.tonemapBlack, scene.minLuminance, scene.luminanceRange, scene.lumaUpdateTime}) {
        EXPECT_EQ(value, 0.0f);
    }
}

TEST(PresetSceneTest, ColourArraysAndNumberForms) {
    PresetScene scene;
    scene.read(json::parse(R"({"ambientBaseColor": [0.5, 1, true, 9, 9], "tonemapWhite": 2, "minLuminance": true,
                               "giDiffuseStrength": 18446744073709551615})"));
    EXPECT_EQ(scene.ambientBaseColor, (std::array<float, 3>{0.5f, 1.0f, 1.0f}));
    EXPECT_EQ(scene.tonemapWhite, 2.0f);
    EXPECT_EQ(scene.minLuminance, 1.0f);
    EXPECT_EQ(scene.giDiffuseStrength, 18446744073709551615.0f);
}

TEST(PresetSceneTest, WrongTypesRaiseAndLeaveLaterFieldsAlone) {
    struct Case {
        const char* text;
        int id;  // the JSON library's error number
    };
    const Case cases[] = {
        {R"({"ambientBaseColor": [1, 2]})", 401},          // too short
        {R"({"ambientBaseColor": 1})", 302},               // not an array
        {R"({"estimateAmbientLight": 1})", 302},           // bool fields take only booleans
        {R"({"tonemapExposure": "bright"})", 302},
        {R"({"ambientBaseColor": [1, "x", 3]})", 302},
        {R"([1, 2])", 302},                                // not an object
    };
    for (const Case& c : cases) {
        PresetScene scene;
        try {
            scene.read(json::parse(c.text));
            ADD_FAILURE() << c.text;
        } catch (const json::exception& error) {
            EXPECT_EQ(error.id, c.id) << c.text;
        }
        // Fields after the failing key keep their values.
        EXPECT_FLOAT_EQ(scene.lumaUpdateTime, 1.1f) << c.text;
    }
    PresetScene partly;
    EXPECT_THROW(partly.read(json::parse(R"({"enabled": true, "tonemapWhite": [1]})")), json::type_error);
    EXPECT_TRUE(partly.enabled);
    EXPECT_EQ(partly.giDiffuseStrength, 0.0f);  // read before the failing key
    EXPECT_FLOAT_EQ(partly.tonemapBlack, 0.0f);
    EXPECT_FLOAT_EQ(partly.minLuminance, 0.3f);  // after it
}

TEST(PresetSceneTest, WriteReplacesItsKeysAndKeepsForeignOnes) {
    PresetScene scene;
    scene.tonemapExposure = 0.5f;
    json value = {{"note", "kept"}, {"tonemapExposure", "replaced"}};
    EXPECT_TRUE(scene.write(value));
    EXPECT_EQ(value["note"], "kept");
    EXPECT_EQ(value["tonemapExposure"].get<double>(), 0.5);
    EXPECT_EQ(value["enabled"], true);
    EXPECT_EQ(value["ambientBaseColor"].size(), 3u);
    EXPECT_EQ(value.size(), 16u);
    PresetScene back;
    back.read(value);
    EXPECT_EQ(back.tonemapExposure, 0.5f);
    EXPECT_EQ(back.eyeLightDiffuseColor, scene.eyeLightDiffuseColor);
    EXPECT_EQ(back.lumaUpdateTime, scene.lumaUpdateTime);
}

}  // namespace
}  // namespace Kiln
