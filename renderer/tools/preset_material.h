// A material preset: overrides of a draw call's material attributes, and the
// light preset whose lights are added with the tints and scale below.
#pragma once

#include <string>

#include "renderer/tools/material_attributes.h"
#include "renderer/tools/preset_base.h"

namespace Kiln {

class PresetMaterial : public PresetBase {
public:
    // False, with everything but `enabled` unchanged, when the object has no
    // "description".
    bool read(const nlohmann::json& value) override;
    bool write(nlohmann::json& value) const override;

    MaterialAttributes attributes;  // JSON key "description"
    std::string lightPresetName;
    float lightPrimColorTint = 0.0f;
    float lightPrimAlphaAttenuation = 0.0f;
    float lightEnvColorTint = 0.0f;
    float lightEnvAlphaAttenuation = 0.0f;
    float lightScale = 1.0f;
    bool interpolationEnabled = true;
};

}  // namespace Kiln
