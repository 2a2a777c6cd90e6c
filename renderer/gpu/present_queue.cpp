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
    // Each waiter tests `running` under its own mutex: taking the mutex before
    // the broadcast makes sure none is between its test and its wait.
    for (auto [mutex, condition] :
         {std::pair{&ringMutex, &ringCondition}, std::pair{&presentedIdMutex, &presentedIdCondition}}) {
        { std::lock_guard lock(*mutex); }
        condition->notify_all();
    }
    if (ext.sharedQueueState != nullptr) {
        { std::lock_guard lock(ext.sharedQueueState->batchMutex); }
        ext.sharedQueueState->batchCondition.notify_all();
    }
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
