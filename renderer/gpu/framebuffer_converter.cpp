#include "renderer/gpu/framebuffer_converter.h"

#include <cstring>
#include <utility>

#include "renderer/gpu/render_target.h"
#include "renderer/gpu/texture_temp_pool.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_descriptor_set.h"
#include "renderer/rhi/render_device.h"
#include "renderer/shaders/shader_layouts.h"

namespace Kiln {

namespace RenderBarrierStage = rhi::RenderBarrierStage;
namespace RenderBufferAccess = rhi::RenderBufferAccess;
using rhi::RenderBufferBarrier;
using rhi::RenderTextureBarrier;
using rhi::RenderTextureLayout;

rhi::RenderFormat framebufferViewFormat(uint8_t siz) {
    switch (siz) {
        case 0:
        case 1:
            return rhi::RenderFormat::R8_UINT;
        case 2:
            return rhi::RenderFormat::R16_UINT;
        case 3:
            return rhi::RenderFormat::R32_UINT;
        default:
            return rhi::RenderFormat::UNKNOWN;
    }
}

void FramebufferUploadEntry::release() {
    set.reset();
    view.reset();
    compareView.reset();
    outputView.reset();
    uploadBuffer.reset();
    buffer.reset();
    capacity = 0;
}

namespace {

// The device-local buffer of an upload entry: read through typed views and
// written by the GPU-to-RAM conversion.
std::unique_ptr<rhi::RenderBuffer> createConverterBuffer(rhi::RenderDevice* device, uint32_t capacity) {
    return device->createBuffer({capacity, rhi::RenderHeapType::DEFAULT,
                                 rhi::RenderBufferFlag::FORMATTED | rhi::RenderBufferFlag::UNORDERED_ACCESS});
}

// Makes `view` a typed view of `buffer` for `siz`, unless it already is one.
void ensureConverterView(std::unique_ptr<rhi::RenderBufferFormattedView>& view, uint8_t& viewSiz,
                         rhi::RenderBuffer* buffer, uint8_t siz) {
    if (view != nullptr && viewSiz == siz) return;
    view = buffer->createBufferFormattedView(framebufferViewFormat(siz));
    viewSiz = siz;
}

}  // namespace

uint32_t FramebufferConverter::convertRAM(CommandWorker* worker, PooledTexture* texture, uint32_t width,
                                          uint32_t rows, uint8_t siz, uint8_t fmt, const uint8_t* bytes,
                                          bool noCompare, const ShaderLibrary* library) {
    const uint32_t n = rows * imageRowBytes(width, siz);
    // Nothing to convert, or a pixel size without a typed view.
    if (n == 0 || framebufferViewFormat(siz) == rhi::RenderFormat::UNKNOWN) return 0;
    rhi::RenderDevice* device = worker->device;
    if (counterBuffer == nullptr) {
        counterBuffer = device->createBuffer({4, rhi::RenderHeapType::DEFAULT, rhi::RenderBufferFlag::STORAGE});
        counterReadback = device->createBuffer({4, rhi::RenderHeapType::READBACK, rhi::RenderBufferFlag::NONE});
        counterSet = std::make_unique<FbCounterDescriptorSet>(device);
        counterSet->get()->setBuffer(counterSet->gOutputCount, counterBuffer.get(), 4);
    }

    const bool compare = !noCompare && uploadCursor > 0;
    while (uploads.size() <= uploadCursor) uploads.emplace_back();
    const uint32_t entryIndex = uploadCursor++;
    FramebufferUploadEntry& entry = uploads[entryIndex];
    if (entry.capacity < n) {
        entry.release();
        entry.buffer = createConverterBuffer(device, n);
        entry.capacity = n;
    }
    if (entry.uploadBuffer == nullptr) {
        entry.uploadBuffer = device->createBuffer({entry.capacity, rhi::RenderHeapType::UPLOAD, rhi::RenderBufferFlag::NONE});
    }
    ensureConverterView(entry.view, entry.viewSiz, entry.buffer.get(), siz);
    if (entry.set == nullptr) entry.set = std::make_unique<FbReadDescriptorSet>(device);
    entry.set->get()->setBuffer(entry.set->gNewInput, entry.buffer.get(), 0, nullptr, entry.view.get());
    entry.set->get()->setBuffer(entry.set->gOutputCount, counterBuffer.get(), 4);
    if (compare) {
        FramebufferUploadEntry& previous = uploads[entryIndex - 1];
        const rhi::RenderBufferFormattedView* previousView = previous.view.get();
        if (previous.view == nullptr || previous.viewSiz != siz) {
            ensureConverterView(previous.compareView, previous.compareViewSiz, previous.buffer.get(), siz);
            previousView = previous.compareView.get();
        }
        entry.set->get()->setBuffer(entry.set->gCurInput, previous.buffer.get(), 0, nullptr, previousView);
    }

    void* mapped = entry.uploadBuffer->map();
    std::memcpy(mapped, bytes, n);
    entry.uploadBuffer->unmap();

    rhi::RenderCommandList* list = worker->commandList.get();
    if (compare) {
        list->barriers(RenderBarrierStage::COMPUTE, RenderBufferBarrier{counterBuffer.get(), RenderBufferAccess::WRITE});
        list->setPipeline(library->fbChangesReset.pipeline.get());
        list->setComputePipelineLayout(library->fbChangesReset.layout.get());
        list->setComputeDescriptorSet(counterSet->get(), 0);
        list->dispatch(1, 1, 1);
        list->barriers(RenderBarrierStage::COMPUTE,
                       RenderBufferBarrier{counterBuffer.get(), RenderBufferAccess::READ | RenderBufferAccess::WRITE});
    }
    list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{entry.buffer.get(), RenderBufferAccess::WRITE});
    list->copyBufferRegion(entry.buffer.get(), 0, entry.uploadBuffer.get(), 0, n);
    list->barriers(RenderBarrierStage::COMPUTE, RenderBufferBarrier{entry.buffer.get(), RenderBufferAccess::READ});

