// The block of draw-call material attributes a material preset can override,
// laid out like a draw call's material values (27 four-byte words). Bit n of
// `enabledAttributes` makes the State copy the field of bit n into a matched
// draw call.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>

namespace Kiln {

struct DrawMaterial;

struct MaterialAttributes {
    enum Bit : uint32_t {
        IgnoreNormalFactor = 0,
        UVDetailScale = 1,
        ReflectionFactor = 2,
        ReflectionFresnelFactor = 3,
        RoughnessFactor = 4,
        RefractionFactor = 5,
        ShadowCatcherFactor = 6,
        SpecularColor = 7,
        SpecularExponent = 8,
        SolidAlphaMultiplier = 9,
        ShadowAlphaMultiplier = 10,
        DepthOrderBias = 11,
        // Bit 12 selects no field.
        ShadowRayBias = 13,
        SelfLight = 14,
        LightGroupMaskBits = 15,
        DiffuseColorMix = 16,
        RSPLightDiffuseMix = 17,
        DepthDecalBias = 18,
    };

    float rspLightDiffuseMix = 0.0f;
    uint32_t unstored = 0;  // presets neither read nor write it
    float ignoreNormalFactor = 0.0f;
    float uvDetailScale = 0.0f;
    float reflectionFactor = 0.0f;
    float reflectionFresnelFactor = 0.0f;
    float roughnessFactor = 0.0f;
    float refractionFactor = 0.0f;
    float shadowCatcherFactor = 0.0f;
    std::array<float, 3> specularColor = {};
    float specularExponent = 0.0f;
    float solidAlphaMultiplier = 0.0f;
    float shadowAlphaMultiplier = 0.0f;
    float depthOrderBias = 0.0f;
    float depthDecalBias = 0.0f;
    float shadowRayBias = 0.0f;
    std::array<float, 3> selfLight = {};
    uint32_t lightGroupMaskBits = 0;
    std::array<float, 4> diffuseColorMix = {};
    uint32_t enabledAttributes = 0;

    // A fresh block from a JSON object: absent keys take their defaults.
    static MaterialAttributes fromJson(const nlohmann::json& value);
    // A new object with the nineteen keys.
    nlohmann::json toJson() const;
    // Copies every field whose bit is set in `enabledAttributes` into a draw's
    // material values (same layout) and adds those bits to the values' own
    // mask, their last word; the other values stay.
    void applyEnabled(DrawMaterial& material) const;
};
static_assert(sizeof(MaterialAttributes) == 108);

}  // namespace Kiln
