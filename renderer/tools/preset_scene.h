// A scene preset: the lighting and tone-mapping parameters of a frame. Every
// workload and every framebuffer draw carries one with the constructor's
// values; an empty JSON object reads as a disabled scene with zero
// tone-mapping values instead.
#pragma once

#include <array>

#include "renderer/tools/preset_base.h"

namespace Kiln {

class PresetScene : public PresetBase {
public:
    PresetScene() { enabled = true; }
    bool read(const nlohmann::json& value) override;
    bool write(nlohmann::json& value) const override;

    bool estimateAmbientLight = true;
    float ambientLightIntensity = 0.03f;
    std::array<float, 3> ambientBaseColor = {0.03f, 0.03f, 0.03f};
    std::array<float, 3> ambientNoGIColor = {0.03f, 0.03f, 0.03f};
    std::array<float, 3> eyeLightDiffuseColor = {0.008f, 0.008f, 0.008f};
    std::array<float, 3> eyeLightSpecularColor = {0.004f, 0.004f, 0.004f};
    float giDiffuseStrength = 1.5f;
    float giBackgroundStrength = 0.5f;
    float tonemapExposure = 0.35f;
    float tonemapWhite = 1.05f;
    float tonemapBlack = 0.0f;
    float minLuminance = 0.3f;
    float luminanceRange = 0.0f;
    float lumaUpdateTime = 1.1f;
};

}  // namespace Kiln
