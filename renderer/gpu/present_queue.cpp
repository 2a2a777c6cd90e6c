#include "renderer/gpu/present_queue.h"

#include "core/events/fatal_event.h"
#include "renderer/app/queue_shared_state.h"

namespace Kiln {

PresentQueue::~PresentQueue() {
    stop();
    inspector.reset();
}

void PresentQueue::setup(const External& links) {
    ext = links;
    running = true;
}

void PresentQueue::stop() {
    running = false;
    wakeWaiters(ringMutex, ringCondition);
    wakeWaiters(presentedIdMutex, presentedIdCondition);
    if (ext.sharedQueueState != nullptr) ext.sharedQueueState->wakeBatchWaiters();
    if (thread.joinable()) thread.join();
}

void PresentQueue::advanceWriteCursor() { qv::not_built("Kiln::PresentQueue::advanceWriteCursor"); }

void PresentQueue::repeatLastPresent() { qv::not_built("Kiln::PresentQueue::repeatLastPresent"); }

void PresentQueue::waitForPresentId(uint64_t id) {
    std::unique_lock lock(presentedIdMutex);
    presentedIdCondition.wait(lock, [&] { return presentedId >= id || !running; });
}

void PresentQueue::waitForIdle() { std::lock_guard lock(busyMutex); }

}  // namespace Kiln
