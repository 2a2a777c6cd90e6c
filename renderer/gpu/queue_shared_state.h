// What the State, the workload thread and the present thread share: the
// swap-chain size and display rate, copies of the configurations, the worker
// threads' framebuffer and render-target managers, the interpolation targets
// and the two present batches. Every group is touched only under its own
// mutex, one mutex at a time.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "renderer/base/application_configuration.h"
#include "renderer/base/user_configuration.h"
#include "renderer/gpu/framebuffer_manager.h"
#include "renderer/gpu/render_target.h"
#include "renderer/gpu/render_target_manager.h"
#include "renderer/gpu/workload_queue.h"

namespace Kiln {

// Wakes every thread waiting on the condition. A waiter tests its predicate
// under the mutex, so taking the mutex first makes sure none is between its
// test and its wait when the flag it tests has just changed.
void wakeWaiters(std::mutex& mutex, std::condition_variable& condition);

class QueueSharedState {
public:
    QueueSharedState() = default;
    QueueSharedState(const QueueSharedState&) = delete;
    QueueSharedState& operator=(const QueueSharedState&) = delete;

    // Each takes the configuration mutex. `reset` asks the workload thread to
    // rebuild its targets with the new configuration.
    void setUserConfig(const UserConfiguration& config, bool reset);
    void setEmulatorConfig(const EmulatorConfiguration& config);
    void setEnhancementConfig(const EnhancementConfiguration& config);
    // Wakes the threads waiting for a batch (a queue that stops).
    void wakeBatchWaiters() { wakeWaiters(batchMutex, batchCondition); }

    // Guarded by configurationMutex.
    uint32_t swapChainWidth = 0;
    uint32_t swapChainHeight = 0;
    // Written by setup and the present thread. Atomic as well, because the
    // renderer context reports it after every screen update without the lock.
    std::atomic<uint32_t> displayRefreshRate{0};
    std::array<float, 4> resolutionScale{1.0f, 1.0f, 0.0f, 0.0f};
    uint32_t targetRate = 0;
    UserConfiguration userConfig;
    EnhancementConfiguration enhancementConfig;
    EmulatorConfiguration emulatorConfig;
    bool swapChainChanged = false;
    bool configurationChanged = true;
    bool recreateTargets = true;
    bool configurationApplied = false;
    std::mutex configurationMutex;

    // Guarded by renderTargetListMutex.
    FramebufferManager framebufferManager;
    RenderTargetManager renderTargetManager;
    std::mutex renderTargetListMutex;
    uint32_t gameRate = 0;
    std::vector<uint32_t> modifiedFramebuffers;
    std::unordered_set<uint32_t> modifiedFramebufferSet = std::unordered_set<uint32_t>(8);
    std::vector<std::unique_ptr<RenderTarget>> interpolationTargets;

    // Guarded by batchMutex; every change is broadcast on batchCondition.
    std::array<PresentBatch, 2> presentBatches{};
    uint32_t batchIndex = 0;
    std::mutex batchMutex;
    std::condition_variable batchCondition;

    // Held by the workload thread while it renders; also guards the workload
    // queue's "Renderer (CPU)" and "Renderer (GPU)" samples for readers.
    std::mutex renderTargetMutex;
};

}  // namespace Kiln
