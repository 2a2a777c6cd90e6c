#include "renderer/tools/draw_call_library.h"

#include "core/events/fatal_event.h"

namespace Kiln {

DrawCallKey DrawCallKey::fromDrawCall(const DrawCall&, const std::vector<DrawCallTile>&, const TextureCache*) {
    qv::not_built("Kiln::DrawCallKey::fromDrawCall");
}

void DrawCallLibrary::findMatches(const DrawCallKey&, std::vector<uint32_t>& matches, const TextureCache*) const {
    matches.clear();
    if (!drawCallPresets.empty()) qv::not_built("Kiln::DrawCallLibrary::findMatches");
}

void DrawCallLibrary::appendEnabledLights(std::vector<FrameLight>& lights) const {
    for (const LightPreset& preset : lightPresets) {
        for (const PresetLight& light : preset.lights) {
            if (light.enabled) lights.push_back(light.light);
        }
    }
}

}  // namespace Kiln
