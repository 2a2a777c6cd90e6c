// Render to RAM: the State draws the frame's framebuffer pairs itself on the
// display-list thread and reads the results back into guest RAM, so that the
// game's CPU reads and later loads from those framebuffers see the picture.
#include <algorithm>
#include <set>
#include <span>

#include "core/guest/guest_memory.h"
#include "renderer/base/application_configuration.h"
#include "renderer/gpu/buffer_uploader.h"
#include "renderer/gpu/framebuffer_object_cache.h"
#include "renderer/gpu/framebuffer_renderer.h"
#include "renderer/gpu/raster_shader_cache.h"
#include "renderer/gpu/rsp_processor.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/hle/state.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/textures/texture_cache.h"

namespace Kiln {

namespace {

constexpr uint32_t kRenderToRAMColorKind = 1;
constexpr uint32_t kRenderToRAMDepthKind = 2;
constexpr uint8_t kRenderToRAMDepthFormat = 5;

// The rows [loadedRows, height) of the framebuffer's RAM go into the
// workload's store under the pair's tag and are drawn into the target.
void renderToRAMLoadRows(State& state, Workload& workload, Framebuffer& framebuffer, RenderTarget& target,
                         uint32_t kind, uint8_t fmt, uint32_t tag) {
    if (framebuffer.loadedRows >= framebuffer.height) return;
    const uint32_t rowBytes = framebuffer.imageRowBytes(framebuffer.width);
    const uint64_t start = uint64_t(framebuffer.addressStart) + uint64_t(framebuffer.loadedRows) * rowBytes;
    const uint64_t end = std::min<uint64_t>(uint64_t(framebuffer.addressStart) + uint64_t(framebuffer.height) * rowBytes,
                                            qv::kRdramSize);
    if (start < end) {
        workload.ramChangeStore.store(tag, uint32_t(start), state.rdram + start, uint32_t(end - start));
    }
    const uint32_t rows = framebuffer.height - framebuffer.loadedRows;
    CommandWorker* worker = state.ext.framebufferGraphicsWorker;
    PooledTexture* image =
        framebuffer.copyStoredRAMToTexture(worker, workload.ramChangeStore, workload.texturePool, kind, fmt, tag,
                                           framebuffer.loadedRows, rows, state.ext.shaderLibrary);
    if (image != nullptr) {
        target.drawRAMChanges(worker, image, framebuffer.width, rows, framebuffer.loadedRows, state.ext.shaderLibrary);
    }
    framebuffer.loadedRows = framebuffer.height;
}

// A target that held the newest contents of the other kind is converted over.
void renderToRAMCopyLastWrite(State& state, Framebuffer& framebuffer, RenderTarget& target, uint32_t kind) {
    if (!framebuffer.lastWriteDiffers(kind)) return;
    const RenderTargetKey key{framebuffer.addressStart, framebuffer.width, framebuffer.siz,
                              framebuffer.lastWriteType == kRenderToRAMDepthKind ? kRenderTargetUsageDepth
                                                                                 : kRenderTargetUsageColor};
    RenderTarget* source = state.renderTargetManager.get(key);
    if (source != nullptr && !source->isEmpty()) {
        target.copyFromTargetOverRect(state.ext.framebufferGraphicsWorker, source, framebuffer.lastWriteRect,
                                      state.ext.shaderLibrary);
    }
    framebuffer.clearLastWrite();
}

// The end of the tiles that the draws of the pairs before `pairEnd` sample
// (a draw without tiles may hold an index left from an earlier frame).
uint32_t renderToRAMTilesEnd(const Workload& workload, uint32_t pairEnd) {
    uint64_t end = 0;
    for (uint32_t i = 0; i < pairEnd; ++i) {
        const WorkloadFramebufferPair& pair = workload.framebufferPairs[i];
        for (uint32_t p = 0; p < pair.projectionCount; ++p) {
            const Projection& projection = pair.projections[p];
            for (uint32_t d = 0; d < projection.drawCallCount; ++d) {
                const DrawCall& call = projection.drawCalls[d];
                if (call.tileCount > 0) end = std::max(end, uint64_t(call.tileIndex) + call.tileCount);
            }
        }
    }
    return uint32_t(std::min<uint64_t>(end, workload.callTiles.size()));
}

}  // namespace

void State::beginRenderToRAMRecording(const Workload& workload) {
    ext.framebufferGraphicsWorker->commandList->begin();
    framebufferRenderer->updateDummyTargets(ext.framebufferGraphicsWorker, 0, workload.ditherNoiseStrength,
                                            renderTargetManager.multisampling);
}

void State::renderFrameToRAM(Workload& workload) {
    ext.textureCache->holdEvictions();
    texturePool.resetUsage();
    framebufferManager.resetOperationCount();
    renderedPairCount = 0;
    resolvedTileCount = 0;
    beginRenderToRAMRecording(workload);
    const bool copyWithGPU = ext.emulatorConfig == nullptr || ext.emulatorConfig->copyWithGPU;
    uint64_t loadCounter = 0;
    uint64_t tileCounter = 0;
    for (uint32_t i = 0; i < workload.framebufferPairCount; ++i) {
        WorkloadFramebufferPair& pair = workload.framebufferPairs[i];
        if (!copyWithGPU) pair.syncRequired = i != 0 ? 1 : 0;
        if (pair.syncRequired) {
            renderFramebufferPairs(i);
            beginRenderToRAMRecording(workload);
        }
        replayTextureLoads(workload, pair, loadCounter, tileCounter);
    }
    renderFramebufferPairs(workload.framebufferPairCount);
}

void State::renderFramebufferPairs(uint32_t n) {
    Workload& workload = currentWorkload();
    CommandWorker* worker = ext.framebufferGraphicsWorker;
    const ShaderLibrary* library = ext.shaderLibrary;
    const uint32_t first = std::min(renderedPairCount, workload.framebufferPairCount);
    const uint32_t last = std::min(n, workload.framebufferPairCount);

    // 1. The pairs' targets at the console's resolution, each pair's sized
    // before its tile copies and reinterpretations get their textures and
    // sources: a copy of a picture an earlier pair draws finds that pair's
    // target, where a target the copy created would be cleared and reloaded
    // from RAM after the pair drew into it. Every target is sized before
    // the framebuffer objects are taken, so that a target a later pair
    // grows (the shared dummy depth target) never drops the object an
    // earlier pair was given.
    std::set<RenderTarget*> resized;
    struct PairTargets {
        uint32_t index = 0;
        uint32_t rendererIndex = 0;
        uint32_t height = 0;
        Framebuffer* color = nullptr;
        Framebuffer* depth = nullptr;
        RenderTarget* colorTarget = nullptr;
        RenderTarget* depthTarget = nullptr;
    };
    std::vector<PairTargets> rendered;
    auto prepareTileOperations = [&](const WorkloadFramebufferPair& pair) {
        framebufferManager.performTileOperations(worker, pair.startOperations, {1.0f, 1.0f}, renderTargetManager,
                                                 resized);
        framebufferManager.performTileOperations(worker, pair.endOperations, {1.0f, 1.0f}, renderTargetManager,
                                                 resized);
    };
    for (uint32_t i = first; i < last; ++i) {
        const WorkloadFramebufferPair& pair = workload.framebufferPairs[i];
        if (pair.drawColorRect.isEmpty()) {
            prepareTileOperations(pair);
            continue;
        }
        PairTargets targets;
        targets.index = i;
        targets.height = static_cast<uint32_t>(std::max(pair.drawColorRect.bottom(true), 0));
        targets.color = &framebufferManager.get(pair.colorAddress, pair.colorSiz, pair.colorWidth, targets.height);
        if (pair.depthRead || pair.depthWrite) {
            targets.depth = &framebufferManager.get(pair.depthAddress, 2, pair.colorWidth, targets.height);
        }
        // Their conversions start a new ring (nothing of it is recorded yet):
        // the read-back entries of this call are the only ones step 5 reads.
        targets.color->converter.resetUploadRing();
        if (targets.depth != nullptr) targets.depth->converter.resetUploadRing();
        const uint32_t width = pair.colorWidth;
        const uint32_t height = std::max(targets.color->height, 1u);
        targets.colorTarget = renderTargetManager.get(
            {targets.color->addressStart, targets.color->width, targets.color->siz, kRenderTargetUsageColor});
        if (targets.colorTarget->resize(worker, width, height)) {
            resized.insert(targets.colorTarget);
            targets.color->loadedRows = 0;
        }
        if (targets.depth != nullptr) {
            targets.depthTarget = renderTargetManager.get(
                {targets.depth->addressStart, targets.depth->width, 2, kRenderTargetUsageDepth});
            if (targets.depthTarget->resize(worker, width, height)) {
                resized.insert(targets.depthTarget);
                targets.depth->loadedRows = 0;
            }
        } else {
            if (dummyDepthTarget == nullptr) {
                dummyDepthTarget = std::make_unique<RenderTarget>(0, kRenderTargetUsageDepth,
                                                                  renderTargetManager.multisampling,
                                                                  renderTargetManager.usesHDR);
            }
            if (dummyDepthTarget->resize(worker, width, height)) resized.insert(dummyDepthTarget.get());
            targets.depthTarget = dummyDepthTarget.get();
        }
        rendered.push_back(targets);
        prepareTileOperations(pair);
    }
    for (RenderTarget* target : resized) framebufferObjectCache->removeTarget(target);
    resized.clear();
    for (PairTargets& targets : rendered) {
        const WorkloadFramebufferPair& pair = workload.framebufferPairs[targets.index];
        const uint32_t width = pair.colorWidth;
        FramebufferObjectDescription description;
        description.colorKey = {targets.color->addressStart, targets.color->width, targets.color->siz,
                                kRenderTargetUsageColor};
        if (targets.depth != nullptr) {
            description.depthKey = {targets.depth->addressStart, targets.depth->width, 2, kRenderTargetUsageDepth};
        }
        FramebufferPairParams params;
        params.worker = worker;
        params.framebufferObject = framebufferObjectCache->get(description, targets.colorTarget, targets.depthTarget);
        params.workload = &workload;
        params.pairIndex = targets.index;
        params.framebufferWidth = width;
        params.framebufferHeight = targets.height;
        params.targetWidth = targets.colorTarget->width;
        params.targetHeight = targets.colorTarget->height;
        params.debugId = workload.debugId;
        params.drawCount = static_cast<uint32_t>(std::max(pair.drawCallCount, 0));
        params.shaderCache = ext.rasterShaderCache;
        params.uber = ext.rasterShaderCache != nullptr ? ext.rasterShaderCache->getUber() : nullptr;
        targets.rendererIndex = framebufferRenderer->pairCount;
        framebufferRenderer->addFramebufferPair(params);
    }

    // 2. The frame's buffers and the tiles of the pairs rendered since the
    // last call. Later pairs' tiles wait for their call: their textures are
    // known only once their loads are replayed.
    ext.textureCache->waitForUploadQueue();
    framebufferRenderer->beginFrame(ext.textureCache);
    const uint32_t tileEnd = std::max(resolvedTileCount, renderToRAMTilesEnd(workload, last));
    if (resolvedTileCount < tileEnd) {
        framebufferRenderer->resolveTileTextures(
            workload.callTiles.data() + resolvedTileCount, tileEnd - resolvedTileCount,
            reinterpret_cast<GPUTile*>(workload.gpuTiles.data() + resolvedTileCount), &framebufferManager,
            ext.textureCache, workloadIdCounter, resolvedTileCount);
    }
    workload.uploadRanges[GPUTiles] = {0, tileEnd};
    resolvedTileCount = tileEnd;
    ext.workloadUploader->submit(ext.device, {workload.uploadRequest(GPUTiles, 4, {})});
    std::vector<BufferUploader*> waitList{ext.workloadUploader};
    RSPProcessor* vertexPass = nullptr;
    if (first == 0 && !vertexPassDone) {
        waitList.push_back(ext.drawDataUploader);
        waitList.push_back(ext.transformsUploader);
        vertexPass = rspProcessor.get();
        vertexPassDone = true;
    }
    framebufferRenderer->uploadBuffers(worker, workload.drawBuffers.data(), workload.outputBuffers.data());
    framebufferRenderer->endFrame(worker, waitList, vertexPass, nullptr, workload.outputBuffers.data());

    // 3. Each pair: its operations, its targets' earlier contents, its draws.
    for (const PairTargets& targets : rendered) {
        WorkloadFramebufferPair& pair = workload.framebufferPairs[targets.index];
        framebufferManager.performWriteChanges(worker, workload.texturePool, &workload.ramChangeStore, library,
                                               ext.textureCache, pair.startOperations, renderTargetManager,
                                               {1.0f, 1.0f}, targets.index, workloadIdCounter);
        if (pair.colorChanged) {
            targets.color->clearLastWrite();
            targets.colorTarget->clearColorTarget(worker);
            targets.color->loadedRows = 0;
        } else {
            renderToRAMCopyLastWrite(*this, *targets.color, *targets.colorTarget, kRenderToRAMColorKind);
        }
        renderToRAMLoadRows(*this, workload, *targets.color, *targets.colorTarget, kRenderToRAMColorKind,
                            pair.colorFmt, targets.index);
        if (targets.depth != nullptr) {
            if (pair.depthChanged) {
                targets.depth->clearLastWrite();
                targets.depthTarget->clearDepthTarget(worker);
                targets.depth->loadedRows = 0;
            } else {
                renderToRAMCopyLastWrite(*this, *targets.depth, *targets.depthTarget, kRenderToRAMDepthKind);
            }
            renderToRAMLoadRows(*this, workload, *targets.depth, *targets.depthTarget, kRenderToRAMDepthKind,
                                kRenderToRAMDepthFormat, targets.index);
        }
        framebufferRenderer->recordFramebufferPair(worker, targets.rendererIndex);
        targets.color->copyTargetToReadback(worker, targets.colorTarget, targets.color->width, 0, targets.height,
                                            pair.colorFmt, uint32_t(workloadIdCounter), library);
        // The areas the pair drew (at scale 1, target pixels are the console's):
        // a later pair that takes the framebuffer as the other kind converts them.
        targets.color->lastWriteRect.merge(pair.drawColorRect);
        targets.color->lastWriteType = kRenderToRAMColorKind;
        if (targets.depth != nullptr && pair.depthWrite) {
            targets.depth->copyTargetToReadback(worker, targets.depthTarget, targets.depth->width, 0, targets.height,
                                                kRenderToRAMDepthFormat, uint32_t(workloadIdCounter), library);
            if (!pair.drawDepthRect.isNull()) {
                targets.depth->lastWriteRect.merge(pair.drawDepthRect);
                targets.depth->lastWriteType = kRenderToRAMDepthKind;
            }
        }
        framebufferManager.performWriteChanges(worker, workload.texturePool, &workload.ramChangeStore, library,
                                               ext.textureCache, pair.endOperations, renderTargetManager,
                                               {1.0f, 1.0f}, targets.index, workloadIdCounter);
    }

    // 4. Run it all and wait.
    worker->commandList->end();
    framebufferRenderer->waitForUploads();
    worker->execute();
    worker->wait();

    // 5. The read-back rows go to guest RAM, never past its end.
    const std::span<uint8_t> guestRam(rdram, qv::kRdramSize);
    for (const PairTargets& targets : rendered) {
        const WorkloadFramebufferPair& pair = workload.framebufferPairs[targets.index];
        const uint32_t height = std::min(targets.height, targets.color->height);
        targets.color->copyReadbackToRAM(guestRam, targets.color->width, 0, height);
        if (targets.depth != nullptr && pair.depthWrite) {
            targets.depth->copyReadbackToRAM(guestRam, targets.depth->width, 0, std::min(height, targets.depth->height));
        }
    }
    renderedPairCount = last;
}

void State::finishRenderToRAM() {
    ext.textureCache->releaseEvictions();
    framebufferManager.hashModifiedFramebuffers(rdram);
    framebufferRenderer->beginRecords(0, 1.0f);
    vertexPassDone = false;
    ramSyncPending = true;
}

}  // namespace Kiln
