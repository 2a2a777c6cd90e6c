// Owns the render targets and finds them by key; new targets take the
// manager's multisampling description and colour-format choice. A target
// owned elsewhere can stand in for a key through the override map.
//
// The workload thread sets an override for the frame it draws into an
// interpolation target while the present thread looks up the framebuffer's
// own target: the maps are guarded by `mapMutex`, which every operation here
// takes and which a reader walking `targetMap` takes too.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "renderer/gpu/render_target.h"
#include "renderer/rhi/render_types.h"

namespace Kiln {

class RenderTargetManager {
public:
    // The override for the key unless ignoreOverride is set, else the owned
    // target, created without textures when missing.
    RenderTarget* get(const RenderTargetKey& key, bool ignoreOverride = false);
    void setOverride(const RenderTargetKey& key, RenderTarget* target);
    void removeOverride(const RenderTargetKey& key);
    // Releases every owned target; overrides belong to their owners.
    void destroyAll();
    void setMultisampling(const rhi::RenderMultisampling& description) { multisampling = description; }
    void setUsesHDR(bool value) { usesHDR = value; }

    // Keyed by the XXH3-64 of the key's 16 bytes; guarded by mapMutex.
    mutable std::mutex mapMutex;
    std::unordered_map<uint64_t, std::unique_ptr<RenderTarget>> targetMap;
    std::unordered_map<uint64_t, RenderTarget*> overrideMap;
    rhi::RenderMultisampling multisampling;
    bool usesHDR = false;
};

}  // namespace Kiln
