#include "renderer/gpu/workload_queue.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "renderer/base/thread_utilities.h"
#include "renderer/gpu/frame_cost_trace.h"
#include "renderer/gpu/framebuffer_object_cache.h"
#include "renderer/gpu/framebuffer_renderer.h"
#include "renderer/gpu/present_queue.h"
#include "renderer/gpu/presentation_trace.h"
#include "renderer/gpu/queue_shared_state.h"
#include "renderer/gpu/raster_shader_cache.h"
#include "renderer/gpu/ring_cursors.h"
#include "renderer/gpu/rsp_processor.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_command_list.h"
#include "renderer/rhi/render_command_queue.h"
#include "renderer/rhi/render_device.h"
#include "renderer/rhi/render_query_pool.h"
#include "renderer/textures/texture_cache.h"

namespace Kiln {

namespace {

int64_t workloadSteadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

float workloadWeight(int64_t gameTotal, int64_t targetTotal, uint32_t targetRate) {
    const double weight = static_cast<double>(gameTotal - targetTotal + static_cast<int64_t>(targetRate)) /
                          static_cast<double>(targetRate);
    return static_cast<float>(std::clamp(weight, 0.0, 1.0));
}

// A debugger limit names the last pair or draw call drawn; past the count it
// draws them all, as does a negative one.
uint32_t workloadDebuggerLimit(uint32_t count, int32_t limit) {
    if (limit < 0) return count;
    return static_cast<uint32_t>(std::min<int64_t>(static_cast<int64_t>(limit) + 1, count));
}

float workloadTimeStep(uint32_t rate) { return rate == 0 ? 1.0f / 30.0f : 1.0f / static_cast<float>(rate); }

// What the preparation of one pair found (the workload thread's, per frame).
struct WorkloadPairTargets {
    Framebuffer* colorFramebuffer = nullptr;
    Framebuffer* depthFramebuffer = nullptr;
    RenderTarget* colorTarget = nullptr;
    RenderTarget* depthTarget = nullptr;
    FramebufferObjectDescription description;
    uint32_t framebufferWidth = 0;  // the console's pixels
    uint32_t framebufferHeight = 0;
    ResolutionScale scale{1.0f, 1.0f};
    uint32_t multiplier = 1;
    uint32_t targetWidth = 0;
    uint32_t targetHeight = 0;
    uint32_t misalignX = 0;
};

// The frame recording's scratch, cleared at every workload and reused.
struct WorkloadFrameScratch {
    const Workload* workload = nullptr;
    FrameSettings settings;
    RenderTargetKey interpolationKey;
    uint32_t presentIndex = 0;
    WorkloadPairTargets pair;
    std::set<RenderTarget*> recreated;
    std::vector<std::pair<RenderTarget*, RenderTarget*>> targetPairs;  // colour, depth
    std::vector<BufferUploader*> waitList;
    std::vector<BufferUploadRequest> tileUpload;
    std::vector<rhi::RenderTextureBarrier> readable;  // a recorded pair's targets
};

thread_local WorkloadFrameScratch workloadFrameScratch;

}  // namespace

InterpolationPlan::Frames InterpolationPlan::plan(uint32_t gameRate, uint32_t targetRate, bool wanted) {
    Frames frames;
    frames.timeStep = workloadTimeStep(gameRate);
    if (targetRate == 0) return frames;
    const bool on = wanted && gameRate != 0 && targetRate > gameRate;
    if (!on || gameRate != lastGameRate || targetRate != lastTargetRate) {
        targetTotal = 0;
        gameTotal = 0;
        lastGameRate = gameRate;
        lastTargetRate = targetRate;
    }
    if (!on) return frames;
    frames.interpolate = true;
    targetTotal += targetRate;
    int64_t count = (targetTotal - gameTotal) / static_cast<int64_t>(gameRate);
    frames.timeStep = workloadTimeStep(targetRate);
    if (count > 1 && reduction) {
        gameTotal += gameRate;
        reductionSkips += 1;
        qv::trace_render_skip(qv::kRenderSkipReduction, 1);
        count -= 1;
        reduction = false;
    }
    frames.frameCount = static_cast<uint32_t>(std::max<int64_t>(count, 1));
    return frames;
}

std::array<float, 2> InterpolationPlan::nextWeights(uint32_t gameRate, uint32_t targetRate) {
    const float previous = workloadWeight(gameTotal, targetTotal, targetRate);
    gameTotal += gameRate;
    return {previous, workloadWeight(gameTotal, targetTotal, targetRate)};
}

WorkloadQueue::WorkloadQueue() : clockMicroseconds(workloadSteadyMicroseconds) {
    for (Workload& workload : workloads) workload.reset();
}

WorkloadQueue::~WorkloadQueue() {
    stop();
    // The framebuffer objects name the dummy depth target's and the render
    // targets' textures: they go first.
    framebufferObjectCache.reset();
}

void WorkloadQueue::setup(const External& links) {
    ext = links;
    rspProcessor = std::make_unique<RSPProcessor>(ext.device);
    rspWorldProcessor = std::make_unique<RSPWorldProcessor>(ext.device);
    framebufferRenderer = std::make_unique<FramebufferRenderer>(ext.shaderLibrary);
    framebufferObjectCache = std::make_unique<FramebufferObjectCache>(ext.device);
    queryPool = ext.device->createQueryPool(2);
    for (UploadSet& uploads : uploadSets) uploads.setup(ext.device);
    startThreads();
}

void WorkloadQueue::startThreads() {
    running = true;
    thread = std::thread([this] { threadLoop(); });
    idleThread = std::thread([this] { idleThreadLoop(); });
}

void WorkloadQueue::stop() {
    const bool started = thread.joinable() || idleThread.joinable();
    running = false;
    wakeWaiters(ringMutex, ringCondition);
    wakeWaiters(processedIdMutex, processedIdCondition);
    wakeWaiters(idleMutex, idleCondition);
    if (ext.sharedQueueState != nullptr) ext.sharedQueueState->wakeBatchWaiters();
    // The workload thread may wait for a present; the present queue is still
    // there while this queue's threads run.
    if (started && ext.presentQueue != nullptr) {
        wakeWaiters(ext.presentQueue->presentedIdMutex, ext.presentQueue->presentedIdCondition);
    }
    if (thread.joinable()) thread.join();
    if (idleThread.joinable()) idleThread.join();
    wakeWaiters(processedIdMutex, processedIdCondition);
}

void WorkloadQueue::advanceWriteCursor() {
    advanceRingWriteCursor(ringMutex, ringCondition, writeCursor, barrierCursor, running);
}

void WorkloadQueue::repeatLastWorkload() { rewindRingReadCursor(ringMutex, ringCondition, readCursor, previousCursor()); }

bool WorkloadQueue::waitForWorkloadId(uint64_t id) { return waitForWorkloadId(id, running); }

bool WorkloadQueue::waitForWorkloadId(uint64_t id, const std::atomic<bool>& callerRunning) {
    waitForRingId(processedIdMutex, processedIdCondition, processedWorkloadId, id, running, callerRunning);
    std::lock_guard lock(processedIdMutex);
    return processedWorkloadId >= id;
}

void WorkloadQueue::waitForIdle() { std::lock_guard lock(busyMutex); }

void WorkloadQueue::resetTargets() {
    if (framebufferObjectCache != nullptr) framebufferObjectCache->entries.clear();
    dummyDepthTarget.reset();
    if (framebufferRenderer != nullptr) framebufferRenderer->destroyDummyTargets();
}

void WorkloadQueue::updateFrameSettings(const uint32_t viSize[2]) {
    QueueSharedState& shared = *ext.sharedQueueState;
    std::lock_guard configurationLock(shared.configurationMutex);
    const UserConfiguration& config = shared.userConfig;
    const bool swapChainChanged = shared.swapChainChanged;
    shared.swapChainChanged = false;

    FrameSettings& settings = frameSettings;
    float referenceHeight = 240.0f;
    settings.nativeAspect = 4.0f / 3.0f;
    if (viSize[1] != 0) {
        settings.nativeAspect = static_cast<float>(viSize[0]) / static_cast<float>(viSize[1]);
        referenceHeight = static_cast<float>(std::max<uint32_t>(viSize[1], 60));
    }
    const uint32_t swapWidth = shared.swapChainWidth;
    const uint32_t swapHeight = shared.swapChainHeight;
    const bool hasSwapSize = swapWidth != 0 && swapHeight != 0;
    using Aspect = UserConfiguration::AspectRatio;
    switch (config.aspectRatio) {
        case Aspect::Original:
            settings.targetAspect = settings.nativeAspect;
            break;
        case Aspect::Expand:
            settings.targetAspect =
                hasSwapSize ? std::max(settings.nativeAspect, static_cast<float>(swapWidth) / static_cast<float>(swapHeight))
                            : settings.nativeAspect;
            break;
        case Aspect::Manual:
            settings.targetAspect = static_cast<float>(config.aspectTarget);
            break;
    }
    settings.extAspectPercentage = 0.0f;
    if (config.extAspectRatio == Aspect::Expand) {
        settings.extAspectPercentage = 1.0f;
    } else if (config.extAspectRatio == Aspect::Manual && hasSwapSize) {
        const float extended = static_cast<float>(config.extAspectTarget) - settings.nativeAspect;
        const float target = settings.targetAspect - settings.nativeAspect;
        if (extended > 0.0f && target > 0.0f) settings.extAspectPercentage = std::clamp(extended / target, 0.0f, 1.0f);
    }
    float scale = 1.0f;
    using Resolution = UserConfiguration::Resolution;
    if (config.resolution == Resolution::WindowIntegerScale && swapHeight != 0) {
        scale = std::max(1.0f, std::ceil(static_cast<float>(swapHeight) / referenceHeight));
    } else if (config.resolution == Resolution::Manual) {
        scale = static_cast<float>(config.resolutionMultiplier);
    }
    settings.aspectRatioScale = settings.targetAspect / settings.nativeAspect;
    settings.resolutionScale = {settings.aspectRatioScale * scale, scale, 0.0f, 0.0f};
    shared.resolutionScale = settings.resolutionScale;
    settings.downsampleMultiplier = static_cast<uint32_t>(std::max(config.downsampleMultiplier, 1));

    using Refresh = UserConfiguration::RefreshRate;
    const uint32_t display = shared.displayRefreshRate.load();
    settings.targetRate = 0;
    if (config.refreshRate == Refresh::Display) {
        settings.targetRate = display;
    } else if (config.refreshRate == Refresh::Manual) {
        settings.targetRate = static_cast<uint32_t>(std::max(config.refreshRateTarget, 0));
        if (display != 0 && display < settings.targetRate) settings.targetRate = display;
    }
    shared.targetRate = settings.targetRate;
    settings.postBlendNoise = shared.emulatorConfig.postBlendNoise;
    settings.postBlendNoiseNegative = shared.emulatorConfig.postBlendNoiseNegative;

    if (shared.recreateTargets || swapChainChanged) {
        {
            std::unique_lock batchLock(shared.batchMutex);
            shared.batchCondition.wait(batchLock, [&] {
                const PresentBatch& batch = shared.presentBatches[shared.batchIndex];
                return batch.consumed >= batch.available || !running;
            });
        }
        std::lock_guard listLock(shared.renderTargetListMutex);
        if (framebufferObjectCache != nullptr) framebufferObjectCache->entries.clear();
        shared.renderTargetManager.destroyAll();
        shared.framebufferManager.clearTileCopies();
        shared.recreateTargets = false;
        std::lock_guard batchLock(shared.batchMutex);
        shared.interpolationTargets.clear();
    }
    if (shared.configurationChanged) {
        {
            std::lock_guard idleLock(idleMutex);
            idleWorkActive = config.idleWorkActive;
        }
        idleCondition.notify_all();
    }
}

void WorkloadQueue::scanModifiedFramebuffers(const Workload& workload, RenderTargetKey& key, uint32_t& pairIndex) {
    QueueSharedState& shared = *ext.sharedQueueState;
    std::lock_guard listLock(shared.renderTargetListMutex);
    shared.modifiedFramebuffers.clear();
    shared.modifiedFramebufferSet.clear();
    for (uint32_t i = workload.framebufferPairCount; i-- > 0;) {
        const WorkloadFramebufferPair& pair = workload.framebufferPairs[i];
        if (pair.drawColorRect.isEmpty()) continue;
        if (shared.modifiedFramebufferSet.count(pair.colorAddress) != 0) continue;
        if (pair.allowsEarlySubmit()) {
            shared.modifiedFramebuffers.push_back(pair.colorAddress);
            const Framebuffer* framebuffer = shared.framebufferManager.find(pair.colorAddress);
            if (key.isEmpty() && framebuffer != nullptr && framebuffer->selectedForPresent) {
                key = {pair.colorAddress, pair.colorWidth, pair.colorSiz, kRenderTargetUsageColor};
                pairIndex = i;
            }
        }
        shared.modifiedFramebufferSet.insert(pair.colorAddress);
    }
}

void WorkloadQueue::threadLoop() {
    applyThreadName("Kiln Workload");
    while (running) {
        uint32_t index = 0;
        {
            std::unique_lock lock(ringMutex);
            ringCondition.wait(lock, [&] { return readCursor != writeCursor || !running; });
            if (!running) break;
            index = readCursor;
            readCursor = (readCursor + 1) & 3;
        }
        processWorkload(index);
    }
}

void WorkloadQueue::processWorkload(uint32_t index) {
    std::lock_guard busyLock(busyMutex);
    Workload& workload = workloads[index];
    if (ext.presentQueue != nullptr) ext.presentQueue->waitForPresentId(workload.presentId, running);
    if (!running) return;
    QueueSharedState& shared = *ext.sharedQueueState;

    const int64_t workloadStart = clockMicroseconds();
    ThreadCostClock cost;
    const bool costTraced = qv::frame_cost_trace_enabled();
    if (costTraced) cost.start();
    workloadTimer.start();
    updateFrameSettings(workload.viSize);

    // A new game frame moves the current record to the previous one; a repeat
    // keeps the pairing unless the current record holds another workload.
    const std::vector<uint32_t>& currentIndices = gameFrames[currentFrameIndex].workloadIndices;
    if (workload.repeat == 0 || (!currentIndices.empty() && currentIndices.front() != index)) {
        previousFrameIndex = currentFrameIndex;
        currentFrameIndex ^= 1;
    }
    GameFrame& currentFrame = gameFrames[currentFrameIndex];
    GameFrame& previousFrame = gameFrames[previousFrameIndex];
    FrameInterpolator::prepareFrame(currentFrame, workloads, &index, 1);

    RenderTargetKey interpolationKey;
    uint32_t interpolationPairIndex = 0;
    scanModifiedFramebuffers(workload, interpolationKey, interpolationPairIndex);

    // The interpolation plan.
    const uint32_t gameRate = workload.gameRate;
    const uint32_t targetRate = frameSettings.targetRate;
    bool uploadedVelocities = false;
    bool tilesChanged = false;
    bool lookAtsChanged = false;
    if (targetRate != 0) {
        matchingTimer.clear();
        matchingTimer.start();
        FrameInterpolator::matchFrames(currentFrame, ext.device, workloads, previousFrame, ext.uploaders[1],
                                       uploadedVelocities, tilesChanged, lookAtsChanged);
        matchingTimer.end();
        matchingTimer.log();
    }
    const InterpolationPlan::Frames frames =
        interpolationPlan.plan(gameRate, targetRate, workload.repeat == 0 && !interpolationKey.isEmpty());
    skips.reduction = interpolationPlan.reductionSkips;
    const uint32_t frameCount = frames.frameCount;
    {
        std::lock_guard configurationLock(shared.configurationMutex);
        shared.gameRate = gameRate;
    }

    // The batch this game frame's frames go into.
    bool newBatch = false;
    {
        std::unique_lock batchLock(shared.batchMutex);
        if (workload.presentId != lastPresentId) {
            shared.batchIndex ^= 1;
            lastPresentId = workload.presentId;
            newBatch = true;
        } else if (frames.interpolate) {
            shared.batchCondition.wait(batchLock, [&] {
                const PresentBatch& batch = shared.presentBatches[shared.batchIndex];
                return batch.consumed == 0 || batch.consumed >= batch.available || !running;
            });
        }
        shared.presentBatches[shared.batchIndex] = {0, 0, frameCount, false,
                                                    frames.interpolate ? interpolationKey.address : 0};
        const uint32_t sampleCount = shared.renderTargetManager.multisampling.sampleCount;
        const uint32_t needed = sampleCount > 1 && frames.interpolate ? frameCount : frameCount - 1;
        while (shared.interpolationTargets.size() < needed) {
            shared.interpolationTargets.push_back(std::make_unique<RenderTarget>(
                interpolationKey.address, kRenderTargetUsageColor, rhi::RenderMultisampling{},
                shared.renderTargetManager.usesHDR));
        }
    }
    shared.batchCondition.notify_all();
    const uint32_t sampleCount = shared.renderTargetManager.multisampling.sampleCount;

    // The time this game frame may take.
    const int64_t budget = gameRate == 0 ? 0 : 1000000 / static_cast<int64_t>(gameRate);
    const int64_t remaining = budget - (clockMicroseconds() - workloadStart);
    const int64_t share = remaining / static_cast<int64_t>(frameCount);
    const int64_t loopStart = clockMicroseconds();
    int64_t renderTime = 0;
    uint32_t renderedFrames = 0;
    uint32_t targetFrames = 0;  // frames drawn into interpolation targets
    bool dropped = false;
    bool earlyStop = false;
    for (uint32_t i = 0; i < frameCount && !earlyStop && running; ++i) {
        if (i > 0 && budget != 0) {
            const int64_t now = clockMicroseconds() - loopStart;
            const int64_t average = renderedFrames == 0 ? 0 : renderTime / renderedFrames;
            if (now > static_cast<int64_t>(i) * share || average + now > remaining) {
                interpolationPlan.gameTotal += gameRate;
                skips.deadline += 1;
                qv::trace_render_skip(qv::kRenderSkipDeadline, 1);
                dropped = true;
                continue;
            }
        }
        RenderFrameParams params;
        params.currentFrame = &currentFrame;
        params.previousFrame = &previousFrame;
        params.settings = frameSettings;
        params.workload = &workload;
        params.timeStep = frames.timeStep;
        params.interpolationKey = interpolationKey;
        params.interpolationPairIndex = interpolationPairIndex;
        params.uploadedVelocities = uploadedVelocities;
        params.tilesChanged = tilesChanged;
        params.lookAtsChanged = lookAtsChanged;
        bool usesTarget = false;
        if (frames.interpolate) {
            const std::array<float, 2> weights = interpolationPlan.nextWeights(gameRate, targetRate);
            params.previousWeight = weights[0];
            params.currentWeight = weights[1];
            if (sampleCount > 1 || i > 0) {
                usesTarget = true;
                const uint32_t t = targetFrames;
                params.presentIndex = t + 1;
                std::unique_lock batchLock(shared.batchMutex);
                params.interpolationTarget = shared.interpolationTargets[t].get();
                const PresentBatch& previousBatch = shared.presentBatches[shared.batchIndex ^ 1];
                if (newBatch && previousBatch.available > 0 && t < previousBatch.available &&
                    previousBatch.consumed <= t) {
                    // The present thread still shows this target from the last batch.
                    interpolationPlan.reduction = true;
                    shared.batchCondition.wait(batchLock, [&] { return previousBatch.consumed > t || !running; });
                }
                if (!running) break;
            }
        } else if (workload.repeat != 0) {
            params.currentWeight = workload.repeatWeight;
            params.previousWeight = 1.0f - workload.repeatWeight;
        }

        const int64_t renderStart = clockMicroseconds();
        if (renderFrameReplacement) {
            renderFrameReplacement(params);
        } else {
            renderFrame(params);
        }
        renderTime += clockMicroseconds() - renderStart;
        renderedFrames += 1;
        if (qv::render_trace_enabled()) traceRenderedFrame(currentFrame, frames.interpolate, params.currentWeight);

        if (i == 0) {
            {
                std::lock_guard processedLock(processedIdMutex);
                processedWorkloadId = workload.workloadId;
            }
            processedIdCondition.notify_all();
        }
        if (frames.interpolate && usesTarget) {
            {
                std::lock_guard ringLock(ringMutex);
                earlyStop = i + 1 < frameCount && readCursor != writeCursor;
            }
            {
                std::lock_guard batchLock(shared.batchMutex);
                PresentBatch& batch = shared.presentBatches[shared.batchIndex];
                batch.final = earlyStop;
                batch.available += 1;
            }
            if (earlyStop) {
                const uint32_t rest = frameCount - i - 1;
                skips.newWorkload += rest;
                qv::trace_render_skip(qv::kRenderSkipNewWorkload, rest);
                interpolationPlan.gameTotal += static_cast<int64_t>(gameRate) * rest;
            }
            shared.batchCondition.notify_all();
            targetFrames += 1;
        }
    }
    if (dropped && !earlyStop) {
        {
            std::lock_guard batchLock(shared.batchMutex);
            shared.presentBatches[shared.batchIndex].final = true;
        }
        shared.batchCondition.notify_all();
    }
    {
        std::lock_guard configurationLock(shared.configurationMutex);
        if (shared.configurationChanged) {
            shared.configurationApplied = true;
            shared.configurationChanged = false;
        }
    }
    if (workload.repeat == 0) {
        {
            std::lock_guard ringLock(ringMutex);
            barrierCursor = (barrierCursor + 1) & 3;
        }
        ringCondition.notify_all();
    }
    workloadTimer.end();
    workloadTimer.log();
    workloadTimer.clear();
    if (costTraced) qv::trace_frame_cost("workload", "workload", workload.workloadId, cost);
}

void WorkloadQueue::traceRenderedFrame(const GameFrame& frame, bool interpolated, float weight) {
    uint32_t matched = 0;
    uint32_t observed = 0;
    for (const uint32_t index : frame.workloadIndices) {
        for (const TransformMatch& transform : frame.workloads[index].worldTransforms) {
            matched += transform.matched ? 1 : 0;
            observed += 1;
        }
    }
    qv::trace_render_completed(interpolated, weight, matched, observed);
}

void WorkloadQueue::idleThreadLoop() {
    applyThreadName("Kiln Idle");
    while (running) {
        {
            std::unique_lock idleLock(idleMutex);
            idleCondition.wait(idleLock, [&] { return idleWorkActive || !running; });
            if (!running) break;
        }
        if (submissionMutex.try_lock()) {
            CommandWorker* worker = ext.workloadGraphicsWorker;
            if (worker != nullptr && ext.shaderLibrary != nullptr && ext.shaderLibrary->emptyCompute) {
                rhi::RenderCommandList* list = worker->commandList.get();
                list->begin();
                list->setPipeline(ext.shaderLibrary->emptyCompute.pipeline.get());
                list->setComputePipelineLayout(ext.shaderLibrary->emptyCompute.layout.get());
                list->dispatch(1, 1, 1);
                list->end();
                worker->execute();
                worker->wait();
            }
            idleDispatches += 1;
            submissionMutex.unlock();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool WorkloadQueue::preparePairTargets(uint32_t pairIndex) {
    WorkloadFrameScratch& scratch = workloadFrameScratch;
    QueueSharedState& shared = *ext.sharedQueueState;
    FramebufferManager& framebuffers = shared.framebufferManager;
    RenderTargetManager& targets = shared.renderTargetManager;
    const Workload& workload = *scratch.workload;
    const WorkloadFramebufferPair& pair = workload.framebufferPairs[pairIndex];
    WorkloadPairTargets& out = scratch.pair;
    out = {};
    ResolutionScale scale{scratch.settings.resolutionScale[0], scratch.settings.resolutionScale[1]};
    uint32_t multiplier = std::max(scratch.settings.downsampleMultiplier, 1u);
    if (pair.drawColorRect.isEmpty()) return false;
    out.framebufferWidth = pair.colorWidth;
    out.framebufferHeight = static_cast<uint32_t>(std::max(pair.drawColorRect.bottom(true), 0));

    // Tall framebuffers are drawn at half the scale.
    const uint32_t viHeight = workload.viSize[1];
    const uint32_t limit = viHeight == 0 ? 360 : (3 * viHeight) >> 1;
    if (out.framebufferHeight >= limit && scale[1] >= 2.0f) {
        scale = {std::max(scale[0] / 2.0f, 1.0f), std::max(scale[1] / 2.0f, 1.0f)};
        multiplier = std::max(multiplier >> 1, 1u);
    }
    const bool depthClear = (pair.flags & 1) != 0;
    if (pair.depthRead != 0 || pair.depthWrite != 0 || depthClear) {
        const uint32_t address = depthClear ? pair.colorAddress : pair.depthAddress;
        out.depthFramebuffer = &framebuffers.get(address, 2, out.framebufferWidth, out.framebufferHeight);
        out.depthFramebuffer->usedAsDepth = true;
    }
    if (!depthClear) {
        out.colorFramebuffer =
            &framebuffers.get(pair.colorAddress, pair.colorSiz, out.framebufferWidth, out.framebufferHeight);
        const RenderTargetKey key{out.colorFramebuffer->addressStart, out.colorFramebuffer->width,
                                  out.colorFramebuffer->siz, kRenderTargetUsageColor};
        out.colorTarget = targets.get(key);
        out.description.colorKey = key;
        const RenderTargetKey& chosen = scratch.interpolationKey;
        if (!chosen.isEmpty() && key.address == chosen.address && key.width == chosen.width &&
            key.siz == chosen.siz && key.kind == chosen.kind) {
            out.description.id = scratch.presentIndex;
        }
    }
    scale = evenScaledWidth(out.framebufferWidth, scale);
    const ScaledSize size = computeScaledSize(out.framebufferWidth, out.framebufferHeight, scale);
    out.targetWidth = size.width;
    out.targetHeight = size.height;
    if (out.depthFramebuffer != nullptr) {
        const RenderTargetKey key{out.depthFramebuffer->addressStart, out.depthFramebuffer->width, 2,
                                  kRenderTargetUsageDepth};
        out.depthTarget = targets.get(key);
        out.description.depthKey = key;
    }
    for (const RenderTarget* target : {out.colorTarget, out.depthTarget}) {
        if (target == nullptr || target->isEmpty()) continue;
        out.targetWidth = std::max(out.targetWidth, target->width);
        out.targetHeight = std::max(out.targetHeight, target->height);
    }
    RenderTarget* last = out.colorTarget != nullptr ? out.colorTarget : out.depthTarget;
    if (last != nullptr) {
        last->downsampleMultiplier = multiplier;
        last->resolutionScale = scale;
        last->misalignX = size.misalignX;
        const uint32_t nearestY = static_cast<uint32_t>(std::lround(scale[1]));
        last->invMisalignX = size.misalignX == 0 ? 0 : nearestY - size.misalignX;
    }
    out.scale = scale;
    out.multiplier = multiplier;
    out.misalignX = size.misalignX;
    return true;
}

void WorkloadQueue::renderFrame(const RenderFrameParams& params) {
    QueueSharedState& shared = *ext.sharedQueueState;
    FramebufferManager& framebuffers = shared.framebufferManager;
    RenderTargetManager& targets = shared.renderTargetManager;
    CommandWorker* worker = ext.workloadGraphicsWorker;
    const ShaderLibrary* library = ext.shaderLibrary;
    WorkloadFrameScratch& scratch = workloadFrameScratch;
    std::lock_guard targetLock(shared.renderTargetMutex);
    const uint32_t sampleCount = targets.multisampling.sampleCount;
    rendererCPUTimer.start();

    // The interpolation passes, each through its own upload set.
    const GameFrame& currentFrame = *params.currentFrame;
    const GameFrame& previousFrame = *params.previousFrame;
    const InterpolationContext context{ext.device,           &workloads,           &currentFrame,
                                       &previousFrame,       params.currentWeight, params.previousWeight,
                                       params.settings.aspectRatioScale};
    const bool cameras = std::fabs(params.settings.aspectRatioScale - 1.0f) > 1e-6f || previousFrame.matched ||
                         FrameInterpolator::usesFreeCamera(currentFrame, workloads);
    const bool passes[4] = {cameras, previousFrame.matched, params.tilesChanged, params.lookAtsChanged};
    if (passes[0]) {
        FrameInterpolator::interpolateCameras(context);
        FrameInterpolator::uploadCameras(context, uploadSets[0]);
    }
    if (passes[1]) {
        FrameInterpolator::interpolateWorlds(context);
        FrameInterpolator::uploadWorlds(context, uploadSets[1]);
    }
    if (passes[2]) {
        FrameInterpolator::interpolateTiles(context);
        FrameInterpolator::uploadTiles(context, uploadSets[2]);
    }
    if (passes[3]) {
        FrameInterpolator::interpolateLookAts(context);
        FrameInterpolator::uploadLookAts(context, uploadSets[3]);
    }
    for (uint32_t pass = 0; pass < 4; ++pass) {
        if (passes[pass]) uploadSets[pass].uploader->submit(ext.device, uploadSets[pass].requests);
    }

    framebuffers.resetFrameState();
    const bool overridden = params.interpolationTarget != nullptr && sampleCount < 2;
    if (overridden) targets.setOverride(params.interpolationKey, params.interpolationTarget);
    scratch.settings = params.settings;
    scratch.interpolationKey = params.interpolationKey;
    scratch.presentIndex = params.presentIndex;
    const ResolutionScale frameScale{params.settings.resolutionScale[0], params.settings.resolutionScale[1]};

    bool firstWorkload = true;
    for (const uint32_t workloadIndex : currentFrame.workloadIndices) {
        Workload& workload = workloads[workloadIndex];
        scratch.workload = &workload;
        workload.resetFirstBufferCounts();
        rspProcessor->setup({&workload, workload.outputBuffers.data(), params.currentWeight, params.previousWeight});
        if (previousFrame.matched) {
            workload.resetSecondBufferCounts();
            rspWorldProcessor->setup(
                {&workload, workload.outputBuffers.data(), params.currentWeight, params.previousWeight});
        }
        scratch.recreated.clear();
        scratch.targetPairs.clear();
        scratch.waitList.clear();
        const uint32_t pairLimit = workloadDebuggerLimit(workload.framebufferPairCount, workload.debuggerPairLimit);

        // First pass: every target at its size, the tile operations run.
        for (uint32_t i = 0; i < pairLimit; ++i) {
            if (!preparePairTargets(i)) continue;
            WorkloadPairTargets& pair = scratch.pair;
            if (pair.colorFramebuffer != nullptr) pair.colorFramebuffer->converter.resetUploadRing();
            if (pair.depthFramebuffer != nullptr) pair.depthFramebuffer->converter.resetUploadRing();
            if (pair.colorTarget != nullptr && pair.colorTarget->resize(worker, pair.targetWidth, pair.targetHeight)) {
                scratch.recreated.insert(pair.colorTarget);
                pair.colorFramebuffer->loadedRows = 0;
            }
            if (pair.depthTarget == nullptr) {
                if (dummyDepthTarget == nullptr) {
                    dummyDepthTarget = std::make_unique<RenderTarget>(0, kRenderTargetUsageDepth, targets.multisampling,
                                                                      targets.usesHDR);
                    dummyDepthTarget->setupDepth(worker, pair.targetWidth, pair.targetHeight);
                }
                if (dummyDepthTarget->resize(worker, pair.targetWidth, pair.targetHeight)) {
                    scratch.recreated.insert(dummyDepthTarget.get());
                }
                if (pair.colorTarget != nullptr) scratch.targetPairs.emplace_back(pair.colorTarget, dummyDepthTarget.get());
            } else {
                if (pair.colorTarget != nullptr) scratch.targetPairs.emplace_back(pair.colorTarget, pair.depthTarget);
                if (pair.depthTarget->resize(worker, pair.targetWidth, pair.targetHeight)) {
                    scratch.recreated.insert(pair.depthTarget);
                    pair.depthFramebuffer->loadedRows = 0;
                }
            }
            const WorkloadFramebufferPair& source = workload.framebufferPairs[i];
            framebuffers.performTileOperations(worker, source.startOperations, pair.scale, targets, scratch.recreated);
            framebuffers.performTileOperations(worker, source.endOperations, pair.scale, targets, scratch.recreated);
        }
        for (const auto& [color, depth] : scratch.targetPairs) {
            if (depth->resize(worker, color->width, color->height)) scratch.recreated.insert(depth);
        }
        for (RenderTarget* target : scratch.recreated) framebufferObjectCache->removeTarget(target);
        const uint32_t drawLimit = workloadDebuggerLimit(workload.drawCallCount, workload.debuggerCallLimit);

        // Second pass: the records of every pair's draws.
        ext.textureCache->holdEvictions();
        framebufferRenderer->beginFrame(ext.textureCache);
        for (uint32_t i = 0; i < pairLimit; ++i) {
            framebuffers.discard(workload.framebufferPairs[i].framebufferAddresses);
        }
        texturePool.resetUsage();
        framebuffers.resetOperationCount();
        framebufferRenderer->updateDummyTargets(worker, ubershadersVisible ? 1 : 0, workload.ditherNoiseStrength,
                                                targets.multisampling);
        RasterShaderUber* uber = ext.rasterShaderCache != nullptr ? ext.rasterShaderCache->getUber() : nullptr;
        int64_t earlierDraws = 0;
        for (uint32_t i = 0; i < pairLimit; ++i) {
            const WorkloadFramebufferPair& source = workload.framebufferPairs[i];
            if (preparePairTargets(i)) {
                WorkloadPairTargets& pair = scratch.pair;
                RenderTarget* depth = pair.depthTarget != nullptr ? pair.depthTarget : dummyDepthTarget.get();
                FramebufferPairParams pairParams;
                pairParams.worker = worker;
                pairParams.framebufferObject = framebufferObjectCache->get(pair.description, pair.colorTarget, depth);
                pairParams.workload = &workload;
                pairParams.pairIndex = i;
                pairParams.framebufferWidth = pair.framebufferWidth;
                pairParams.framebufferHeight = pair.framebufferHeight;
                pairParams.targetWidth = pair.targetWidth;
                pairParams.targetHeight = pair.targetHeight;
                pairParams.resolutionScale[0] = pair.scale[0];
                pairParams.resolutionScale[1] = pair.scale[1];
                pairParams.nativeAspect = params.settings.nativeAspect;
                pairParams.targetAspect = params.settings.targetAspect;
                pairParams.extendedAspectPercentage = params.settings.extAspectPercentage;
                pairParams.horizontalMisalignment = static_cast<float>(pair.misalignX);
                pairParams.debugId = workload.debugId;
                pairParams.timeStep = params.timeStep;
                pairParams.hasColorTarget = pair.colorTarget != nullptr;
                pairParams.ubershadersOnly = ubershadersOnly;
                pairParams.postBlendNoise = params.settings.postBlendNoise;
                pairParams.postBlendNoiseNegative = params.settings.postBlendNoiseNegative;
                const int64_t left = static_cast<int64_t>(drawLimit) - earlierDraws;
                pairParams.drawCount = static_cast<uint32_t>(
                    std::clamp<int64_t>(std::min<int64_t>(left, source.drawCallCount), 0, UINT32_MAX));
                pairParams.shaderCache = ext.rasterShaderCache;
                pairParams.uber = uber;
                framebufferRenderer->addFramebufferPair(pairParams);
            }
            earlierDraws += source.drawCallCount;
        }

        // The GPU tiles, and the uploads the frame's commands wait for. A
        // frame without tiles still queues the empty array: that makes the
        // buffer the raster shaders' global set binds.
        workload.gpuTiles.resize(workload.callTiles.size());
        if (!workload.callTiles.empty()) {
            framebufferRenderer->resolveTileTextures(workload.callTiles.data(),
                                                     static_cast<uint32_t>(workload.callTiles.size()),
                                                     reinterpret_cast<GPUTile*>(workload.gpuTiles.data()),
                                                     &framebuffers, ext.textureCache, workload.workloadId);
        }
        scratch.tileUpload.assign(1, {workload.gpuTiles.data(), 0, workload.gpuTiles.size(), sizeof(GPUTile),
                                      rhi::RenderBufferFlag::STORAGE, {}, &workload.drawBuffers[GPUTiles]});
        ext.uploaders[2]->submit(ext.device, scratch.tileUpload);
        scratch.waitList.push_back(ext.uploaders[2]);
        if (firstWorkload) {
            if (params.uploadedVelocities) scratch.waitList.push_back(ext.uploaders[1]);
            for (uint32_t pass = 0; pass < 4; ++pass) {
                if (passes[pass]) scratch.waitList.push_back(uploadSets[pass].uploader.get());
            }
        }

        {
            std::lock_guard submissionLock(submissionMutex);
            rhi::RenderCommandList* list = worker->commandList.get();
            list->begin();
            if (queryPool != nullptr) {
                list->resetQueryPool(queryPool.get(), 0, 2);
                list->writeTimestamp(queryPool.get(), 0);
            }
            framebufferRenderer->uploadBuffers(worker, workload.drawBuffers.data(), workload.outputBuffers.data());
            framebufferRenderer->endFrame(worker, scratch.waitList, rspProcessor.get(),
                                          previousFrame.matched ? rspWorldProcessor.get() : nullptr,
                                          workload.outputBuffers.data());

            // Third pass: RAM rows into the targets, the pairs' draws, the written areas.
            uint32_t recordedPairs = 0;
            for (uint32_t i = 0; i < pairLimit; ++i) {
                const WorkloadFramebufferPair& source = workload.framebufferPairs[i];
                framebuffers.performWriteChanges(worker, texturePool, &workload.ramChangeStore, library,
                                                 ext.textureCache, source.startOperations, targets, frameScale, i,
                                                 workload.workloadId);
                if (preparePairTargets(i)) {
                    recordPairWithWrites(workload, i, recordedPairs++, params);
                }
                framebuffers.performWriteChanges(worker, texturePool, &workload.ramChangeStore, library,
                                                 ext.textureCache, source.endOperations, targets, frameScale, i,
                                                 workload.workloadId);
            }

            if (queryPool != nullptr) {
                list->writeTimestamp(queryPool.get(), 1);
                list->copyQueryResults(queryPool.get());
            }
            list->end();
            framebufferRenderer->waitForUploads();
            worker->execute();
            worker->wait();
        }
        if (queryPool != nullptr) {
            queryPool->readCopiedResults();
            const uint64_t* stamps = queryPool->getResults();
            const uint64_t elapsed = stamps[1] >= stamps[0] ? stamps[1] - stamps[0] : 0;
            rendererGPUTimer.addSample(static_cast<double>(elapsed) / 1000000.0);
        }
        ext.textureCache->releaseEvictions();
        firstWorkload = false;
    }
    if (overridden) targets.removeOverride(params.interpolationKey);
    framebufferRenderer->advanceFrame();
    rendererCPUTimer.end();
    rendererCPUTimer.log();
    rendererCPUTimer.clear();
}

void WorkloadQueue::recordPairWithWrites(Workload& workload, uint32_t pairIndex, uint32_t recordIndex,
                                         const RenderFrameParams& params) {
    QueueSharedState& shared = *ext.sharedQueueState;
    FramebufferManager& framebuffers = shared.framebufferManager;
    RenderTargetManager& targets = shared.renderTargetManager;
    CommandWorker* worker = ext.workloadGraphicsWorker;
    const ShaderLibrary* library = ext.shaderLibrary;
    WorkloadPairTargets& pair = workloadFrameScratch.pair;
    const WorkloadFramebufferPair& source = workload.framebufferPairs[pairIndex];
    Framebuffer* color = pair.colorFramebuffer;
    Framebuffer* depth = pair.depthFramebuffer;

    // The framebuffer's RAM rows not drawn yet, from the pair's snapshot.
    auto drawRAMRows = [&](Framebuffer& framebuffer, RenderTarget& target, uint32_t kind, uint8_t fmt) {
        bool drawn = false;
        if (framebuffer.loadedRows < framebuffer.height) {
            const uint32_t rows = framebuffer.height - framebuffer.loadedRows;
            PooledTexture* image = framebuffer.copyStoredRAMToTexture(worker, workload.ramChangeStore, texturePool,
                                                                      kind, fmt, pairIndex, framebuffer.loadedRows,
                                                                      rows, library);
            if (image != nullptr) {
                target.drawRAMChanges(worker, image, framebuffer.width, rows, framebuffer.loadedRows, library);
                drawn = true;
            }
        }
        framebuffer.loadedRows = framebuffer.height;
        return drawn;
    };
    // Newest contents of the other kind are copied over before drawing.
    auto takeLastWrite = [&](Framebuffer& framebuffer, RenderTarget& target, uint32_t kind) {
        if (!framebuffer.lastWriteDiffers(kind)) return;
        RenderTarget* other =
            targets.get({framebuffer.addressStart, framebuffer.width, framebuffer.siz, framebuffer.lastWriteType});
        if (other == nullptr || other->isEmpty()) return;
        target.copyFromTargetOverRect(worker, other, framebuffer.lastWriteRect, library);
        framebuffer.clearLastWrite();
    };

    if (color != nullptr && pair.colorTarget != nullptr) {
        if (source.colorChanged == 0) {
            takeLastWrite(*color, *pair.colorTarget, kRenderTargetUsageColor);
        } else {
            color->clearLastWrite();
            pair.colorTarget->clearColorTarget(worker);
            color->loadedRows = 0;
        }
        drawRAMRows(*color, *pair.colorTarget, 1, source.colorFmt);
    }
    bool depthRowsDrawn = false;
    const uint32_t depthWriteBefore = depth != nullptr ? depth->lastWriteType : 0;
    if (depth != nullptr && pair.depthTarget != nullptr) {
        const bool changed = color != nullptr ? source.depthChanged != 0 : source.colorChanged != 0;
        if (!changed) {
            takeLastWrite(*depth, *pair.depthTarget, kRenderTargetUsageDepth);
        } else {
            depth->clearLastWrite();
            pair.depthTarget->clearDepthTarget(worker);
            depth->loadedRows = 0;
        }
        depthRowsDrawn = drawRAMRows(*depth, *pair.depthTarget, 2, 5);
    }

    framebufferRenderer->recordFramebufferPair(worker, recordIndex);
    std::vector<rhi::RenderTextureBarrier>& readable = workloadFrameScratch.readable;
    readable.clear();
    if (pair.colorTarget != nullptr) readable.push_back({pair.colorTarget->texture.get(), rhi::RenderTextureLayout::SHADER_READ});
    if (pair.depthTarget != nullptr) readable.push_back({pair.depthTarget->texture.get(), rhi::RenderTextureLayout::DEPTH_READ});
    if (!readable.empty()) {
        worker->commandList->barriers(rhi::RenderBarrierStage::GRAPHICS, nullptr, 0, readable.data(),
                                      static_cast<uint32_t>(readable.size()));
    }
    RenderTarget* interpolationTarget = params.interpolationTarget;
    if (targets.multisampling.sampleCount >= 2 && interpolationTarget != nullptr &&
        pairIndex == params.interpolationPairIndex && pair.colorTarget != nullptr) {
        interpolationTarget->resize(worker, pair.colorTarget->width, pair.colorTarget->height);
        interpolationTarget->resolveFromTarget(worker, pair.colorTarget, library);
    }

    // The areas this pair wrote, in target pixels.
    const uint64_t timestamp = framebuffers.nextWriteTimestamp();
    if (color != nullptr) {
        color->lastWriteRect.merge(source.drawColorRect.scaled(pair.scale[0], pair.scale[1]));
        color->lastWriteType = kRenderTargetUsageColor;
        color->lastWriteFmt = source.colorFmt;
        color->writeTimestamp = timestamp;
    }
    const FixedRect& depthArea = color != nullptr ? source.drawDepthRect : source.drawColorRect;
    const bool untouchedDepth = color != nullptr && !depthRowsDrawn && depthWriteBefore != kRenderTargetUsageColor &&
                                source.depthWrite == 0;
    if (depth != nullptr && !depthArea.isNull() && !untouchedDepth) {
        depth->lastWriteRect.merge(depthArea.scaled(pair.scale[0], pair.scale[1]));
        depth->lastWriteType = kRenderTargetUsageDepth;
        depth->lastWriteFmt = 5;
        depth->writeTimestamp = timestamp;
    }
}

}  // namespace Kiln
