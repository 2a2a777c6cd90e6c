#include "renderer/debugger/draw_call_library.h"

#include <xxhash.h>

#include <array>

namespace Kiln {

namespace {

constexpr size_t kKeyHashBytes = 8 * 8 + 5 * 4;

uint8_t* putLittleEndian(uint8_t* at, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) *at++ = static_cast<uint8_t>(value >> (8 * i));
    return at;
}

}  // namespace

uint64_t DrawCallLibrary::keyHash(const DrawCallKey& key) {
    std::array<uint8_t, kKeyHashBytes> bytes{};
    uint8_t* at = bytes.data();
    for (uint64_t hash : key.tmemHashes) at = putLittleEndian(at, hash, 8);
    for (uint32_t word : {key.combineL, key.combineH, key.otherModeL, key.otherModeH, key.geometryMode}) {
        at = putLittleEndian(at, word, 4);
    }
    return XXH3_64bits(bytes.data(), bytes.size());
}

DrawCallLibrary::MatchRange DrawCallLibrary::findMatches(const DrawCallKey& key,
                                                         const MaterialPresetLibrary& materialPresets) {
    const uint64_t hash = keyHash(key);
    bool& searched = searchedKeys[hash];
    if (!searched) {
        searched = true;
        for (const auto& [name, preset] : presets) {
            if (!preset.enabled || !preset.matches(key)) continue;
            const auto material = materialPresets.find(preset.materialPresetName);
            if (material == materialPresets.end()) continue;
            auto [index, added] = materialIndices.try_emplace(preset.materialPresetName,
                                                              static_cast<uint32_t>(materials.size()));
            if (added) materials.push_back(material->second);
            // A multimap inserts at the end of the hash's equal range.
            matchesByKey.emplace(hash, index->second);
        }
    }
    return matchesByKey.equal_range(hash);
}

void DrawCallLibrary::appendEnabledLights(std::vector<FrameLight>& lights) const {
    for (const LightPreset& preset : lightPresets) {
        for (const PresetLight& light : preset.lights) {
            if (light.enabled) lights.push_back(light.light);
        }
    }
}

void DrawCallLibrary::forgetSearches() {
    searchedKeys.clear();
    matchesByKey.clear();
}

const LightPreset* DrawCallLibrary::findLightPreset(const std::string& name) const {
    for (const LightPreset& preset : lightPresets) {
        if (preset.name == name) return &preset;
    }
    return nullptr;
}

}  // namespace Kiln
