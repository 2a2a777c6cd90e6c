#include "renderer/tools/material_attributes.h"

#include <cstddef>
#include <cstring>

#include "renderer/frame/draw_call.h"
#include "renderer/tools/preset_json.h"

namespace Kiln {

using namespace presetJson;

namespace {

// Where the field of each attribute bit lies, in four-byte words.
struct AttributeField {
    uint32_t bit;
    size_t offset;
    size_t words;
};

using A = MaterialAttributes;
constexpr size_t kWord = sizeof(uint32_t);
constexpr AttributeField kAttributeFields[] = {
    {A::RSPLightDiffuseMix, offsetof(A, rspLightDiffuseMix), 1},
    {A::IgnoreNormalFactor, offsetof(A, ignoreNormalFactor), 1},
    {A::UVDetailScale, offsetof(A, uvDetailScale), 1},
    {A::ReflectionFactor, offsetof(A, reflectionFactor), 1},
    {A::ReflectionFresnelFactor, offsetof(A, reflectionFresnelFactor), 1},
    {A::RoughnessFactor, offsetof(A, roughnessFactor), 1},
    {A::RefractionFactor, offsetof(A, refractionFactor), 1},
    {A::ShadowCatcherFactor, offsetof(A, shadowCatcherFactor), 1},
    {A::SpecularColor, offsetof(A, specularColor), 3},
    {A::SpecularExponent, offsetof(A, specularExponent), 1},
    {A::SolidAlphaMultiplier, offsetof(A, solidAlphaMultiplier), 1},
    {A::ShadowAlphaMultiplier, offsetof(A, shadowAlphaMultiplier), 1},
    {A::DepthOrderBias, offsetof(A, depthOrderBias), 1},
    {A::DepthDecalBias, offsetof(A, depthDecalBias), 1},
    {A::ShadowRayBias, offsetof(A, shadowRayBias), 1},
    {A::SelfLight, offsetof(A, selfLight), 3},
    {A::LightGroupMaskBits, offsetof(A, lightGroupMaskBits), 1},
    {A::DiffuseColorMix, offsetof(A, diffuseColorMix), 4},
};
constexpr size_t kEnabledWord = offsetof(A, enabledAttributes) / kWord;

}  // namespace

void MaterialAttributes::applyEnabled(DrawMaterial& material) const {
    static_assert(sizeof(MaterialAttributes) == sizeof(DrawMaterial));
    const auto* bytes = reinterpret_cast<const unsigned char*>(this);
    for (const AttributeField& field : kAttributeFields) {
        if ((enabledAttributes & (1u << field.bit)) == 0) continue;
        std::memcpy(&material.values[field.offset / kWord], bytes + field.offset, field.words * kWord);
    }
    material.values[kEnabledWord] |= enabledAttributes;
}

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