    const RenderBufferBarrier counterWrite{counterBuffer.get(), RenderBufferAccess::READ | RenderBufferAccess::WRITE};
    const RenderTextureBarrier outputs[] = {{texture->texture.get(), RenderTextureLayout::GENERAL},
                                            {texture->changeMask.get(), RenderTextureLayout::GENERAL}};
    list->barriers(RenderBarrierStage::COMPUTE, &counterWrite, 1, outputs, 2);
    const LibraryPipeline& pass = compare ? library->fbReadChanges : library->fbReadFull;
    list->setPipeline(pass.pipeline.get());
    list->setComputePipelineLayout(pass.layout.get());
    list->setComputeDescriptorSet(entry.set->get(), 0);
    list->setComputeDescriptorSet(texture->writeSet->get(), 1);
    FbCommonCB push{};
    push.resolution[0] = width;
    push.resolution[1] = rows;
    push.fmt = fmt;
    push.siz = siz;
    push.usesHDR = library->usesHDR ? 1 : 0;
    list->setComputePushConstants(0, &push);
    list->dispatch((width + 7) / 8, (rows + 7) / 8, 1);
    const RenderTextureBarrier reads[] = {{texture->texture.get(), RenderTextureLayout::SHADER_READ},
                                          {texture->changeMask.get(), RenderTextureLayout::SHADER_READ}};
    list->barriers(RenderBarrierStage::ALL, nullptr, 0, reads, 2);
    if (!compare) return width * rows;

    list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{counterBuffer.get(), RenderBufferAccess::READ});
    list->copyBuffer(counterReadback.get(), counterBuffer.get());
    list->end();
    worker->execute();
    worker->wait();
    list->begin();
    uint32_t count = 0;
    std::memcpy(&count, counterReadback->map(), sizeof count);
    counterReadback->unmap();
    return count;
}

void FramebufferConverter::resetUploadRing() {
    if (uploadCursor >= 2) {
        std::swap(uploads[uploadCursor - 1], uploads[0]);
        uploadCursor = 1;
    }
    readbackCount = 0;
    readbackCursor = 0;
}

