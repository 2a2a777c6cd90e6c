#include "renderer/tools/preset_scene.h"

#include "renderer/tools/preset_json.h"

namespace Kiln {

using namespace presetJson;

namespace {
constexpr std::array<float, 3> kBlack = {0.0f, 0.0f, 0.0f};
}

bool PresetScene::read(const json& value) {
    if (!PresetBase::read(value)) return false;
    estimateAmbientLight = readBool(value, "estimateAmbientLight", true);
    ambientLightIntensity = readFloat(value, "ambientLightIntensity", 0.03f);
    ambientBaseColor = readFloats(value, "ambientBaseColor", kBlack);
    ambientNoGIColor = readFloats(value, "ambientNoGIColor", kBlack);
    eyeLightDiffuseColor = readFloats(value, "eyeLightDiffuseColor", kBlack);
    eyeLightSpecularColor = readFloats(value, "eyeLightSpecularColor", kBlack);
    giDiffuseStrength = readFloat(value, "giDiffuseStrength", 0.0f);
    giBackgroundStrength = readFloat(value, "giBackgroundStrength", 0.0f);
    tonemapExposure = readFloat(value, "tonemapExposure", 0.0f);
    tonemapWhite = readFloat(value, "tonemapWhite", 0.0f);
    tonemapBlack = readFloat(value, "tonemapBlack", 0.0f);
    minLuminance = readFloat(value, "minLuminance", 0.0f);
    luminanceRange = readFloat(value, "luminanceRange", 0.0f);
    lumaUpdateTime = readFloat(value, "lumaUpdateTime", 0.0f);
    return true;
}

bool PresetScene::write(json& value) const {
    PresetBase::write(value);
    value["estimateAmbientLight"] = estimateAmbientLight;
    value["ambientLightIntensity"] = ambientLightIntensity;
    value["ambientBaseColor"] = floatsToJson(ambientBaseColor);
    value["ambientNoGIColor"] = floatsToJson(ambientNoGIColor);
    value["eyeLightDiffuseColor"] = floatsToJson(eyeLightDiffuseColor);
    value["eyeLightSpecularColor"] = floatsToJson(eyeLightSpecularColor);
    value["giDiffuseStrength"] = giDiffuseStrength;
    value["giBackgroundStrength"] = giBackgroundStrength;
    value["tonemapExposure"] = tonemapExposure;
    value["tonemapWhite"] = tonemapWhite;
    value["tonemapBlack"] = tonemapBlack;
    value["minLuminance"] = minLuminance;
    value["luminanceRange"] = luminanceRange;
    value["lumaUpdateTime"] = lumaUpdateTime;
    return true;
}

}  // namespace Kiln
