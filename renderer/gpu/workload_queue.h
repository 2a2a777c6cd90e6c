// The workload queue: the ring of four workloads the State fills on the Gfx
// Thread and the "Kiln Workload" thread renders, once per output frame it
// plans (one, or several interpolated frames when the display runs faster
// than the game), publishing each rendered frame to the present thread
// through the shared batch records. "Kiln Idle" keeps the GPU clocked up with
// a trivial dispatch while "idleWorkActive" is on.
//
// A full ring makes `advanceWriteCursor` wait on the ring condition, never
// spin: on two cores the software device needs that CPU time to finish the
// workloads that free a slot.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "renderer/base/sample_timer.h"
#include "renderer/gpu/frame_interpolation.h"
#include "renderer/gpu/frame_matching.h"
#include "renderer/gpu/render_target.h"
#include "renderer/gpu/texture_temp_pool.h"
#include "renderer/gpu/workload.h"

namespace rhi {
class RenderDevice;
class RenderQueryPool;
}  // namespace rhi

namespace Kiln {

class BufferUploader;
class CommandWorker;
class FramebufferObjectCache;
class FramebufferRenderer;
class PresentQueue;
class RSPProcessor;
class RSPWorldProcessor;
class QueueSharedState;
class RasterShaderCache;
class ShaderLibrary;
class TextureCache;

// One game frame's output frames as the workload thread publishes them.
// Changed only under the shared batch mutex, each change broadcast.
struct PresentBatch {
    uint32_t consumed = 0;    // frames the present thread has finished with
    uint32_t available = 0;   // interpolation frames rendered so far
    uint32_t batchCount = 0;  // frames planned for this game frame
    bool final = false;       // no more frames will come
    // The framebuffer whose later frames go to interpolation targets (0:
    // none). The later frames redraw every other framebuffer in place.
    uint32_t interpolatedAddress = 0;
};

// The workload thread's settings for one workload.
struct FrameSettings {
    std::array<float, 4> resolutionScale{1.0f, 1.0f, 0.0f, 0.0f};  // aspect scale x s, s
    uint32_t downsampleMultiplier = 1;
    float nativeAspect = 4.0f / 3.0f;
    float targetAspect = 4.0f / 3.0f;
    float aspectRatioScale = 1.0f;
    float extAspectPercentage = 0.0f;
    uint32_t targetRate = 0;
    bool postBlendNoise = false;
    bool postBlendNoiseNegative = false;
};

// How many output frames one workload gets. The totals persist across
// workloads so that over time the count averages target rate / game rate.
struct InterpolationPlan {
    struct Frames {
        uint32_t frameCount = 1;
        float timeStep = 1.0f / 30.0f;  // K
        bool interpolate = false;
    };

    // `wanted`: the workload is not a repeat and has a framebuffer to
    // interpolate. A reduction skip is taken from a planned count above 1.
    Frames plan(uint32_t gameRate, uint32_t targetRate, bool wanted);
    // The two weights of the next frame; advances the game total.
    std::array<float, 2> nextWeights(uint32_t gameRate, uint32_t targetRate);

    uint32_t lastGameRate = 0;
    uint32_t lastTargetRate = 0;
    int64_t targetTotal = 0;
    int64_t gameTotal = 0;
    bool reduction = false;  // a frame had to wait for the present thread
    uint64_t reductionSkips = 0;
};

// What `renderFrame` draws for one output frame.
struct RenderFrameParams {
    const GameFrame* currentFrame = nullptr;
    const GameFrame* previousFrame = nullptr;
    FrameSettings settings;
    const Workload* workload = nullptr;  // its debugger limits and state
    float currentWeight = 1.0f;
    float previousWeight = 0.0f;
    float timeStep = 1.0f / 30.0f;  // K
    RenderTargetKey interpolationKey;  // empty without one
    uint32_t interpolationPairIndex = 0;
    RenderTarget* interpolationTarget = nullptr;
    uint32_t presentIndex = 0;  // 0: the framebuffer's own target; t + 1: interpolation target t
    bool uploadedVelocities = false;
    bool tilesChanged = false;
    bool lookAtsChanged = false;
};

class WorkloadQueue {
public:
    // The links `setup` copies from the application.
    struct External {
        rhi::RenderDevice* device = nullptr;
        CommandWorker* workloadGraphicsWorker = nullptr;
        BufferUploader* uploaders[3] = {};
        PresentQueue* presentQueue = nullptr;
        QueueSharedState* sharedQueueState = nullptr;
        RasterShaderCache* rasterShaderCache = nullptr;
        TextureCache* textureCache = nullptr;
        ShaderLibrary* shaderLibrary = nullptr;
        int32_t graphicsAPI = 4;  // 0 Direct3D 12, 1 Vulkan; 4 until setup
    };

