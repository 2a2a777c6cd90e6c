// The workload ring, the interpolation plan and the frame settings, with the
// frame recording replaced by a recorder and a clock the test moves.

#include "renderer/gpu/workload_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "renderer/gpu/present_queue.h"
#include "renderer/gpu/queue_shared_state.h"

namespace Kiln {
namespace {

constexpr uint32_t kQueueTestAddress = 0x100000;

// One frame as the recorder saw it.
struct RecordedFrame {
    uint64_t workloadId = 0;
    float previousWeight = 0.0f;
    float currentWeight = 0.0f;
    float timeStep = 0.0f;
    uint32_t presentIndex = 0;
    bool hasTarget = false;
};

class WorkloadQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        shared.userConfig.idleWorkActive = false;
        shared.userConfig.refreshRate = UserConfiguration::RefreshRate::Manual;
        shared.displayRefreshRate = 0;
        Framebuffer& framebuffer = shared.framebufferManager.framebuffers[kQueueTestAddress];
        framebuffer.addressStart = kQueueTestAddress;
        framebuffer.width = 320;
        framebuffer.siz = 2;
        framebuffer.selectedForPresent = true;
        queue.ext.sharedQueueState = &shared;
        queue.ext.presentQueue = &presents;  // never started: its waits end at once
        queue.clockMicroseconds = [this] { return clock.load(); };
        queue.renderFrameReplacement = [this](const RenderFrameParams& params) {
            {
                std::lock_guard lock(recordMutex);
                frames.push_back({params.workload->workloadId, params.previousWeight, params.currentWeight,
                                  params.timeStep, params.presentIndex, params.interpolationTarget != nullptr});
            }
            if (onFrame) onFrame(params);
        };
    }
    void TearDown() override { queue.stop(); }

    void setTargetRate(uint32_t rate) {
        std::lock_guard lock(shared.configurationMutex);
        shared.userConfig.refreshRateTarget = static_cast<int32_t>(rate);
        shared.userConfig.refreshRate =
            rate == 0 ? UserConfiguration::RefreshRate::Original : UserConfiguration::RefreshRate::Manual;
    }

    // Fills the workload at the write cursor as the State does and hands it
    // over; `interpolatable` gives it a pair drawing into the selected framebuffer.
    uint64_t submit(uint32_t gameRate, bool interpolatable, uint64_t presentId = 0) {
        Workload& workload = queue.workloads[queue.writeCursor];
        workload.reset();
        workload.gameRate = gameRate;
        workload.viSize[0] = 320;
        workload.viSize[1] = 240;
        workload.presentId = presentId;
        workload.repeat = 0;
        workload.workloadId = ++workloadCounter;
        workload.framebufferPairCount = 0;
        if (interpolatable) {
            workload.framebufferPairs.resize(1);
            WorkloadFramebufferPair& pair = workload.framebufferPairs[0];
            pair.reset();
            pair.colorAddress = kQueueTestAddress;
            pair.colorWidth = 320;
            pair.colorSiz = 2;
            pair.drawColorRect = FixedRect(0, 0, 320 << 2, 240 << 2);
            workload.framebufferPairCount = 1;
        }
        queue.advanceWriteCursor();
        return workload.workloadId;
    }
    // Until the workload thread is done with the workload.
    void finish(uint64_t id) {
        queue.waitForWorkloadId(id);
        queue.waitForIdle();
    }
    std::vector<RecordedFrame> framesOf(uint64_t id) {
        std::lock_guard lock(recordMutex);
        std::vector<RecordedFrame> result;
        for (const RecordedFrame& frame : frames) {
            if (frame.workloadId == id) result.push_back(frame);
        }
        return result;
    }

    QueueSharedState shared;
    PresentQueue presents;
    WorkloadQueue queue;
    std::atomic<int64_t> clock{1000000};
    std::mutex recordMutex;
    std::vector<RecordedFrame> frames;
    std::function<void(const RenderFrameParams&)> onFrame;
    uint64_t workloadCounter = 0;
};

