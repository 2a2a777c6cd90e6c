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
    // Each waiter tests `running` under its own mutex: taking the mutex before
    // the broadcast makes sure none is between its test and its wait.
    for (auto [mutex, condition] : {std::pair{&ringMutex, &ringCondition},
                                    std::pair{&processedIdMutex, &processedIdCondition},
                                    std::pair{&idleMutex, &idleCondition}}) {
        { std::lock_guard lock(*mutex); }
        condition->notify_all();
    }
    if (ext.sharedQueueState != nullptr) {
        { std::lock_guard lock(ext.sharedQueueState->batchMutex); }
        ext.sharedQueueState->batchCondition.notify_all();
    }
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
