// The workload queue: the ring of four workloads the State fills on the Gfx
// Thread and the "Kiln Workload" thread renders, publishing each rendered
// frame to the present thread through the shared batch records.
//
// What is built so far: the record, its waits and `stop`. The workload and
// idle threads, the ring hand-over and the frame rendering come with the
// frame rendering; until then setup only stores its links and marks the
// queue running, and no thread is started.
//
// For the hand-over still to come: a full ring makes `advanceWriteCursor`
// wait on the ring condition, never spin; on two cores the software device
// needs that CPU time to finish the workloads that free a slot.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "renderer/app/sample_timer.h"
#include "renderer/hle/workload.h"

namespace rhi {
class RenderDevice;
}

namespace Kiln {

class BufferUploader;
class CommandWorker;
class PresentQueue;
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

    WorkloadQueue() = default;
    // Stops first.
    ~WorkloadQueue();
    WorkloadQueue(const WorkloadQueue&) = delete;
    WorkloadQueue& operator=(const WorkloadQueue&) = delete;

    void setup(const External& links);
    // Ends the queue's threads: clears `running`, wakes every wait of this
    // queue (ring, processed id, idle and the shared batch wait) and joins
    // both threads. Safe to call more than once.
    void stop();

    // The producer's hand-over of the workload at the write cursor.
    void advanceWriteCursor();
    uint32_t previousCursor() const { return writeCursor == 0 ? 3 : writeCursor - 1; }
    void repeatLastWorkload();
    // Until the workload with this id has been processed or the queue stops.
    void waitForWorkloadId(uint64_t id);
    // Until the workload thread has finished the workload it is on.
    void waitForIdle();
    void resetTargets();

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
    // The game editor's frame-time plots; the renderer context reports the first two.
    SampleTimer rendererCPUTimer{120};
    SampleTimer rendererGPUTimer{120};
    SampleTimer matchingTimer{120};
    SampleTimer workloadTimer{120};
};

}  // namespace Kiln
