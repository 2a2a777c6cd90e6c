#include "renderer/gpu/render_target_manager.h"

namespace Kiln {

RenderTarget* RenderTargetManager::get(const RenderTargetKey& key, bool ignoreOverride) {
    const uint64_t hash = key.hash();
    std::lock_guard lock(mapMutex);
    if (!ignoreOverride) {
        auto found = overrideMap.find(hash);
        if (found != overrideMap.end()) return found->second;
    }
    std::unique_ptr<RenderTarget>& owned = targetMap[hash];
    if (owned == nullptr) {
        owned = std::make_unique<RenderTarget>(key.address, key.kind, multisampling, usesHDR);
    }
    return owned.get();
}

void RenderTargetManager::setOverride(const RenderTargetKey& key, RenderTarget* target) {
    std::lock_guard lock(mapMutex);
    overrideMap[key.hash()] = target;
}

void RenderTargetManager::removeOverride(const RenderTargetKey& key) {
    std::lock_guard lock(mapMutex);
    overrideMap.erase(key.hash());
}

void RenderTargetManager::destroyAll() {
    std::lock_guard lock(mapMutex);
    targetMap.clear();
}

}  // namespace Kiln
