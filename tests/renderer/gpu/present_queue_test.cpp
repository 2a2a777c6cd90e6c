// The present side without a swap chain: which framebuffer a request shows,
// how many frames of the batch it takes, and the request ring of the thread.

#include "renderer/gpu/present_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "renderer/gpu/queue_shared_state.h"
#include "renderer/gpu/workload_queue.h"

namespace Kiln {
namespace {

constexpr uint32_t kPresentShownAddress = 0x100000;
constexpr uint32_t kPresentNewerAddress = 0x180000;

// The NTSC 320x240 picture, 16-bit pixels, starting one line into `address`.
VI presentTestVI(uint32_t address) {
    VI vi;
    vi.registers[VI::Status] = 2;
    vi.registers[VI::Origin] = address + 640;
    vi.registers[VI::Width] = 320;
    vi.registers[VI::HStart] = 0x006C02EC;
    vi.registers[VI::VStart] = 0x002501FF;
    vi.registers[VI::XScale] = 0x200;
    vi.registers[VI::YScale] = 0x400;
    return vi;
}

class PresentQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        presents.ext.sharedQueueState = &shared;
        presents.running = true;  // no thread: the test calls presentOne itself
        for (const uint32_t address : {kPresentShownAddress, kPresentNewerAddress}) {
            Framebuffer& framebuffer = shared.framebufferManager.framebuffers[address];
            framebuffer.addressStart = address;
            framebuffer.width = 320;
            framebuffer.siz = 2;
        }
        request.vi = presentTestVI(kPresentShownAddress);
        request.presentId = 5;
    }
    void setBatch(PresentBatch batch) {
        std::lock_guard lock(shared.batchMutex);
        shared.presentBatches[shared.batchIndex] = batch;
    }
    PresentBatch batch() {
        std::lock_guard lock(shared.batchMutex);
        return shared.presentBatches[shared.batchIndex];
    }
    void addInterpolationTargets(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            shared.interpolationTargets.push_back(
                std::make_unique<RenderTarget>(0, kRenderTargetUsageColor, rhi::RenderMultisampling{}, false));
        }
    }
    // The shown framebuffer is in this frame's batch.
    void selectShownFramebuffer() { shared.modifiedFramebuffers = {kPresentShownAddress}; }

    QueueSharedState shared;
    PresentQueue presents;
    Present request;
    bool swapChainValid = false;
};

TEST_F(PresentQueueTest, OneFrameOutsideTheBatchConsumesTheWholeBatch) {
    setBatch({0, 0, 3, false});
    presents.presentOne(request, swapChainValid);
    EXPECT_EQ(batch().consumed, 3u);
    EXPECT_EQ(presents.presentedId, 5u);
    EXPECT_EQ(presents.lastChosenAddress, kPresentShownAddress);
    // The render-target lock of a framebuffer outside the batch is given back.
    EXPECT_TRUE(shared.renderTargetMutex.try_lock());
    shared.renderTargetMutex.unlock();
    EXPECT_FALSE(shared.framebufferManager.find(kPresentShownAddress)->selectedForPresent);
    // The VI state joined the history with the framebuffer's width.
    EXPECT_EQ(presents.viHistory.current().vi, request.vi);
    EXPECT_EQ(presents.viHistory.current().framebufferWidth, 320u);
}

TEST_F(PresentQueueTest, SingleSampleBatchShowsItsOwnTargetFirstThenWaitsForTheFirstInterpolatedOne) {
    selectShownFramebuffer();
    addInterpolationTargets(1);
    setBatch({0, 0, 2, false});
    std::thread presenter([&] { presents.presentOne(request, swapChainValid); });
    // Frame 0 needs nothing of the workload thread: the request is marked presented...
    presents.waitForPresentId(5);
    // ...while frame 1 waits for interpolation target 0.
    EXPECT_EQ(batch().consumed, 0u);
    {
        std::lock_guard lock(shared.batchMutex);
        shared.presentBatches[shared.batchIndex].available = 1;
    }
    shared.batchCondition.notify_all();
    presenter.join();
    EXPECT_EQ(batch().consumed, 1u);
    EXPECT_TRUE(shared.framebufferManager.find(kPresentShownAddress)->selectedForPresent);
    EXPECT_EQ(presents.presentationSkips, 0u);
}

TEST_F(PresentQueueTest, ABatchThatEndsEarlyShortensThePresent) {
    selectShownFramebuffer();
    addInterpolationTargets(2);
    setBatch({0, 1, 3, true});  // one interpolated frame came, then no more
    presents.presentOne(request, swapChainValid);
    EXPECT_EQ(presents.presentationSkips, 1u);
    EXPECT_EQ(batch().consumed, 3u);
    EXPECT_EQ(presents.presentedId, 5u);
}

