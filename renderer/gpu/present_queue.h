// The present queue: the ring of four present requests the State queues on
// each screen update and the "Kiln Present" thread shows on the swap chain,
// with the inspector it draws on top.
//
// What is built so far: the record, its waits and `stop`. The present thread
// and the presentation come with the presentation; until then setup only
// stores its links and marks the queue running, and no thread is started.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "renderer/tools/inspector.h"

namespace rhi {
class RenderDevice;
class RenderSwapChain;
}  // namespace rhi

namespace Kiln {

class ApplicationWindow;
class CommandWorker;
class QueueSharedState;
class ShaderLibrary;
class WorkloadQueue;

class PresentQueue {
public:
    // The links `setup` copies from the application.
    struct External {
        ApplicationWindow* appWindow = nullptr;
        rhi::RenderDevice* device = nullptr;
        rhi::RenderSwapChain* swapChain = nullptr;
        CommandWorker* presentGraphicsWorker = nullptr;
        WorkloadQueue* workloadQueue = nullptr;
        QueueSharedState* sharedQueueState = nullptr;
        ShaderLibrary* shaderLibrary = nullptr;
        int32_t graphicsAPI = 0;
    };

    PresentQueue() = default;
    // Stops first, then releases the inspector.
    ~PresentQueue();
    PresentQueue(const PresentQueue&) = delete;
    PresentQueue& operator=(const PresentQueue&) = delete;

    void setup(const External& links);
    // Ends the present thread: clears `running`, wakes the ring and
    // presented-id waits (and the shared batch wait) and joins it. Safe to
    // call more than once.
    void stop();

    void advanceWriteCursor();
    uint32_t previousCursor() const { return writeCursor == 0 ? 3 : writeCursor - 1; }
    void repeatLastPresent();
    // Until the request with this id has been presented or the queue stops.
    void waitForPresentId(uint64_t id);
    // Until the present thread has finished the request it is on.
    void waitForIdle();

    External ext;
    uint32_t readCursor = 0;
    uint32_t writeCursor = 0;
    uint32_t barrierCursor = 3;
    std::mutex ringMutex;
    std::condition_variable ringCondition;
    uint64_t presentedId = 0;
    std::mutex presentedIdMutex;
    std::condition_variable presentedIdCondition;
    std::mutex busyMutex;
    std::mutex inspectorMutex;      // guards `inspector`
    std::mutex ramOperationsMutex;  // guards the RAM-written framebuffers
    std::unique_ptr<Inspector> inspector;
    std::atomic<bool> showRDRAM{false};
    std::atomic<bool> running{false};
    std::thread thread;
};

}  // namespace Kiln
