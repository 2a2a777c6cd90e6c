// The draw-call library: which material presets apply to a draw call. The
// State builds each draw's key at the frame's end and asks for its matches;
// every enabled draw-call preset (in name order) whose filter passes names a
// material preset, of which the library keeps a private copy the first time
// it is used. The answer for a key is computed once and then remembered,
// even when presets change afterwards, until the preset editor forgets the
// answers after a change of its own. The library also holds the light
// presets whose enabled lights every frame receives.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "renderer/gpu/workload.h"
#include "renderer/tools/draw_call_key.h"
#include "renderer/tools/preset_draw_call.h"
#include "renderer/tools/preset_material.h"

namespace Kiln {

// The material presets by name.
using MaterialPresetLibrary = std::map<std::string, PresetMaterial>;

struct PresetLight {
    FrameLight light;
    bool enabled = true;
};

struct LightPreset {
    std::string name;
    std::vector<PresetLight> lights;
};

class DrawCallLibrary {
public:
    // Entries in insertion order within one hash.
    using MatchMap = std::multimap<uint64_t, uint32_t>;
    using MatchRange = std::pair<MatchMap::const_iterator, MatchMap::const_iterator>;

    // The entries for the key's hash: each names the `materials` copy to
    // apply, a later one overriding what an earlier one set.
    MatchRange findMatches(const DrawCallKey& key, const MaterialPresetLibrary& materialPresets);
    // XXH3-64 of the key's 84 bytes of fields in order, little-endian (the
    // padding of the record is not part of it).
    static uint64_t keyHash(const DrawCallKey& key);
    // Appends every enabled light of the light presets.
    void appendEnabledLights(std::vector<FrameLight>& lights) const;
    // Forgets every key's answer (not the material copies): the next search
    // of each key sees the presets as they are now. The preset editor calls
    // it after every change.
    void forgetSearches();
    // The light preset of that name, or none.
    const LightPreset* findLightPreset(const std::string& name) const;

    std::map<std::string, PresetDrawCall> presets;
    std::vector<PresetMaterial> materials;
    std::unordered_map<std::string, uint32_t> materialIndices;
    MatchMap matchesByKey;
    std::unordered_map<uint64_t, bool> searchedKeys;
    std::vector<LightPreset> lightPresets;
};

}  // namespace Kiln
