#include "renderer/tools/preset_material.h"

#include "renderer/tools/preset_json.h"

namespace Kiln {

using namespace presetJson;

bool PresetMaterial::read(const json& value) {
    if (!PresetBase::read(value)) return false;
    const json* description = member(value, "description");
    if (description == nullptr) return false;
    attributes = MaterialAttributes::fromJson(*description);
    lightPresetName = readString(value, "lightPresetName", {});
    lightPrimColorTint = readFloat(value, "lightPrimColorTint", 0.0f);
    lightPrimAlphaAttenuation = readFloat(value, "lightPrimAlphaAttenuation", 0.0f);
    lightEnvColorTint = readFloat(value, "lightEnvColorTint", 0.0f);
    lightEnvAlphaAttenuation = readFloat(value, "lightEnvAlphaAttenuation", 0.0f);
    lightScale = readFloat(value, "lightScale", 1.0f);
    interpolationEnabled = readBool(value, "interpolationEnabled", true);
    return true;
}

bool PresetMaterial::write(json& value) const {
    PresetBase::write(value);
    value["description"] = attributes.toJson();
    value["lightPresetName"] = lightPresetName;
    value["lightPrimColorTint"] = lightPrimColorTint;
    value["lightPrimAlphaAttenuation"] = lightPrimAlphaAttenuation;
    value["lightEnvColorTint"] = lightEnvColorTint;
    value["lightEnvAlphaAttenuation"] = lightEnvAlphaAttenuation;
    value["lightScale"] = lightScale;
    value["interpolationEnabled"] = interpolationEnabled;
    return true;
}

}  // namespace Kiln
