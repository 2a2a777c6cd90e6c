#include "renderer/gpu/present_queue.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "renderer/base/application_window.h"
#include "renderer/base/thread_utilities.h"
#include "renderer/frame/draw_hooks.h"
#include "renderer/frame/guest_memory_view.h"
#include "renderer/gpu/presentation_trace.h"
#include "renderer/gpu/queue_shared_state.h"
#include "renderer/gpu/ring_cursors.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_swap_chain.h"
#include "renderer/rhi/render_sync.h"

namespace Kiln {

namespace {

int64_t presentSteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The framebuffer was shown with one of the recent VI states of this geometry.
bool presentMatchesHistory(const Framebuffer& framebuffer, const VIHistory& history, const VI& vi) {
    for (const VIHistory::Entry& entry : history.entries) {
        if (framebuffer.addressStart == entry.vi.framebufferAddress() && framebuffer.width == entry.framebufferWidth &&
            framebuffer.siz == entry.vi.framebufferSiz() && entry.vi.sameGeometry(vi)) {
            return true;
        }
    }
    return false;
}

// The selection trace's line; under the render-target-list mutex, which
// guards the modified framebuffers.
void traceSelection(QueueSharedState& shared, const VI& vi, const Framebuffer& chosen, uint32_t frames,
                    const PresentBatch& batch) {
    uint32_t batchCount = 0;
    uint32_t available = 0;
    {
        std::lock_guard batchLock(shared.batchMutex);
        batchCount = batch.batchCount;
        available = batch.available;
    }
    const std::vector<uint32_t>& modified = shared.modifiedFramebuffers;
    const bool among = std::find(modified.begin(), modified.end(), chosen.addressStart) != modified.end();
    qv::trace_present_selection(vi.framebufferAddress(), chosen.addressStart, static_cast<int32_t>(frames),
                                static_cast<int32_t>(batchCount), static_cast<int32_t>(available),
                                chosen.selectedForPresent, static_cast<int32_t>(modified.size()), among);
}

}  // namespace

PresentQueue::PresentQueue() = default;

PresentQueue::~PresentQueue() {
    stop();
    inspector.reset();
}

void PresentQueue::setup(const External& links) {
    ext = links;
    viRenderer = std::make_unique<VIRenderer>();
    running = true;
    thread = std::thread([this] { threadLoop(); });
}

void PresentQueue::stop() {
    const bool started = thread.joinable();
    running = false;
    wakeWaiters(ringMutex, ringCondition);
    wakeWaiters(presentedIdMutex, presentedIdCondition);
    if (ext.sharedQueueState != nullptr) ext.sharedQueueState->wakeBatchWaiters();
    // The present thread may wait for a workload; the workload queue is still
    // there while this queue's thread runs.
    if (started && ext.workloadQueue != nullptr) {
        wakeWaiters(ext.workloadQueue->processedIdMutex, ext.workloadQueue->processedIdCondition);
    }
    if (thread.joinable()) thread.join();
    wakeWaiters(presentedIdMutex, presentedIdCondition);
}

void PresentQueue::advanceWriteCursor() {
    advanceRingWriteCursor(ringMutex, ringCondition, writeCursor, barrierCursor, running);
}

void PresentQueue::repeatLastPresent() { rewindRingReadCursor(ringMutex, ringCondition, readCursor, previousCursor()); }

void PresentQueue::waitForPresentId(uint64_t id) { waitForPresentId(id, running); }

void PresentQueue::waitForPresentId(uint64_t id, const std::atomic<bool>& callerRunning) {
    waitForRingId(presentedIdMutex, presentedIdCondition, presentedId, id, running, callerRunning);
}

void PresentQueue::waitForIdle() { std::lock_guard lock(busyMutex); }

void PresentQueue::markPresented(const Present& present) {
    {
        std::lock_guard lock(presentedIdMutex);
        presentedId = present.presentId;
    }
    presentedIdCondition.notify_all();
}

void PresentQueue::measureRefreshRate(uint32_t lastSwapChainRefreshRate) {
    if (ext.appWindow == nullptr) return;
    ext.appWindow->measureRefreshRate();
    QueueSharedState& shared = *ext.sharedQueueState;
    std::lock_guard lock(shared.configurationMutex);
    shared.displayRefreshRate = std::min(lastSwapChainRefreshRate, ext.appWindow->refreshRate());
}

void PresentQueue::maintainSwapChain(bool& swapChainValid, uint32_t& lastSwapChainRefreshRate, bool displayTiming) {
    rhi::RenderSwapChain* swapChain = ext.swapChain;
    QueueSharedState& shared = *ext.sharedQueueState;
    if (!swapChain->needsResize() && swapChainValid) {
        if (ext.appWindow != nullptr && ext.appWindow->updateWindowPosition()) {
            measureRefreshRate(lastSwapChainRefreshRate);
        }
    } else {
        // Nothing of the old images may still be in flight.
        CommandWorker* worker = ext.presentGraphicsWorker;
        worker->commandList->begin();
        worker->commandList->end();
        worker->execute();
        worker->wait();
        // The framebuffers hold views of the old images: they go first.
        swapChainFramebuffers.clear();
        swapChainValid = swapChain->resize();
        if (swapChainValid) {
            {
                std::lock_guard lock(shared.configurationMutex);
                if (swapChain->getWidth() != shared.swapChainWidth || swapChain->getHeight() != shared.swapChainHeight) {
                    shared.swapChainWidth = swapChain->getWidth();
                    shared.swapChainHeight = swapChain->getHeight();
                    shared.swapChainChanged = true;
                }
            }
            while (releaseSemaphores.size() < swapChain->getTextureCount()) {
                releaseSemaphores.push_back(ext.device->createCommandSemaphore());
            }
        }
        measureRefreshRate(lastSwapChainRefreshRate);
    }
    if (displayTiming) {
        uint32_t rate = swapChain->getRefreshRate();
        if (rate == 0) rate = 0xFFFFFFFF;
        if (rate != lastSwapChainRefreshRate) {
            const uint32_t windowRate = ext.appWindow != nullptr ? ext.appWindow->refreshRate() : rate;
            std::lock_guard lock(shared.configurationMutex);
            shared.displayRefreshRate = std::min(rate, windowRate);
            lastSwapChainRefreshRate = rate;
        }
    }
}

void PresentQueue::threadLoop() {
    applyThreadName("Kiln Present");
    rhi::RenderSwapChain* swapChain = ext.swapChain;
    bool displayTiming = false;
    if (swapChain != nullptr) {
        acquireSemaphore = ext.device->createCommandSemaphore();
        while (releaseSemaphores.size() < swapChain->getTextureCount()) {
            releaseSemaphores.push_back(ext.device->createCommandSemaphore());
        }
        presentWaitSupported = ext.device->getCapabilities().presentWait;
        displayTiming = ext.device->getCapabilities().displayTiming;
    }
    uint32_t lastSwapChainRefreshRate = 0xFFFFFFFF;
    bool swapChainValid = swapChain != nullptr && !swapChain->needsResize();
    QueueSharedState& shared = *ext.sharedQueueState;

    while (running) {
        uint32_t index = 0;
        bool morePending = false;
        {
            std::unique_lock lock(ringMutex);
            ringCondition.wait(lock, [&] { return readCursor != writeCursor || !running; });
            if (!running) break;
            index = readCursor;
            readCursor = (readCursor + 1) & 3;
            morePending = writeCursor != readCursor;
        }
        std::lock_guard busyLock(busyMutex);
        Present& present = presents[index];
        if (swapChain != nullptr) maintainSwapChain(swapChainValid, lastSwapChainRefreshRate, displayTiming);
        // A request with others queued behind it would be shown late: it only
        // releases its batch. Without a swap chain area nothing is shown.
        bool skip = morePending || swapChain == nullptr || swapChain->isEmpty();
        // The wait also ends when the workload queue stops, its thread maybe
        // still recording the workload into the very targets the request
        // shows: a request whose workload was not drawn is released unshown.
        if (ext.workloadQueue != nullptr && !ext.workloadQueue->waitForWorkloadId(present.workloadId, running)) {
            skip = true;
        }
        if (!running) break;
        if (!skip) {
            presentOne(present, swapChainValid);
        } else {
            {
                std::lock_guard batchLock(shared.batchMutex);
                PresentBatch& batch = shared.presentBatches[shared.batchIndex];
                batch.consumed = batch.batchCount;
            }
            shared.batchCondition.notify_all();
            markPresented(present);
            skippedRequests += 1;
        }
        if (!present.repeat) {
            if (!present.framebufferOperations.empty()) {
                std::lock_guard ramLock(ramOperationsMutex);
                const FramebufferOperation& first = present.framebufferOperations.front();
                if (first.kind == FramebufferOperation::WriteChanges) texturePools[1].release(first.writeChanges.textureId);
                present.framebufferOperations.clear();
            }
            {
                std::lock_guard ringLock(ringMutex);
                barrierCursor = (barrierCursor + 1) & 3;
            }
            ringCondition.notify_all();
        }
    }

    // The acquired image is never left pending.
    if (swapChain != nullptr && !swapChain->isEmpty() && swapChainValid) {
        uint32_t imageIndex = 0;
        if (swapChain->acquireTexture(acquireSemaphore.get(), &imageIndex)) {
            CommandWorker* worker = ext.presentGraphicsWorker;
            rhi::RenderCommandList* list = worker->commandList.get();
            list->begin();
            list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                           rhi::RenderTextureBarrier{swapChain->getTexture(imageIndex), rhi::RenderTextureLayout::COLOR_WRITE});
            list->end();
            rhi::RenderCommandList* lists[] = {list};
            rhi::RenderCommandSemaphore* waits[] = {acquireSemaphore.get()};
            worker->commandQueue->executeCommandLists(lists, 1, waits, 1, nullptr, 0, worker->commandFence.get());
            worker->commandQueue->waitForCommandFence(worker->commandFence.get());
        }
    }
}