    // Skips counted on the workload thread, for the traces and the tests.
    struct SkipCounts {
        uint64_t deadline = 0;
        uint64_t newWorkload = 0;
        uint64_t reduction = 0;
    };

    WorkloadQueue();
    // Stops first.
    ~WorkloadQueue();
    WorkloadQueue(const WorkloadQueue&) = delete;
    WorkloadQueue& operator=(const WorkloadQueue&) = delete;

    // Stores the links, creates the owned GPU objects and starts both threads.
    void setup(const External& links);
    // Sets `running` and starts the workload and idle threads.
    void startThreads();
    // Ends the queue's threads: clears `running`, wakes every wait of this
    // queue (ring, processed id, idle, the shared batch wait and this
    // thread's wait on the present queue) and joins both threads. Safe to
    // call more than once.
    void stop();

    // The producer's hand-over of the workload at the write cursor; waits
    // while the next slot is the one the last completed workload holds.
    void advanceWriteCursor();
    uint32_t previousCursor() const { return writeCursor == 0 ? 3 : writeCursor - 1; }
    void repeatLastWorkload();
    // Until the workload with this id has been processed or the queue stops;
    // true when it was processed.
    bool waitForWorkloadId(uint64_t id);
    // The same, also ending when `callerRunning` is cleared (the present
    // thread's wait, which its own queue's stop must end too).
    bool waitForWorkloadId(uint64_t id, const std::atomic<bool>& callerRunning);
    // Until the workload thread has finished the workload it is on.
    void waitForIdle();
    void resetTargets();
    void updateFrameSettings(const uint32_t viSize[2]);

    // One output frame (the real recording, or the replacement a test sets).
    void renderFrame(const RenderFrameParams& params);
    // Prepares pair `pairIndex` of the workload `renderFrame` is drawing;
    // false when it draws nothing into its colour rectangle.
    bool preparePairTargets(uint32_t pairIndex);

    External ext;
    std::array<Workload, 4> workloads;
    uint32_t readCursor = 0;
    uint32_t writeCursor = 0;
    uint32_t barrierCursor = 3;
    std::mutex ringMutex;
    std::condition_variable ringCondition;
    uint64_t processedWorkloadId = 0;
    uint64_t lastPresentId = 0;
    std::mutex processedIdMutex;
    std::condition_variable processedIdCondition;
    std::thread thread;
    std::thread idleThread;
    bool idleWorkActive = false;
    std::mutex idleMutex;
    std::condition_variable idleCondition;
    std::mutex submissionMutex;
    std::mutex busyMutex;
    std::atomic<bool> running{false};
    std::atomic<bool> ubershadersOnly{false};
    std::atomic<bool> ubershadersVisible{false};

    std::unique_ptr<FramebufferRenderer> framebufferRenderer;
    std::unique_ptr<FramebufferObjectCache> framebufferObjectCache;
    std::array<UploadSet, 4> uploadSets;  // cameras, worlds, tiles, lookAts
    std::unique_ptr<RSPProcessor> rspProcessor;
    std::unique_ptr<RSPWorldProcessor> rspWorldProcessor;
    std::unique_ptr<RenderTarget> dummyDepthTarget;
    std::unique_ptr<rhi::RenderQueryPool> queryPool;
    TextureTempPool texturePool;

    // The game editor's frame-time plots; the renderer context reports the first two.
    SampleTimer rendererCPUTimer{120};
    SampleTimer rendererGPUTimer{120};
    SampleTimer matchingTimer{120};
    SampleTimer workloadTimer{120};

    std::array<GameFrame, 2> gameFrames;
    uint32_t previousFrameIndex = 1;
    uint32_t currentFrameIndex = 0;

    // The workload thread's own state.
    FrameSettings frameSettings;
    InterpolationPlan interpolationPlan;
    SkipCounts skips;
    std::atomic<uint32_t> idleDispatches{0};  // idle dispatches run so far

    // Microseconds of a steady clock, for the frame budget. Tests replace it
    // (and `renderFrameReplacement`) before the threads start.
    std::function<int64_t()> clockMicroseconds;
    std::function<void(const RenderFrameParams&)> renderFrameReplacement;

private:
    void threadLoop();
    void idleThreadLoop();
    void processWorkload(uint32_t index);
    // The third pass for one prepared pair: its RAM rows and the newest
    // contents of the other kind into its targets, its draws (pair
    // `recordIndex` of the frame's records), the resolve into a multisampled
    // frame's interpolation target, and the areas it wrote.
    void recordPairWithWrites(Workload& workload, uint32_t pairIndex, uint32_t recordIndex,
                              const RenderFrameParams& params);
    // The render trace's record of one output frame.
    static void traceRenderedFrame(const GameFrame& frame, bool interpolated, float weight);
    void scanModifiedFramebuffers(const Workload& workload, RenderTargetKey& key, uint32_t& pairIndex);
};

}  // namespace Kiln
