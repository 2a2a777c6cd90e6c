// The draw-call and light presets the State matches at the frame's end, and
// the key a draw is matched by.
//
// What is built so far: the preset lists and the frame's enabled lights.
// Keys and matching come with the preset editor; with no draw-call presets
// nothing is matched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "renderer/hle/workload.h"

namespace Kiln {

class TextureCache;

// What a draw is matched by (88 bytes): up to 8 tile texture hashes, the
// combiner, the other mode and the geometry mode.
struct DrawCallKey {
    uint64_t tmemHashes[8] = {};
    uint64_t combine = 0;
    uint64_t otherMode = 0;
    uint32_t geometryMode = 0;
    uint32_t padding = 0;

    static DrawCallKey fromDrawCall(const DrawCall& call, const std::vector<DrawCallTile>& tiles,
                                    const TextureCache* cache);
};
static_assert(sizeof(DrawCallKey) == 88);

struct PresetLight {
    FrameLight light;
    bool enabled = true;
};

struct LightPreset {
    std::string name;
    std::vector<PresetLight> lights;
};

struct DrawCallPreset {
    std::string name;
    DrawMaterial material;
    uint32_t materialEnabledMask = 0;
    bool interpolationEnabled = true;
    std::string lightPresetName;
};

class DrawCallLibrary {
public:
    // The indices of the draw-call presets matching the key.
    void findMatches(const DrawCallKey& key, std::vector<uint32_t>& matches, const TextureCache* cache) const;
    // Appends every enabled light of the light presets.
    void appendEnabledLights(std::vector<FrameLight>& lights) const;

    std::vector<DrawCallPreset> drawCallPresets;
    std::vector<LightPreset> lightPresets;
};

}  // namespace Kiln