void PresentQueue::presentOne(const Present& present, bool& swapChainValid) {
    QueueSharedState& shared = *ext.sharedQueueState;
    FramebufferManager& framebuffers = shared.framebufferManager;
    RenderTargetManager& targets = shared.renderTargetManager;
    CommandWorker* worker = ext.presentGraphicsWorker;

    std::array<float, 4> resolutionScale{};
    int32_t presentationMode = 0;
    bool removeBlackBorders = false;
    int32_t filtering = 1;
    uint32_t gameRate = 0;
    uint32_t targetRate = 0;
    {
        std::lock_guard lock(shared.configurationMutex);
        resolutionScale = shared.resolutionScale;
        presentationMode = shared.enhancementConfig.presentationMode;
        removeBlackBorders = shared.enhancementConfig.removeBlackBorders;
        filtering = static_cast<int32_t>(shared.userConfig.filtering);
        gameRate = shared.gameRate;
        targetRate = shared.targetRate;
    }
    // A scale that is zero or not finite counts as 1.
    for (uint32_t i = 0; i < 2; ++i) {
        if (!(resolutionScale[i] > 0.0f) || !std::isfinite(resolutionScale[i])) resolutionScale[i] = 1.0f;
    }
    const uint32_t sampleCount = targets.multisampling.sampleCount;
    PresentBatch* batch = nullptr;
    {
        std::lock_guard lock(shared.batchMutex);
        batch = &shared.presentBatches[shared.batchIndex];
    }
    uint32_t n = 1;
    std::unique_lock targetLock(shared.renderTargetMutex, std::defer_lock);

    if (!present.framebufferOperations.empty()) {
        std::lock_guard ramLock(ramOperationsMutex);
        std::lock_guard renderLock(shared.renderTargetMutex);
        CommandWorkerExecution execution(worker);
        framebuffers.performOperations(worker, texturePools[1], nullptr, ext.shaderLibrary, nullptr,
                                       present.framebufferOperations, targets,
                                       {resolutionScale[0], resolutionScale[1]}, 0, 0);
    }

    RenderTarget* target = nullptr;
    const std::array<uint32_t, 2> viSize = present.vi.framebufferSize();
    if (present.vi.visible() && viSize[0] != 0 && viSize[1] != 0) {
        std::unique_lock listLock(shared.renderTargetListMutex);
        Framebuffer* shown = showRDRAM ? nullptr : framebuffers.find(present.vi.framebufferAddress());
        if (shown != nullptr) {
            Framebuffer* candidate = shown;
            if (present.forcedValid) {
                if (Framebuffer* forced = framebuffers.find(present.forcedAddress)) candidate = forced;
            }
            Framebuffer* chosen = candidate;
            for (const uint32_t address : shared.modifiedFramebuffers) {
                Framebuffer* framebuffer = framebuffers.find(address);
                if (framebuffer == nullptr) continue;
                framebuffer->selectedForPresent = false;
                if (presentationMode == EnhancementConfiguration::SkipBuffering && !present.forcedValid &&
                    presentMatchesHistory(*framebuffer, viHistory, present.vi)) {
                    chosen = framebuffer;
                    framebuffer->selectedForPresent = true;
                    break;
                }
                if (framebuffer == candidate) {
                    candidate->selectedForPresent = true;
                    break;
                }
            }
            bool redrawnMeanwhile = !chosen->selectedForPresent;
            if (chosen->selectedForPresent) {
                std::lock_guard batchLock(shared.batchMutex);
                // A batch not planned yet still shows the request once.
                n = std::max(batch->batchCount, 1u);
                // The batch's later frames redraw every framebuffer but the
                // interpolated one into its own target.
                redrawnMeanwhile = sampleCount < 2 && batch->batchCount > 1 &&
                                   batch->interpolatedAddress != chosen->addressStart;
            }
            if (redrawnMeanwhile) {
                // Its target may be rewritten by the workload thread meanwhile.
                targetLock.lock();
            }
            if (qv::selection_trace_enabled()) traceSelection(shared, present.vi, *chosen, n, *batch);
            lastChosenAddress = chosen->addressStart;
            // The framebuffer's own targets: while the workload thread draws
            // a later frame of the batch, an override stands in for this key.
            const RenderTargetKey key{chosen->addressStart, chosen->width, chosen->siz, kRenderTargetUsageColor};
            target = targets.get(key, true);
            if (target->isEmpty()) {
                target = nullptr;
            } else if (chosen->lastWriteDiffers(kRenderTargetUsageColor)) {
                RenderTarget* other = targets.get({key.address, key.width, key.siz, chosen->lastWriteType}, true);
                if (other != nullptr && !other->isEmpty()) {
                    CommandWorkerExecution execution(worker);
                    target->copyFromTargetOverRect(worker, other, chosen->lastWriteRect, ext.shaderLibrary);
                }
            }
            if (!present.repeat && present.vi.differsFrom(viHistory.current().vi)) {
                viHistory.push(present.vi, shown->width);
            }
        } else {
            listLock.unlock();
            // No framebuffer at the origin: show the RDRAM copy, as many whole
            // rows as it holds.
            const uint32_t siz = present.vi.framebufferSiz();
            const uint32_t width = viSize[0];
            const uint32_t rowBytes = imageRowBytes(width, static_cast<uint8_t>(siz));
            const uint32_t rows = rowBytes == 0 ? 0
                                                : std::min<uint32_t>(viSize[1], static_cast<uint32_t>(
                                                                                    present.ramBytes.size() / rowBytes));
            scratchFramebuffer.addressStart = present.vi.registers[VI::Origin];
            scratchFramebuffer.width = width;
            scratchFramebuffer.height = viSize[1];
            scratchFramebuffer.siz = static_cast<uint8_t>(siz);
            scratchFramebuffer.addressEnd = scratchFramebuffer.addressStart + viSize[1] * rowBytes;
            targetLock.lock();
            target = targets.get({scratchFramebuffer.addressStart, width, siz, kRenderTargetUsageColor});
            target->resize(worker, width, viSize[1]);
            target->resolutionScale = {1.0f, 1.0f};
            target->downsampleMultiplier = 1;
            scratchFramebuffer.converter.resetUploadRing();
            {
                CommandWorkerExecution execution(worker);
                target->clearColorTarget(worker);
                if (rows > 0) {
                    const GuestMemoryView memory(present.ramBytes.data(), rows * rowBytes);
                    PooledTexture* converted = scratchFramebuffer.copyRAMToTexture(
                        worker, texturePools[0], kPooledTextureColor, 0, memory, 0, 0, rows, ext.shaderLibrary);
                    if (converted != nullptr) {
                        target->drawRAMChanges(worker, converted, width, rows, 0, ext.shaderLibrary);
                    }
                }
            }
            texturePools[0].resetUsage();
            if (!present.repeat && present.vi.differsFrom(viHistory.current().vi)) {
                viHistory.push(present.vi, present.vi.registers[VI::Width]);
            }
            lastChosenAddress = 0;
        }
    }

    rhi::RenderSwapChain* swapChain = ext.swapChain;
    if (swapChain != nullptr && swapChainFramebuffers.empty()) {
        for (uint32_t i = 0; i < swapChain->getTextureCount(); ++i) {
            swapChainFramebuffers.push_back(ext.device->createFramebuffer({{swapChain->getTexture(i)}, nullptr}));
        }
    }

    for (uint32_t i = 0; i < n; ++i) {
        uint32_t newConsumed = 0;
        RenderTarget* frameTarget = target;
        if (n < 2) {
            newConsumed = n == 1 ? batch->batchCount : 0;
        } else if (!(sampleCount < 2 && i == 0)) {
            // Frame 0 of a single-sample batch is the framebuffer's own target.
            const uint32_t j = sampleCount < 2 ? i - 1 : i;
            std::unique_lock batchLock(shared.batchMutex);
            shared.batchCondition.wait(batchLock, [&] {
                return batch->available > j || (batch->available == j && batch->final) || !running;
            });
            if (!running) break;
            if (batch->available <= j) {
                presentationSkips += n - i;
                qv::trace_render_skip(qv::kRenderSkipPresentation, n - i);
                n = std::min(i + 1, batch->available);
                newConsumed = batch->batchCount;
            } else {
                newConsumed = batch->consumed + 1;
            }
            frameTarget = i < n ? shared.interpolationTargets[j].get() : nullptr;
        }

        bool drawn = false;
        uint32_t imageIndex = 0;
        if (i < n && swapChainValid && swapChain != nullptr) {
            swapChainValid = swapChain->acquireTexture(acquireSemaphore.get(), &imageIndex);
            if (swapChainValid) {
                rhi::RenderCommandList* list = worker->commandList.get();
                rhi::RenderTexture* image = swapChain->getTexture(imageIndex);
                list->begin();
                rhi::RenderTexture* source = nullptr;
                uint32_t sourceWidth = 0;
                uint32_t sourceHeight = 0;
                if (frameTarget != nullptr) {
                    if (frameTarget->downsampleMultiplier < 2) {
                        frameTarget->resolveTarget(worker, ext.shaderLibrary);
                        source = frameTarget->getReadableTexture();
                        sourceWidth = frameTarget->width;
                        sourceHeight = frameTarget->height;
                    } else {
                        frameTarget->downsampleTarget(worker, ext.shaderLibrary);
                        source = frameTarget->downsampledTexture.get();
                        sourceWidth = frameTarget->width / frameTarget->downsampleMultiplier;
                        sourceHeight = frameTarget->height / frameTarget->downsampleMultiplier;
                    }
                    list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                                   rhi::RenderTextureBarrier{source, rhi::RenderTextureLayout::SHADER_READ});
                }
                list->barriers(rhi::RenderBarrierStage::GRAPHICS,
                               rhi::RenderTextureBarrier{image, rhi::RenderTextureLayout::COLOR_WRITE});
                list->setFramebuffer(swapChainFramebuffers[imageIndex].get());
                list->clearColor(0, rhi::RenderColor{0.0f, 0.0f, 0.0f, 1.0f});
                if (source != nullptr) {
                    VIPassParams params;
                    params.device = ext.device;
                    params.commandList = list;
                    params.texture = source;
                    params.swapChainWidth = swapChain->getWidth();
                    params.swapChainHeight = swapChain->getHeight();
                    params.shaderLibrary = ext.shaderLibrary;
                    params.textureFormat = frameTarget->format;
                    params.resolutionScale = {frameTarget->resolutionScale[0], frameTarget->resolutionScale[1], 0.0f,
                                              0.0f};
                    params.downsampleMultiplier = frameTarget->downsampleMultiplier;
                    params.textureWidth = sourceWidth;
                    params.textureHeight = sourceHeight;
                    params.filtering = filtering;
                    params.vi = present.vi;
                    params.removeBlackBorders = removeBlackBorders;
                    viRenderer->render(params);
                }
                if (const DrawHook& hook = getDrawHook()) hook(list, swapChainFramebuffers[imageIndex].get());
                {
                    std::lock_guard inspectorLock(inspectorMutex);
                    if (inspector != nullptr) inspector->draw(list);
                }
                list->setFramebuffer(nullptr);
                list->barriers(rhi::RenderBarrierStage::NONE,
                               rhi::RenderTextureBarrier{image, rhi::RenderTextureLayout::PRESENT});
                list->end();
                rhi::RenderCommandList* lists[] = {list};
                rhi::RenderCommandSemaphore* waits[] = {acquireSemaphore.get()};
                rhi::RenderCommandSemaphore* signals[] = {releaseSemaphores[imageIndex].get()};
                worker->commandQueue->executeCommandLists(lists, 1, waits, 1, signals, 1, worker->commandFence.get());
                worker->commandQueue->waitForCommandFence(worker->commandFence.get());
                drawn = true;
            }
        }
        if (targetLock.owns_lock()) targetLock.unlock();
        if (newConsumed != 0) {
            {
                std::lock_guard batchLock(shared.batchMutex);
                batch->consumed = newConsumed;
            }
            shared.batchCondition.notify_all();
        }
        if (i == 0) markPresented(present);
        if (drawn && swapChainValid) {
            if (lastPresentTime != 0 && targetRate != 0 && gameRate < targetRate) {
                preciseSleepUntil(static_cast<int64_t>(lastPresentTime + 1000000000ull / targetRate));
            }
            if (presentWaitSupported) swapChain->wait();
            lastPresentTime = static_cast<uint64_t>(presentSteadyNanoseconds());
            rhi::RenderCommandSemaphore* signals[] = {releaseSemaphores[imageIndex].get()};
            swapChainValid = swapChain->present(imageIndex, signals, 1);
            qv::trace_present_submission(swapChainValid);
            presentedImages += 1;
            presentTimer.logAndRestart();
        }
    }
}

}  // namespace Kiln
