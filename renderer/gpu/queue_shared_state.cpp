#include "renderer/gpu/queue_shared_state.h"

namespace Kiln {

void wakeWaiters(std::mutex& mutex, std::condition_variable& condition) {
    { std::lock_guard lock(mutex); }
    condition.notify_all();
}

void QueueSharedState::setUserConfig(const UserConfiguration& config, bool reset) {
    std::lock_guard lock(configurationMutex);
    userConfig = config;
    configurationChanged = true;
    recreateTargets = reset;
    configurationApplied = false;
}

void QueueSharedState::setEmulatorConfig(const EmulatorConfiguration& config) {
    std::lock_guard lock(configurationMutex);
    emulatorConfig = config;
}

void QueueSharedState::setEnhancementConfig(const EnhancementConfiguration& config) {
    std::lock_guard lock(configurationMutex);
    enhancementConfig = config;
}

}  // namespace Kiln
