// Moves CPU arrays into GPU buffers. The owner describes the arrays as upload
// requests; the uploader's own thread ("Kiln Buffer") copies their bytes into
// CPU-visible staging buffers while the owner records, on its command list,
// one copy per request from the staging buffer into the GPU buffer, with one
// barrier over all of them before the copies and one after. A batch of at
// most `kCallerCopyBytes` is copied by `submit` itself: waking the thread and
// waiting for it would cost more than the copy. The owner calls `wait` before
// it executes that list, and neither submits again nor changes the arrays
// before then.
//
// An owner that waits for every list holding the copies to finish before it
// submits again may ask for one staging buffer: every batch is then packed
// into the uploader's own buffer, the same memory each time, mapped and
// flushed once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "renderer/rhi/render_types.h"

namespace rhi {
class RenderBuffer;
struct RenderBufferBarrier;
class RenderBufferFormattedView;
class RenderCommandList;
class RenderDevice;
}  // namespace rhi

namespace Kiln {

// The staging and GPU buffers that receive one array of one workload. Both
// have `capacity` bytes; they only grow.
struct DrawBuffer {
    DrawBuffer();
    ~DrawBuffer();
    DrawBuffer(DrawBuffer&&) noexcept;
    DrawBuffer& operator=(DrawBuffer&&) noexcept;

    std::unique_ptr<rhi::RenderBuffer> stagingBuffer;  // upload heap
    std::unique_ptr<rhi::RenderBuffer> gpuBuffer;      // default heap
    std::vector<std::unique_ptr<rhi::RenderBufferFormattedView>> formattedViews;
    uint64_t capacity = 0;
};

// One array to upload: elements [start, end) of `data`, each `stride` bytes;
// `end` is also the element count the GPU buffer must hold.
struct BufferUploadRequest {
    const void* data = nullptr;  // none: nothing to copy
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t stride = 0;
    uint32_t flags = 0;                      // rhi::RenderBufferFlag bits of the GPU buffer
    std::vector<rhi::RenderFormat> formats;  // one formatted view each
    DrawBuffer* buffer = nullptr;

    bool copies() const { return data != nullptr && start < end; }
};

// The capacity a buffer is (re)created with for `bytes` bytes: 256 below
// 512 / 3 bytes, else 1.5 times the bytes rounded up to 256.
uint64_t drawBufferCapacity(uint64_t bytes);

class BufferUploader {
public:
    static constexpr uint64_t kCallerCopyBytes = 256 * 1024;

    explicit BufferUploader(rhi::RenderDevice* device);
    // Stops and joins the thread; a batch still pending is not copied.
    ~BufferUploader();
    BufferUploader(const BufferUploader&) = delete;
    BufferUploader& operator=(const BufferUploader&) = delete;

    // From the next batch on, the bytes go through the uploader's own
    // staging buffer (see above).
    void useOneStagingBuffer() { oneStagingBuffer = true; }

    // Takes over the requests, makes every destination big enough (a
    // recreated buffer is copied whole, from element 0) and wakes the thread.
    void submit(rhi::RenderDevice* device, const std::vector<BufferUploadRequest>& requests);
    // Until the thread has filled the staging buffers of the last batch.
    void wait();

    // The barriers of the requests that copy, for a caller that records
    // several uploaders' copies between one pair of barrier commands.
    // Records the copies of all `uploaders` (null ones skipped) between one
    // barrier command before them and one after; `barriers` is the caller's
    // scratch, kept across frames.
    static void recordCopiesBetweenBarriers(rhi::RenderCommandList* commandList,
                                            std::span<BufferUploader* const> uploaders,
                                            std::vector<rhi::RenderBufferBarrier>& barriers);
    void appendPreCopyBarriers(std::vector<rhi::RenderBufferBarrier>& barriers) const;
    void appendPostCopyBarriers(std::vector<rhi::RenderBufferBarrier>& barriers) const;
    void recordPreCopyBarriers(rhi::RenderCommandList* commandList);
    void recordCopies(rhi::RenderCommandList* commandList);
    void recordPostCopyBarriers(rhi::RenderCommandList* commandList);

    std::thread thread;
    // Set before the thread starts, so a destruction right after the
    // construction is never undone by the thread's own start.
    std::atomic<bool> running{true};
    bool pending = false;  // guarded by both mutexes; read by `wait` under the done mutex
    std::mutex uploadMutex;
    std::mutex doneMutex;
    std::condition_variable workCondition;
    std::condition_variable doneCondition;
    rhi::RenderDevice* device;
    std::vector<BufferUploadRequest> requests;

private:
    void threadLoop();
    // Copies the bytes of every request into its staging buffer.
    void copyRequests();
    void appendBarriers(std::vector<rhi::RenderBufferBarrier>& barriers, uint32_t access) const;
    void recordBarriers(rhi::RenderCommandList* commandList, uint32_t stages, uint32_t access);

    // Where a request's bytes start in the staging buffer it goes through.
    uint64_t stagingOffset(size_t request) const;
    rhi::RenderBuffer* stagingBufferOf(const BufferUploadRequest& request) const;

    std::vector<rhi::RenderBufferBarrier> barrierScratch;
    bool oneStagingBuffer = false;
    std::unique_ptr<rhi::RenderBuffer> sharedStaging;  // only grows
    uint64_t sharedStagingCapacity = 0;
    uint64_t sharedStagingBytes = 0;      // the packed bytes of the last batch
    std::vector<uint64_t> sharedOffsets;  // one per request of the last batch
};

}  // namespace Kiln