void FramebufferConverter::convertTarget(CommandWorker* worker, RenderTarget* target, uint32_t width,
                                         uint32_t firstRow, uint32_t endRow, uint8_t siz, uint8_t fmt,
                                         uint32_t ditherPattern, uint32_t ditherRandomSeed,
                                         const ShaderLibrary* library) {
    const uint32_t r = imageRowBytes(width, siz);
    // No rows, or a pixel size without a typed view: no entry is filled.
    if (endRow <= firstRow || r == 0 || framebufferViewFormat(siz) == rhi::RenderFormat::UNKNOWN) return;
    const uint32_t rows = endRow - firstRow;
    const uint32_t d = endRow * r;
    rhi::RenderDevice* device = worker->device;

    target->resolveTarget(worker, library);
    rhi::RenderDescriptorSet* inputSet = target->getRamReadSet(worker);
    FbCommonCB push{};
    push.offset[1] = firstRow;
    push.resolution[0] = width;
    push.resolution[1] = rows;
    push.fmt = fmt;
    push.siz = siz;
    push.ditherPattern = ditherPattern;
    push.ditherRandomSeed = ditherRandomSeed;
    push.usesHDR = library->usesHDR ? 1 : 0;
    push.resolutionScale[0] = target->resolutionScale[0];
    push.resolutionScale[1] = target->resolutionScale[1];
    const LibraryPipeline& pass = fmt == 5 ? (target->multisampling.sampleCount >= 2 ? library->fbWriteDepthMS
                                                                                      : library->fbWriteDepth)
                                           : library->fbWriteColor;

    if (uploads.empty() || uploadCursor == 0) {
        if (uploads.empty()) uploads.emplace_back();
        uploadCursor = 1;
    }
    uint32_t outputIndex = uploadCursor - 1;
    int64_t oldIndex = -1;
    if (uploads[outputIndex].capacity < d) {
        if (uploads[outputIndex].buffer != nullptr) {
            // Keep the smaller image: its rows outside this conversion are
            // copied into the larger buffer below.
            oldIndex = outputIndex;
            if (uploadCursor == uploads.size()) uploads.emplace_back();
            outputIndex = uploadCursor++;
        }
        FramebufferUploadEntry& grown = uploads[outputIndex];
        if (grown.capacity < d) {
            grown.release();
            grown.buffer = createConverterBuffer(device, d);
            grown.capacity = d;
        }
    }
    FramebufferUploadEntry& output = uploads[outputIndex];
    ensureConverterView(output.outputView, output.outputViewSiz, output.buffer.get(), siz);

    while (readbacks.size() <= readbackCount) readbacks.emplace_back();
    FramebufferReadbackEntry& readback = readbacks[readbackCount++];
    if (readback.capacity < d) {
        readback.set.reset();
        readback.readbackBuffer = device->createBuffer({d, rhi::RenderHeapType::READBACK, rhi::RenderBufferFlag::NONE});
        readback.capacity = d;
    }
    if (readback.set == nullptr) readback.set = std::make_unique<FbWriteOutputDescriptorSet>(device);
    readback.set->get()->setBuffer(readback.set->gOutput, output.buffer.get(), 0, nullptr, output.outputView.get());

    rhi::RenderCommandList* list = worker->commandList.get();
    if (oldIndex >= 0) {
        FramebufferUploadEntry& old = uploads[size_t(oldIndex)];
        const RenderBufferBarrier copies[] = {{old.buffer.get(), RenderBufferAccess::READ},
                                              {output.buffer.get(), RenderBufferAccess::WRITE}};
        list->barriers(RenderBarrierStage::COPY, copies, 2, nullptr, 0);
        list->copyBufferRegion(output.buffer.get(), 0, old.buffer.get(), 0, old.capacity);
    }
    const RenderBufferBarrier outputWrite{output.buffer.get(), RenderBufferAccess::WRITE};
    const RenderTextureBarrier inputRead{target->getReadableTexture(), RenderTextureLayout::SHADER_READ};
    list->barriers(RenderBarrierStage::COMPUTE, &outputWrite, 1, &inputRead, 1);
    list->setPipeline(pass.pipeline.get());
    list->setComputePipelineLayout(pass.layout.get());
    list->setComputePushConstants(0, &push);
    list->setComputeDescriptorSet(readback.set->get(), 0);
    list->setComputeDescriptorSet(inputSet, 1);
    list->dispatch((width + 7) / 8, (rows + 7) / 8, 1);
    list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{output.buffer.get(), RenderBufferAccess::READ});
    list->copyBufferRegion(readback.readbackBuffer.get(), uint64_t(firstRow) * r, output.buffer.get(),
                           uint64_t(firstRow) * r, uint64_t(rows) * r);
}

bool FramebufferConverter::copyReadback(uint32_t firstRow, uint32_t endRow, uint32_t width, uint8_t siz,
                                        uint8_t* destination) {
    // Only entries filled since the ring was reset hold rows.
    if (readbackCursor >= readbackCount || readbackCursor >= readbacks.size()) return false;
    FramebufferReadbackEntry& readback = readbacks[readbackCursor++];
    const uint64_t r = imageRowBytes(width, siz);
    const uint64_t offset = uint64_t(firstRow) * r;
    const uint64_t size = endRow > firstRow ? uint64_t(endRow - firstRow) * r : 0;
    if (size == 0 || readback.readbackBuffer == nullptr) return true;
    const uint64_t available = readback.capacity > offset ? readback.capacity - offset : 0;
    const uint64_t copied = size < available ? size : available;
    const auto* mapped = static_cast<const uint8_t*>(readback.readbackBuffer->map({offset, offset + copied}));
    std::memcpy(destination, mapped + offset, copied);
    readback.readbackBuffer->unmap();
    return true;
}

}  // namespace Kiln
