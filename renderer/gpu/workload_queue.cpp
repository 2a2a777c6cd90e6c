#include "renderer/gpu/workload_queue.h"

#include "core/events/fatal_event.h"
#include "renderer/app/queue_shared_state.h"

namespace Kiln {

WorkloadQueue::~WorkloadQueue() { stop(); }

void WorkloadQueue::setup(const External& links) {
    ext = links;
    running = true;
}

void WorkloadQueue::stop() {
    running = false;
    wakeWaiters(ringMutex, ringCondition);
    wakeWaiters(processedIdMutex, processedIdCondition);
    wakeWaiters(idleMutex, idleCondition);
    if (ext.sharedQueueState != nullptr) ext.sharedQueueState->wakeBatchWaiters();
    if (thread.joinable()) thread.join();
    if (idleThread.joinable()) idleThread.join();
}

void WorkloadQueue::advanceWriteCursor() { qv::not_built("Kiln::WorkloadQueue::advanceWriteCursor"); }

void WorkloadQueue::repeatLastWorkload() { qv::not_built("Kiln::WorkloadQueue::repeatLastWorkload"); }

void WorkloadQueue::waitForWorkloadId(uint64_t id) {
    std::unique_lock lock(processedIdMutex);
    processedIdCondition.wait(lock, [&] { return processedWorkloadId >= id || !running; });
}

void WorkloadQueue::waitForIdle() { std::lock_guard lock(busyMutex); }

void WorkloadQueue::resetTargets() { qv::not_built("Kiln::WorkloadQueue::resetTargets"); }

}  // namespace Kiln