TEST_F(WorkloadQueueTest, PlanGivesTheFrameCountsAndWeightsOfEachRate) {
    struct Case {
        const char* name;
        uint32_t gameRate, targetRate;
        bool interpolatable;
        std::vector<uint32_t> counts;  // per workload
        std::vector<std::array<float, 2>> firstWeights;  // (previous, current) of the first workload
        float timeStep;
    };
    const Case cases[] = {
        {"game rate not known yet", 0, 60, true, {1, 1}, {{0, 1}}, 1.0f / 30.0f},
        {"display at the game's rate", 30, 0, true, {1}, {{0, 1}}, 1.0f / 30.0f},
        {"nothing to interpolate", 30, 60, false, {1, 1}, {{0, 1}}, 1.0f / 30.0f},
        {"30 shown at 60", 30, 60, true, {2, 2}, {{0, 0.5f}, {0.5f, 1}}, 1.0f / 60.0f},
        {"20 shown at 60", 20, 60, true, {3, 3}, {{0, 1.0f / 3}, {1.0f / 3, 2.0f / 3}, {2.0f / 3, 1}}, 1.0f / 60.0f},
        {"30 shown at 144", 30, 144, true, {4, 5, 5, 5, 5, 4, 5}, {{0, 0.2083333f}, {0.2083333f, 0.4166667f},
                                                                    {0.4166667f, 0.625f}, {0.625f, 0.8333333f}},
         1.0f / 144.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queue.interpolationPlan = {};
        setTargetRate(c.targetRate);
        if (!queue.running) queue.startThreads();
        std::vector<uint64_t> ids;
        for (size_t w = 0; w < c.counts.size(); ++w) {
            ids.push_back(submit(c.gameRate, c.interpolatable));
            finish(ids.back());
        }
        for (size_t w = 0; w < c.counts.size(); ++w) EXPECT_EQ(framesOf(ids[w]).size(), c.counts[w]) << "workload " << w;
        const std::vector<RecordedFrame> first = framesOf(ids[0]);
        ASSERT_EQ(first.size(), std::max<size_t>(c.firstWeights.size(), 1));
        for (size_t i = 0; i < c.firstWeights.size(); ++i) {
            EXPECT_FLOAT_EQ(first[i].previousWeight, c.firstWeights[i][0]) << "frame " << i;
            EXPECT_FLOAT_EQ(first[i].currentWeight, c.firstWeights[i][1]) << "frame " << i;
            EXPECT_FLOAT_EQ(first[i].timeStep, c.timeStep) << "frame " << i;
            // One sample: frame 0 draws into the framebuffer's own target.
            EXPECT_EQ(first[i].presentIndex, i) << "frame " << i;
            EXPECT_EQ(first[i].hasTarget, i > 0) << "frame " << i;
        }
    }
}

TEST_F(WorkloadQueueTest, ARateChangeRestartsTheTotals) {
    setTargetRate(144);
    queue.startThreads();
    std::vector<uint32_t> counts;
    for (const uint32_t rate : {30u, 30u, 20u, 30u}) {
        const uint64_t id = submit(rate, true);
        finish(id);
        counts.push_back(static_cast<uint32_t>(framesOf(id).size()));
    }
    // 144 / 20 from nothing is 7; back at 30 the count starts over at 4.
    EXPECT_EQ(counts, (std::vector<uint32_t>{4, 5, 7, 4}));
    // The batch plans what the workload thread renders.
    std::lock_guard lock(shared.batchMutex);
    EXPECT_EQ(shared.presentBatches[shared.batchIndex].batchCount, 4u);
    EXPECT_EQ(shared.presentBatches[shared.batchIndex].available, 3u);
    EXPECT_FALSE(shared.presentBatches[shared.batchIndex].final);
    EXPECT_EQ(shared.interpolationTargets.size(), 6u);  // the most any batch needed
}

TEST_F(WorkloadQueueTest, FramesPastTheBudgetAreSkippedAndTheBatchEnds) {
    setTargetRate(60);
    // The first frame takes 30 ms of the 50 ms a 20 Hz frame may take.
    onFrame = [this](const RenderFrameParams&) { clock += 30000; };
    queue.startThreads();
    const uint64_t id = submit(20, true);
    finish(id);
    EXPECT_EQ(framesOf(id).size(), 1u);
    EXPECT_EQ(queue.skips.deadline, 2u);
    std::lock_guard lock(shared.batchMutex);
    const PresentBatch& batch = shared.presentBatches[shared.batchIndex];
    EXPECT_EQ(batch.batchCount, 3u);
    EXPECT_EQ(batch.available, 0u);
    EXPECT_TRUE(batch.final);
}

TEST_F(WorkloadQueueTest, ANewerWorkloadEndsTheBatchAfterTheFrameInProgress) {
    setTargetRate(60);
    bool queued = false;
    onFrame = [&](const RenderFrameParams& params) {
        // The Gfx Thread hands over the next game frame while frame 1 renders.
        if (params.presentIndex == 1 && !queued) {
            queued = true;
            submit(20, false, 1);
        }
    };
    queue.startThreads();
    const uint64_t id = submit(20, true);
    finish(id);
    finish(id + 1);
    EXPECT_EQ(framesOf(id).size(), 2u);
    EXPECT_EQ(framesOf(id + 1).size(), 1u);
    EXPECT_EQ(queue.skips.newWorkload, 1u);
    std::lock_guard lock(shared.batchMutex);
    const PresentBatch& first = shared.presentBatches[0];
    EXPECT_EQ(first.batchCount, 3u);
    EXPECT_EQ(first.available, 1u);
    EXPECT_TRUE(first.final);
    EXPECT_EQ(shared.batchIndex, 1u);  // the newer workload's new present id
}

TEST_F(WorkloadQueueTest, ARepeatKeepsTheGameFramePairingAndTheBarrier) {
    queue.startThreads();
    const uint64_t first = submit(30, true);
    finish(first);
    const uint64_t second = submit(30, true);
    finish(second);
    const uint32_t barrier = queue.barrierCursor;
    const uint32_t current = queue.currentFrameIndex;
    const uint32_t previous = queue.previousFrameIndex;
    ASSERT_EQ(barrier, 1u);  // slot 1 was the last completed

    // As the State repeats: rewrite the last entry and rewind the read cursor.
    Workload& last = queue.workloads[queue.previousCursor()];
    last.repeat = 1;
    last.repeatWeight = 0.25f;
    last.workloadId = ++workloadCounter;
    queue.repeatLastWorkload();
    finish(last.workloadId);

    EXPECT_EQ(queue.barrierCursor, barrier);
    EXPECT_EQ(queue.currentFrameIndex, current);
    EXPECT_EQ(queue.previousFrameIndex, previous);
    EXPECT_EQ(queue.gameFrames[current].workloadIndices, std::vector<uint32_t>{1});
    const std::vector<RecordedFrame> repeated = framesOf(last.workloadId);
    ASSERT_EQ(repeated.size(), 1u);
    EXPECT_EQ(repeated[0].currentWeight, 0.25f);
    EXPECT_EQ(repeated[0].previousWeight, 0.75f);
    std::lock_guard lock(queue.ringMutex);
    EXPECT_EQ(queue.readCursor, queue.writeCursor);
}

TEST_F(WorkloadQueueTest, TheProducerWaitsForTheSlotOfTheLastCompletedWorkload) {
    queue.running = true;  // no thread: the test completes workloads itself
    queue.advanceWriteCursor();
    queue.advanceWriteCursor();
    std::atomic<bool> handedOver{false};
    std::thread producer([&] {
        queue.advanceWriteCursor();  // slot 3 is the barrier's
        handedOver = true;
    });
    {
        std::lock_guard lock(queue.ringMutex);
        EXPECT_EQ(queue.writeCursor, 2u);
        EXPECT_FALSE(handedOver.load());
        queue.barrierCursor = 0;  // workload 0 completed
    }
    queue.ringCondition.notify_all();
    producer.join();
    EXPECT_TRUE(handedOver.load());
    EXPECT_EQ(queue.writeCursor, 3u);
    queue.running = false;
    // A stopped queue never blocks its producer.
    queue.barrierCursor = 0;
    queue.advanceWriteCursor();
    EXPECT_EQ(queue.writeCursor, 3u);
    EXPECT_EQ(queue.previousCursor(), 2u);
}

TEST_F(WorkloadQueueTest, StopEndsThreadsWaitingOnEachOther) {
    setTargetRate(60);
    shared.recreateTargets = false;
    // The present thread waits for a workload that never comes...
    presents.setup({.workloadQueue = &queue, .sharedQueueState = &shared});
    Present& request = presents.presents[presents.writeCursor];
    request.presentId = 1;
    request.workloadId = 7;
    presents.advanceWriteCursor();
    // ...and the workload thread waits for the present thread to let go of
    // the previous batch's first target.
    {
        std::lock_guard lock(shared.batchMutex);
        shared.batchIndex = 1;
        shared.presentBatches[1] = {0, 2, 3, false};
    }
    {
        std::lock_guard lock(presents.presentedIdMutex);
        presents.presentedId = 1;
    }
    queue.startThreads();
    const uint64_t id = submit(30, true, 1);
    queue.waitForWorkloadId(id);
    queue.stop();
    presents.stop();
    EXPECT_FALSE(queue.thread.joinable());
    EXPECT_FALSE(presents.thread.joinable());
    EXPECT_EQ(framesOf(id).size(), 1u);
}

TEST_F(WorkloadQueueTest, TheIdleThreadRunsOnlyWhileIdleWorkIsOn) {
    queue.startThreads();
    finish(submit(30, false));
    finish(submit(30, false));
    EXPECT_EQ(queue.idleDispatches.load(), 0u);
    shared.setUserConfig([&] {
        UserConfiguration config = shared.userConfig;
        config.idleWorkActive = true;
        return config;
    }(), false);
    finish(submit(30, false));
    while (queue.idleDispatches.load() == 0) std::this_thread::yield();
    std::lock_guard lock(shared.configurationMutex);
    EXPECT_TRUE(shared.configurationApplied);
    EXPECT_FALSE(shared.configurationChanged);
}

TEST(WorkloadFrameSettingsTest, SettingsFollowTheConfigurationAndTheSwapChain) {
    using Aspect = UserConfiguration::AspectRatio;
    using Resolution = UserConfiguration::Resolution;
    using Refresh = UserConfiguration::RefreshRate;
    struct Case {
        const char* name;
        uint32_t vi[2];
        Aspect aspect;
        double aspectTarget;
        Aspect extAspect;
        double extTarget;
        Resolution resolution;
        double multiplier;
        Refresh refresh;
        int32_t refreshTarget;
        uint32_t display;
        float nativeAspect, targetAspect, extPercentage, scaleX, scaleY;
        uint32_t targetRate;
    };
    const float wide = 16.0f / 9.0f;
    const Case cases[] = {
        {"integer scale of the window", {320, 240}, Aspect::Original, 0, Aspect::Original, 0,
         Resolution::WindowIntegerScale, 0, Refresh::Original, 0, 60, 4.0f / 3, 4.0f / 3, 0, 3, 3, 0},
        {"expanded to the window", {320, 240}, Aspect::Expand, 0, Aspect::Expand, 0, Resolution::Manual, 2.5,
         Refresh::Display, 0, 144, 4.0f / 3, wide, 1, 2.5f * 4 / 3, 2.5f, 144},
        {"manual aspect, extended part of it", {320, 240}, Aspect::Manual, 2.0, Aspect::Manual, 1.5,
         Resolution::Original, 0, Refresh::Manual, 120, 60, 4.0f / 3, 2.0f, 0.25f, 1.5f, 1, 60},
        {"extended target below the native aspect", {320, 240}, Aspect::Expand, 0, Aspect::Manual, 1.0,
         Resolution::Original, 0, Refresh::Manual, 120, 0, 4.0f / 3, wide, 0, 4.0f / 3, 1, 120},
        {"no VI size yet", {0, 0}, Aspect::Original, 0, Aspect::Original, 0, Resolution::WindowIntegerScale, 0,
         Refresh::Manual, 30, 60, 4.0f / 3, 4.0f / 3, 0, 3, 3, 30},
        {"short picture: reference height 60", {320, 40}, Aspect::Original, 0, Aspect::Original, 0,
         Resolution::WindowIntegerScale, 0, Refresh::Original, 0, 0, 8, 8, 0, 12, 12, 0},
    };
    for (const Case& c : cases) {
        QueueSharedState shared;
        WorkloadQueue queue;
        queue.ext.sharedQueueState = &shared;
        shared.swapChainWidth = 1280;
        shared.swapChainHeight = 720;
        shared.swapChainChanged = true;
        shared.displayRefreshRate = c.display;
        UserConfiguration& config = shared.userConfig;
        config.aspectRatio = c.aspect;
        config.aspectTarget = c.aspectTarget;
        config.extAspectRatio = c.extAspect;
        config.extAspectTarget = c.extTarget;
        config.resolution = c.resolution;
        config.resolutionMultiplier = c.multiplier;
        config.refreshRate = c.refresh;
        config.refreshRateTarget = c.refreshTarget;
        config.idleWorkActive = false;
        shared.interpolationTargets.push_back(
            std::make_unique<RenderTarget>(0, kRenderTargetUsageColor, rhi::RenderMultisampling{}, false));
        queue.updateFrameSettings(c.vi);
        const FrameSettings& s = queue.frameSettings;
        EXPECT_FLOAT_EQ(s.nativeAspect, c.nativeAspect) << c.name;
        EXPECT_FLOAT_EQ(s.targetAspect, c.targetAspect) << c.name;
        EXPECT_FLOAT_EQ(s.extAspectPercentage, c.extPercentage) << c.name;
        EXPECT_FLOAT_EQ(s.resolutionScale[0], c.scaleX) << c.name;
        EXPECT_FLOAT_EQ(s.resolutionScale[1], c.scaleY) << c.name;
        EXPECT_EQ(shared.resolutionScale, s.resolutionScale) << c.name;
        EXPECT_EQ(s.targetRate, c.targetRate) << c.name;
        EXPECT_EQ(shared.targetRate, c.targetRate) << c.name;
        // A changed swap chain rebuilds the targets.
        EXPECT_FALSE(shared.swapChainChanged) << c.name;
        EXPECT_FALSE(shared.recreateTargets) << c.name;
        EXPECT_TRUE(shared.interpolationTargets.empty()) << c.name;
    }
}

}  // namespace
}  // namespace Kiln