TEST_F(PresentQueueTest, TheFirstFrameTakesTheRenderTargetLockWhenTheBatchInterpolatesAnotherFramebuffer) {
    // The batch's later frames redraw every framebuffer but the interpolated
    // one into its own target: showing another one's target waits for the lock.
    struct Case {
        const char* name;
        uint32_t interpolated;
        bool waitsForTheLock;
    };
    const Case cases[] = {
        {"the shown framebuffer is interpolated", kPresentShownAddress, false},
        {"another framebuffer is interpolated", kPresentNewerAddress, true},
    };
    addInterpolationTargets(1);
    for (const Case& c : cases) {
        selectShownFramebuffer();
        setBatch({0, 1, 2, false, c.interpolated});
        presents.presentedId = 0;
        std::unique_lock workloadDrawing(shared.renderTargetMutex);
        std::thread presenter([&] { presents.presentOne(request, swapChainValid); });
        if (c.waitsForTheLock) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::lock_guard lock(presents.presentedIdMutex);
            EXPECT_EQ(presents.presentedId, 0u) << c.name;
        } else {
            presents.waitForPresentId(5);
        }
        workloadDrawing.unlock();
        presenter.join();
        EXPECT_EQ(presents.presentedId, 5u) << c.name;
        EXPECT_EQ(batch().consumed, 1u) << c.name;
        // Given back after the first frame.
        EXPECT_TRUE(shared.renderTargetMutex.try_lock()) << c.name;
        shared.renderTargetMutex.unlock();
    }
}

TEST_F(PresentQueueTest, SkipBufferingShowsANewerFramebufferOnlyWhenTheVIShowedItBefore) {
    struct Case {
        const char* name;
        int32_t mode;
        bool forced;
        uint32_t historyXScale;  // of the VI state that showed the newer framebuffer
        uint32_t historyWidth;
        uint32_t chosen;
    };
    const Case cases[] = {
        {"skip buffering, same geometry", EnhancementConfiguration::SkipBuffering, false, 0x200, 320,
         kPresentNewerAddress},
        {"console mode", EnhancementConfiguration::Console, false, 0x200, 320, kPresentShownAddress},
        {"other geometry", EnhancementConfiguration::SkipBuffering, false, 0x400, 320, kPresentShownAddress},
        {"shown at another width", EnhancementConfiguration::SkipBuffering, false, 0x200, 640, kPresentShownAddress},
        {"a forced address", EnhancementConfiguration::SkipBuffering, true, 0x200, 320, kPresentShownAddress},
    };
    for (const Case& c : cases) {
        presents.viHistory = {};
        VI earlier = presentTestVI(kPresentNewerAddress);
        earlier.registers[VI::XScale] = c.historyXScale;
        presents.viHistory.push(earlier, c.historyWidth);
        shared.enhancementConfig.presentationMode = c.mode;
        shared.modifiedFramebuffers = {kPresentNewerAddress, kPresentShownAddress};
        request.forcedValid = c.forced;
        request.forcedAddress = kPresentShownAddress;
        setBatch({0, 0, 1, false});
        presents.presentOne(request, swapChainValid);
        EXPECT_EQ(presents.lastChosenAddress, c.chosen) << c.name;
        EXPECT_TRUE(shared.framebufferManager.find(c.chosen)->selectedForPresent) << c.name;
        EXPECT_EQ(batch().consumed, 1u) << c.name;
    }
}

TEST_F(PresentQueueTest, NothingIsSelectedForAnInvisibleOrSizelessPicture) {
    const std::pair<uint32_t, uint32_t> cases[] = {{VI::Status, 0}, {VI::Width, 0}, {VI::YScale, 0}};
    for (const auto& [reg, value] : cases) {
        Present blank = request;
        blank.vi.registers[reg] = value;
        presents.lastChosenAddress = 0xFFFFFFFF;
        setBatch({0, 0, 2, false});
        presents.presentOne(blank, swapChainValid);
        EXPECT_EQ(presents.lastChosenAddress, 0xFFFFFFFFu) << "register " << reg;
        EXPECT_EQ(batch().consumed, 2u) << "register " << reg;
    }
}

TEST_F(PresentQueueTest, TheThreadSkipsRequestsQueuedBehindOthersAndWithoutASwapChain) {
    presents.running = false;
    WorkloadQueue workloads;  // not started: its waits end at once
    presents.setup({.workloadQueue = &workloads, .sharedQueueState = &shared});
    setBatch({0, 0, 3, false});
    // Three requests handed over at once: the first two have others behind them.
    {
        std::lock_guard lock(presents.ringMutex);
        for (uint32_t i = 0; i < 3; ++i) presents.presents[i].presentId = 10 + i;
        presents.writeCursor = 3;
    }
    presents.ringCondition.notify_all();
    presents.waitForPresentId(12);
    presents.waitForIdle();
    EXPECT_EQ(presents.skippedRequests, 3u);
    EXPECT_EQ(batch().consumed, 3u);
    {
        std::lock_guard lock(presents.ringMutex);
        EXPECT_EQ(presents.barrierCursor, 3u);  // all three released
    }
    // A repeat is shown again without being released again.
    presents.presents[2].repeat = true;
    presents.presents[2].presentId = 13;
    presents.repeatLastPresent();
    presents.waitForPresentId(13);
    presents.waitForIdle();
    presents.stop();
    EXPECT_EQ(presents.barrierCursor, 3u);
    EXPECT_EQ(presents.skippedRequests, 4u);
}

}  // namespace
}  // namespace Kiln
