// The present queue: the ring of four present requests the State queues on
// each screen update and the "Kiln Present" thread shows on the swap chain.
// For each request it picks the framebuffer the VI shows, presents it (or
// the interpolated frames the workload thread publishes in the current
// batch) through the VI pass, lets the overlay and the inspector draw on top,
// and paces presents to the target rate. It also keeps the swap chain's
// per-image objects, handles resizing and tracks the display refresh rate.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "renderer/base/sample_timer.h"
#include "renderer/gpu/framebuffer_manager.h"
#include "renderer/gpu/framebuffer_operations.h"
#include "renderer/gpu/texture_temp_pool.h"
#include "renderer/gpu/vi.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_sync.h"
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

// One screen update's request.
struct Present {
    VI vi;
    std::vector<uint8_t> ramBytes;  // the RDRAM framebuffer at the VI origin (16 or 32-bit pixels)
    std::vector<FramebufferOperation> framebufferOperations;
    uint32_t forcedAddress = 0;
    bool forcedValid = false;
    bool repeat = false;
    uint64_t presentId = 0;
    uint64_t workloadId = 0;  // processed before this request is shown
};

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
        int32_t graphicsAPI = 4;  // 0 Direct3D 12, 1 Vulkan; 4 until setup
    };

    PresentQueue();
    // Stops first, then releases the inspector.
    ~PresentQueue();
    PresentQueue(const PresentQueue&) = delete;
    PresentQueue& operator=(const PresentQueue&) = delete;

    // Stores the links, creates the VI renderer and starts the present thread.
    void setup(const External& links);
    // Ends the present thread: clears `running`, wakes the ring and
    // presented-id waits, the shared batch wait and this thread's wait on the
    // workload queue, and joins it. Safe to call more than once.
    void stop();

    // The producer's hand-over of the request at the write cursor; waits
    // while the next slot is the oldest one not yet released.
    void advanceWriteCursor();
    uint32_t previousCursor() const { return writeCursor == 0 ? 3 : writeCursor - 1; }
    void repeatLastPresent();
    // Until the request with this id has been presented or the queue stops.
    void waitForPresentId(uint64_t id);
    // The same, also ending when `callerRunning` is cleared (the workload
    // thread's wait, which its own queue's stop must end too).
    void waitForPresentId(uint64_t id, const std::atomic<bool>& callerRunning);
    // Until the present thread has finished the request it is on.
    void waitForIdle();
    void markPresented(const Present& present);

    // Shows one request: frames of the current batch, or one frame.
    // `swapChainValid` false draws nothing (the batch and the id still move).
    void presentOne(const Present& present, bool& swapChainValid);

    External ext;
    std::array<Present, 4> presents;
    uint32_t readCursor = 0;
    uint32_t writeCursor = 0;
    uint32_t barrierCursor = 0;
    std::mutex ringMutex;
    std::condition_variable ringCondition;
    uint64_t presentedId = 0;
    std::mutex presentedIdMutex;
    std::condition_variable presentedIdCondition;
    std::mutex busyMutex;
    std::recursive_mutex inspectorMutex;  // guards `inspector` and its drawing
    std::mutex ramOperationsMutex;        // guards the second pool while present-side operations run
    Framebuffer scratchFramebuffer;       // RDRAM no framebuffer describes
    std::array<TextureTempPool, 2> texturePools;
    std::unique_ptr<Inspector> inspector;
    std::atomic<bool> showRDRAM{false};
    std::atomic<bool> running{false};
    std::thread thread;

    std::vector<std::unique_ptr<rhi::RenderFramebuffer>> swapChainFramebuffers;
    std::unique_ptr<rhi::RenderCommandSemaphore> acquireSemaphore;
    std::vector<std::unique_ptr<rhi::RenderCommandSemaphore>> releaseSemaphores;
    std::unique_ptr<VIRenderer> viRenderer;
    SampleTimer presentTimer{120};  // "Present"
    uint64_t lastPresentTime = 0;   // steady-clock nanoseconds
    VIHistory viHistory;
    bool presentWaitSupported = false;

    // What the thread counted, for the traces and the tests.
    uint64_t presentationSkips = 0;  // frames of a batch that ended early
    uint64_t skippedRequests = 0;    // requests queued behind others, with an empty swap chain or not drawn
    uint64_t presentedImages = 0;    // images drawn and presented
    uint32_t lastChosenAddress = 0;  // the framebuffer the last selection showed (0: none)

private:
    void threadLoop();
    void maintainSwapChain(bool& swapChainValid, uint32_t& lastSwapChainRefreshRate, bool displayTiming);
    void measureRefreshRate(uint32_t lastSwapChainRefreshRate);
};

}  // namespace Kiln
