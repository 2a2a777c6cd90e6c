#include "renderer/tools/material_attributes.h"

#include "renderer/tools/preset_json.h"

namespace Kiln {

using namespace presetJson;

MaterialAttributes MaterialAttributes::fromJson(const json& value) {
    MaterialAttributes a;
    a.rspLightDiffuseMix = readFloat(value, "rspLightDiffuseMix", 0.0f);
    a.ignoreNormalFactor = readFloat(value, "ignoreNormalFactor", 0.0f);
    a.uvDetailScale = readFloat(value, "uvDetailScale", 0.0f);
    a.reflectionFactor = readFloat(value, "reflectionFactor", 0.0f);
    a.reflectionFresnelFactor = readFloat(value, "reflectionFresnelFactor", 0.0f);
    a.roughnessFactor = readFloat(value, "roughnessFactor", 0.0f);
    a.refractionFactor = readFloat(value, "refractionFactor", 0.0f);
    a.shadowCatcherFactor = readFloat(value, "shadowCatcherFactor", 0.0f);
    a.specularColor = readFloats(value, "specularColor", std::array<float, 3>{1.0f, 1.0f, 1.0f});
    a.specularExponent = readFloat(value, "specularExponent", 1.0f);
    a.solidAlphaMultiplier = readFloat(value, "solidAlphaMultiplier", 1.0f);
    a.shadowAlphaMultiplier = readFloat(value, "shadowAlphaMultiplier", 1.0f);
    a.depthOrderBias = readFloat(value, "depthOrderBias", 0.0f);
    a.depthDecalBias = readFloat(value, "depthDecalBias", 0.0f);
    a.shadowRayBias = readFloat(value, "shadowRayBias", 0.0f);
    a.selfLight = readFloats(value, "selfLight", std::array<float, 3>{});
    a.lightGroupMaskBits = readU32(value, "lightGroupMaskBits", 0);
    a.diffuseColorMix = readFloats(value, "diffuseColorMix", std::array<float, 4>{});
    a.enabledAttributes = readU32(value, "enabledAttributes", 0);
    return a;
}

json MaterialAttributes::toJson() const {
    json out = json::object();
    out["rspLightDiffuseMix"] = rspLightDiffuseMix;
    out["ignoreNormalFactor"] = ignoreNormalFactor;
    out["uvDetailScale"] = uvDetailScale;
    out["reflectionFactor"] = reflectionFactor;
    out["reflectionFresnelFactor"] = reflectionFresnelFactor;
    out["roughnessFactor"] = roughnessFactor;
    out["refractionFactor"] = refractionFactor;
    out["shadowCatcherFactor"] = shadowCatcherFactor;
    out["specularColor"] = floatsToJson(specularColor);
    out["specularExponent"] = specularExponent;
    out["solidAlphaMultiplier"] = solidAlphaMultiplier;
    out["shadowAlphaMultiplier"] = shadowAlphaMultiplier;
    out["depthOrderBias"] = depthOrderBias;
    out["depthDecalBias"] = depthDecalBias;
    out["shadowRayBias"] = shadowRayBias;
    out["selfLight"] = floatsToJson(selfLight);
    out["lightGroupMaskBits"] = lightGroupMaskBits;
    out["diffuseColorMix"] = floatsToJson(diffuseColorMix);
    out["enabledAttributes"] = enabledAttributes;
    return out;
}

}  // namespace Kiln
