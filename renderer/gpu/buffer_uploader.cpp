#include "renderer/gpu/buffer_uploader.h"

#include <cstring>

#include "renderer/base/thread_utilities.h"
#include "renderer/rhi/render_buffer.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_device.h"

namespace Kiln {

DrawBuffer::DrawBuffer() = default;
DrawBuffer::~DrawBuffer() = default;
DrawBuffer::DrawBuffer(DrawBuffer&&) noexcept = default;
DrawBuffer& DrawBuffer::operator=(DrawBuffer&&) noexcept = default;

uint64_t drawBufferCapacity(uint64_t bytes) {
    const uint64_t tripled = bytes * 3;
    if (tripled < 512) return 256;
    return (tripled / 2 + 255) / 256 * 256;
}

BufferUploader::BufferUploader(rhi::RenderDevice* device) : device(device) {
    thread = std::thread([this] { threadLoop(); });
}

BufferUploader::~BufferUploader() {
    {
        std::lock_guard lock(uploadMutex);
        running = false;
    }
    workCondition.notify_all();
    thread.join();
}

void BufferUploader::submit(rhi::RenderDevice* submitDevice, const std::vector<BufferUploadRequest>& newRequests) {
    {
        std::lock_guard lock(uploadMutex);
        if (&newRequests != &requests) requests = newRequests;
        for (BufferUploadRequest& request : requests) {
            DrawBuffer& destination = *request.buffer;
            const uint64_t bytes = request.end * request.stride;
            if (destination.gpuBuffer != nullptr && (!request.copies() || destination.capacity >= bytes)) {
                continue;
            }
            destination.formattedViews.clear();
            destination.capacity = drawBufferCapacity(bytes);
            destination.stagingBuffer.reset();
            destination.gpuBuffer.reset();
            destination.stagingBuffer = submitDevice->createBuffer(
                {destination.capacity, rhi::RenderHeapType::UPLOAD, rhi::RenderBufferFlag::NONE});
            destination.gpuBuffer =
                submitDevice->createBuffer({destination.capacity, rhi::RenderHeapType::DEFAULT, request.flags});
            for (const rhi::RenderFormat format : request.formats) {
                destination.formattedViews.push_back(destination.gpuBuffer->createBufferFormattedView(format));
            }
            request.start = 0;
        }
        uint64_t bytes = 0;
        sharedOffsets.clear();
        for (const BufferUploadRequest& request : requests) {
            sharedOffsets.push_back(bytes);
            // Packed requests start 16-byte aligned, so that each copy starts on whole vectors.
            if (request.copies()) bytes += ((request.end - request.start) * request.stride + 15) & ~uint64_t(15);
        }
        if (oneStagingBuffer) {
            sharedStagingBytes = bytes;
            if (sharedStagingCapacity < bytes) {
                sharedStagingCapacity = drawBufferCapacity(bytes);
                sharedStaging.reset();
                sharedStaging = submitDevice->createBuffer(
                    {sharedStagingCapacity, rhi::RenderHeapType::UPLOAD, rhi::RenderBufferFlag::NONE});
            }
        }
        if (bytes <= kCallerCopyBytes) {
            copyRequests();
            return;
        }
        std::lock_guard doneLock(doneMutex);
        pending = true;
    }
    workCondition.notify_all();
}

void BufferUploader::wait() {
    std::unique_lock lock(doneMutex);
    doneCondition.wait(lock, [this] { return !pending; });
}

void BufferUploader::appendBarriers(std::vector<rhi::RenderBufferBarrier>& barriers, uint32_t access) const {
    for (const BufferUploadRequest& request : requests) {
        if (request.copies()) barriers.push_back({request.buffer->gpuBuffer.get(), access});
    }
}

void BufferUploader::appendPreCopyBarriers(std::vector<rhi::RenderBufferBarrier>& barriers) const {
    appendBarriers(barriers, rhi::RenderBufferAccess::WRITE);
}

void BufferUploader::appendPostCopyBarriers(std::vector<rhi::RenderBufferBarrier>& barriers) const {
    appendBarriers(barriers, rhi::RenderBufferAccess::READ);
}

// The barriers of all requests go in one command: a software device drains
// its pipeline at every barrier command.
void BufferUploader::recordBarriers(rhi::RenderCommandList* commandList, uint32_t stages, uint32_t access) {
    barrierScratch.clear();
    appendBarriers(barrierScratch, access);
    commandList->barriers(stages, barrierScratch.data(), static_cast<uint32_t>(barrierScratch.size()), nullptr, 0);
}

void BufferUploader::recordCopiesBetweenBarriers(rhi::RenderCommandList* commandList,
                                                 std::span<BufferUploader* const> uploaders,
                                                 std::vector<rhi::RenderBufferBarrier>& barriers) {
    barriers.clear();
    for (const BufferUploader* uploader : uploaders) {
        if (uploader != nullptr) uploader->appendPreCopyBarriers(barriers);
    }
    commandList->barriers(rhi::RenderBarrierStage::COPY, barriers.data(), static_cast<uint32_t>(barriers.size()),
                          nullptr, 0);
    for (BufferUploader* uploader : uploaders) {
        if (uploader != nullptr) uploader->recordCopies(commandList);
    }
    barriers.clear();
    for (const BufferUploader* uploader : uploaders) {
        if (uploader != nullptr) uploader->appendPostCopyBarriers(barriers);
    }
    commandList->barriers(rhi::RenderBarrierStage::ALL, barriers.data(), static_cast<uint32_t>(barriers.size()),
                          nullptr, 0);
}

void BufferUploader::recordPreCopyBarriers(rhi::RenderCommandList* commandList) {
    recordBarriers(commandList, rhi::RenderBarrierStage::COPY, rhi::RenderBufferAccess::WRITE);
}

uint64_t BufferUploader::stagingOffset(size_t request) const {
    return oneStagingBuffer ? sharedOffsets[request] : requests[request].start * requests[request].stride;
}

rhi::RenderBuffer* BufferUploader::stagingBufferOf(const BufferUploadRequest& request) const {
    return oneStagingBuffer ? sharedStaging.get() : request.buffer->stagingBuffer.get();
}

void BufferUploader::recordCopies(rhi::RenderCommandList* commandList) {
    for (size_t i = 0; i < requests.size(); ++i) {
        const BufferUploadRequest& request = requests[i];
        if (!request.copies()) continue;
        commandList->copyBufferRegion(request.buffer->gpuBuffer.get(), request.start * request.stride,
                                      stagingBufferOf(request), stagingOffset(i),
                                      (request.end - request.start) * request.stride);
    }
}

void BufferUploader::recordPostCopyBarriers(rhi::RenderCommandList* commandList) {
    recordBarriers(commandList, rhi::RenderBarrierStage::ALL, rhi::RenderBufferAccess::READ);
}

void BufferUploader::copyRequests() {
    if (oneStagingBuffer) {
        if (sharedStagingBytes == 0) return;
        auto* mapped = static_cast<uint8_t*>(sharedStaging->map());
        for (size_t i = 0; i < requests.size(); ++i) {
            const BufferUploadRequest& request = requests[i];
            if (!request.copies()) continue;
            std::memcpy(mapped + sharedOffsets[i],
                        static_cast<const uint8_t*>(request.data) + request.start * request.stride,
                        (request.end - request.start) * request.stride);
        }
        sharedStaging->unmap({0, sharedStagingBytes});
        return;
    }
    for (const BufferUploadRequest& request : requests) {
        if (!request.copies()) continue;
        const uint64_t offset = request.start * request.stride;
        const uint64_t size = (request.end - request.start) * request.stride;
        rhi::RenderBuffer* staging = request.buffer->stagingBuffer.get();
        auto* mapped = static_cast<uint8_t*>(staging->map());
        std::memcpy(mapped + offset, static_cast<const uint8_t*>(request.data) + offset, size);
        staging->unmap({offset, offset + size});
    }
}

void BufferUploader::threadLoop() {
    applyThreadName("Kiln Buffer");
    while (true) {
        std::unique_lock lock(uploadMutex);
        workCondition.wait(lock, [this] { return !running || pending; });
        if (!running) break;
        copyRequests();
        {
            std::lock_guard doneLock(doneMutex);
            pending = false;
        }
        doneCondition.notify_all();
    }
}

}  // namespace Kiln
