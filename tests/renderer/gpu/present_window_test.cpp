// Both queues' threads on the software device, presenting into a real SDL
// window under Xvfb: the frame recording is replaced by fills of the
// framebuffer's render target, and the window is read back from the X server.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "renderer/frame/draw_hooks.h"
#include "renderer/gpu/present_queue.h"
#include "renderer/gpu/queue_shared_state.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/rhi/render_swap_chain.h"
#include "tests/renderer/gpu/golden_image.h"
#include "tests/renderer/rhi/vulkan_window_fixture.h"

namespace Kiln {
namespace {

constexpr uint32_t kWindowTestAddress = 0x100000;
constexpr int kWindowTestWidth = 400;  // wider than 4:3: the picture is pillarboxed
constexpr int kWindowTestHeight = 200;

// The colour a frame at a weight fills its target with, and its white corner.
rhi::RenderColor windowTestColor(float weight) { return {weight, 0.25f, 1.0f - weight, 1.0f}; }

bool windowTestNear(uint32_t pixel, uint32_t expected) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 2) {
            return false;
        }
    }
    return true;
}

class PresentWindowTest : public VulkanWindowTest {
protected:
    void SetUp() override {
        openWindow("kiln present", kWindowTestWidth, kWindowTestHeight);
        if (IsSkipped() || HasFatalFailure()) return;
        library = std::make_unique<ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonPipelines(renderInterface.get(), device.get()));
        ASSERT_TRUE(library->setupMultisamplingPipelines(renderInterface.get(), device.get(), makeMultisampling(1, false)));
        using ListType = rhi::RenderCommandListType;
        workloadWorker = std::make_unique<CommandWorker>(device.get(), "Workload Graphics", ListType::DIRECT);
        presentWorker = std::make_unique<CommandWorker>(device.get(), "Present Graphics", ListType::DIRECT);
        swapChain = presentWorker->commandQueue->createSwapChain(window, 2, rhi::RenderFormat::B8G8R8A8_UNORM, 1);
        ASSERT_NE(swapChain, nullptr);
        ASSERT_TRUE(swapChain->valid());

        shared.swapChainWidth = swapChain->getWidth();
        shared.swapChainHeight = swapChain->getHeight();
        shared.userConfig.idleWorkActive = false;
        shared.userConfig.refreshRate = UserConfiguration::RefreshRate::Original;
        shared.userConfig.filtering = UserConfiguration::Filtering::Nearest;
        shared.recreateTargets = false;
        Framebuffer& framebuffer = shared.framebufferManager.framebuffers[kWindowTestAddress];
        framebuffer.addressStart = kWindowTestAddress;
        framebuffer.width = 320;
        framebuffer.height = 240;
        framebuffer.siz = 2;
        target = shared.renderTargetManager.get({kWindowTestAddress, 320, 2, kRenderTargetUsageColor});
        target->setupColor(workloadWorker.get(), 320, 240);

        workloads.ext.device = device.get();
        workloads.ext.workloadGraphicsWorker = workloadWorker.get();
        workloads.ext.presentQueue = &presents;
        workloads.ext.sharedQueueState = &shared;
        workloads.ext.shaderLibrary = library.get();
        workloads.renderFrameReplacement = [this](const RenderFrameParams& params) {
            if (drawFrame) {
                drawFrame(params);
            } else {
                fillTarget(params.interpolationTarget != nullptr ? params.interpolationTarget : target,
                           params.currentWeight);
            }
        };
        workloads.startThreads();
        presents.setup({.device = device.get(),
                        .swapChain = swapChain.get(),
                        .presentGraphicsWorker = presentWorker.get(),
                        .workloadQueue = &workloads,
                        .sharedQueueState = &shared,
                        .shaderLibrary = library.get(),
                        .graphicsAPI = 1});
    }

    void TearDown() override {
        workloads.stop();
        presents.stop();
        if (device != nullptr) device->waitIdle();
        presents.swapChainFramebuffers.clear();
        presents.acquireSemaphore.reset();
        presents.releaseSemaphores.clear();
        presents.viRenderer.reset();
        swapChain.reset();
        workloadWorker.reset();
        presentWorker.reset();
        shared.renderTargetManager.destroyAll();
        shared.interpolationTargets.clear();
        library.reset();
        VulkanWindowTest::TearDown();
    }

    // The synthetic frame: the target filled by the weight, its top-left
    // quarter white. `holdHalfway` holds the recording (see holdWhileAsked)
    // with the target in the colour-attachment layout, as the frame recording
    // leaves it while it records the pair's draws.
    void fillTarget(RenderTarget* into, float weight, bool holdHalfway = false) {
        CommandWorkerExecution execution(workloadWorker.get());
        execution->barriers(rhi::RenderBarrierStage::GRAPHICS,
                            rhi::RenderTextureBarrier{into->texture.get(), rhi::RenderTextureLayout::COLOR_WRITE});
        execution->setFramebuffer(into->getFramebuffer(workloadWorker.get()));
        execution->clearColor(0, windowTestColor(weight));
        const rhi::RenderRect corner{0, 0, 160, 120};
        execution->clearColor(0, rhi::RenderColor{1.0f, 1.0f, 1.0f, 1.0f}, &corner, 1);
        if (holdHalfway) holdWhileAsked();
        execution->setFramebuffer(nullptr);
        execution->barriers(rhi::RenderBarrierStage::GRAPHICS,
                            rhi::RenderTextureBarrier{into->texture.get(), rhi::RenderTextureLayout::SHADER_READ});
    }

    // A workload drawing into the framebuffer, as the State hands it over.
    uint64_t submitWorkload(bool repeat, float repeatWeight) {
        Workload* workload = nullptr;
        if (repeat) {
            workloads.waitForIdle();
            workload = &workloads.workloads[workloads.previousCursor()];
        } else {
            workload = &workloads.workloads[workloads.writeCursor];
            workload->reset();
            workload->framebufferPairs.resize(1);
            WorkloadFramebufferPair& pair = workload->framebufferPairs[0];
            pair.reset();
            pair.colorAddress = kWindowTestAddress;
            pair.colorWidth = 320;
            pair.colorSiz = 2;
            pair.drawColorRect = FixedRect(0, 0, 320 << 2, 240 << 2);
            workload->framebufferPairCount = 1;
            workload->gameRate = 30;
            workload->viSize[0] = 320;
            workload->viSize[1] = 240;
        }
        workload->workloadId = ++workloadCounter;
        workload->presentId = presentCounter;
        workload->repeat = repeat ? 1 : 0;
        workload->repeatWeight = repeatWeight;
        if (repeat) {
            workloads.repeatLastWorkload();
        } else {
            workloads.advanceWriteCursor();
        }
        return workload->workloadId;
    }

    // A screen update showing the NTSC picture of the framebuffer; waits
    // until it is presented unless `wait` is false.
    uint64_t present(bool wait = true) {
        Present& request = presents.presents[presents.writeCursor];
        request = Present{};
        request.vi.registers[VI::Status] = 2;
        request.vi.registers[VI::Origin] = kWindowTestAddress + 640;
        request.vi.registers[VI::Width] = 320;
        request.vi.registers[VI::HStart] = 0x006C02EC;
        request.vi.registers[VI::VStart] = 0x002501FF;
        request.vi.registers[VI::XScale] = 0x200;
        request.vi.registers[VI::YScale] = 0x400;
        request.presentId = ++presentCounter;
        request.workloadId = workloadCounter;
        presents.advanceWriteCursor();
        if (wait) {
            presents.waitForPresentId(request.presentId);
            presents.waitForIdle();
        }
        return request.presentId;
    }

    // The synthetic frame drawn as the frame recording draws: under the
    // render-target mutex, into the target the manager gives for the
    // framebuffer, with the interpolation target standing in for it while a
    // later frame of a batch is drawn. With `holdFrame` the first of those
    // frames waits, its stand-in set, until the test releases it.
    void drawThroughManager(const RenderFrameParams& params) {
        const RenderTargetKey key{kWindowTestAddress, 320, 2, kRenderTargetUsageColor};
        std::lock_guard targetLock(shared.renderTargetMutex);
        RenderTarget* interpolation = params.interpolationTarget;
        if (interpolation != nullptr) {
            interpolation->resize(workloadWorker.get(), 320, 240);
            shared.renderTargetManager.setOverride(key, interpolation);
        }
        if (params.presentIndex == 1) holdWhileAsked();
        fillTarget(shared.renderTargetManager.get(key), params.currentWeight);
        if (interpolation != nullptr) shared.renderTargetManager.removeOverride(key);
    }

    // The frame drawn on the workload thread waits here while the test holds it.
    void holdWhileAsked() {
        std::unique_lock holdLock(holdMutex);
        if (!holdFrame) return;
        frameHeld = true;
        holdCondition.notify_all();
        holdCondition.wait_for(holdLock, std::chrono::seconds(30), [&] { return !holdFrame; });
    }

    // Until the held frame has got to its hold (at most a few seconds).
    bool waitForHeldFrame() {
        std::unique_lock holdLock(holdMutex);
        return holdCondition.wait_for(holdLock, std::chrono::seconds(10), [&] { return frameHeld; });
    }

    void releaseHeldFrame() {
        {
            std::lock_guard holdLock(holdMutex);
            holdFrame = false;
        }
        holdCondition.notify_all();
    }

    // The window's pixels, row by row, once `shows` holds for them: windows of
    // tests running beside this one may cover ours for a while, so it is
    // raised and presented again until the screen shows it (or the last read
    // after 50 presents).
    std::vector<uint32_t> presentUntil(const std::function<bool(const std::vector<uint32_t>&)>& shows) {
        std::vector<uint32_t> pixels;
        for (int attempt = 0; attempt < 50; ++attempt) {
            SDL_RaiseWindow(window);
            present();
            pixels = windowPixels(window, kWindowTestWidth, kWindowTestHeight);
            if (pixels.size() == size_t(kWindowTestWidth) * kWindowTestHeight && shows(pixels)) break;
        }
        return pixels;
    }

    // The window's centre, below the white corner, once it shows `expected`
    // (or the last value read after a few seconds).
    uint32_t waitForCentre(uint32_t expected) {
        uint32_t centre = 0;
        for (int attempt = 0; attempt < 100; ++attempt) {
            SDL_RaiseWindow(window);
            centre = windowPixel(window, kWindowTestWidth / 2, kWindowTestHeight * 3 / 4);
            if (windowTestNear(centre, expected)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        return centre;
    }

    std::unique_ptr<ShaderLibrary> library;
    std::unique_ptr<CommandWorker> workloadWorker;
    std::unique_ptr<CommandWorker> presentWorker;
    std::unique_ptr<rhi::RenderSwapChain> swapChain;
    QueueSharedState shared;
    PresentQueue presents;
    WorkloadQueue workloads;
    RenderTarget* target = nullptr;
    std::function<void(const RenderFrameParams&)> drawFrame;  // set before the first workload
    std::mutex holdMutex;
    std::condition_variable holdCondition;
    bool holdFrame = false;  // guarded by holdMutex, as is frameHeld
    bool frameHeld = false;
    uint64_t workloadCounter = 0;
    uint64_t presentCounter = 0;
};

TEST_F(PresentWindowTest, ARepeatedFrameAtWeightHalfIsShownPillarboxed) {
    workloads.waitForWorkloadId(submitWorkload(false, 1.0f));
    workloads.waitForWorkloadId(submitWorkload(true, 0.5f));
    workloads.waitForIdle();

    const uint32_t expectedCentre = 0x804080;  // (0.5, 0.25, 0.5): the fill at weight 0.5
    const std::vector<uint32_t> pixels = presentUntil([&](const std::vector<uint32_t>& p) {
        return windowTestNear(p[(kWindowTestHeight * 3 / 4) * kWindowTestWidth + kWindowTestWidth / 2], expectedCentre) &&
               p[kWindowTestWidth * kWindowTestHeight / 2] == 0;
    });
    ASSERT_EQ(pixels.size(), size_t(kWindowTestWidth) * kWindowTestHeight);
    EXPECT_GT(presents.presentedImages, 0u);
    // 4:3 on 400x200: 267 pixels wide from x 67, black bars either side.
    const auto at = [&](int x, int y) { return pixels[y * kWindowTestWidth + x]; };
    EXPECT_EQ(at(10, 100), 0u);
    EXPECT_EQ(at(389, 100), 0u);
    EXPECT_EQ(at(66, 100), 0u);
    EXPECT_EQ(at(334, 100), 0u);
    EXPECT_TRUE(windowTestNear(at(200, 150), expectedCentre)) << std::hex << at(200, 150);
    EXPECT_EQ(at(80, 10), 0xFFFFFFu);  // the white corner
    qv::test::RgbaImage image;
    image.width = kWindowTestWidth;
    image.height = kWindowTestHeight;
    for (const uint32_t pixel : pixels) {
        image.pixels.push_back(static_cast<uint8_t>(pixel >> 16));
        image.pixels.push_back(static_cast<uint8_t>(pixel >> 8));
        image.pixels.push_back(static_cast<uint8_t>(pixel));
        image.pixels.push_back(0xFF);
    }
    EXPECT_TRUE(qv::test::matches_golden(image, "present_weight_half_pillarbox", 2));
}

TEST_F(PresentWindowTest, AWindowResizedBetweenPresentsShowsTheNextFrameAtItsNewSize) {
    workloads.waitForWorkloadId(submitWorkload(false, 1.0f));
    workloads.waitForIdle();
    present();
    const uint64_t shownBefore = presents.presentedImages;

    SDL_SetWindowSize(window, 300, 150);
    // A loaded X server may take a while to apply the new size.
    int width = 0, height = 0;
    for (int attempt = 0; attempt < 1000 && (width != 300 || height != 150); ++attempt) {
        SDL_PumpEvents();
        SDL_GetWindowSize(window, &width, &height);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(swapChain->needsResize());
    // The next request makes images of the new size, their framebuffers
    // anew, and shows the frame on them.
    uint32_t centre = 0;
    const uint32_t expectedCentre = 0xFF4000;  // (1, 0.25, 0): the fill at weight 1
    for (int attempt = 0; attempt < 50 && !windowTestNear(centre, expectedCentre); ++attempt) {
        SDL_RaiseWindow(window);
        present();
        centre = windowPixel(window, 150, 120);
    }
    EXPECT_EQ(swapChain->getWidth(), 300u);
    EXPECT_EQ(swapChain->getHeight(), 150u);
    EXPECT_EQ(presents.swapChainFramebuffers.size(), size_t(swapChain->getTextureCount()));
    EXPECT_GT(presents.presentedImages, shownBefore);
    EXPECT_TRUE(windowTestNear(centre, expectedCentre)) << std::hex << centre;
}

TEST_F(PresentWindowTest, ABatchShowsTheFramebuffersOwnTargetFirstWhileItsNextFrameIsDrawn) {
    // The 30 Hz game on a 120 Hz target: four frames a game frame once the
    // framebuffer has been shown, the first of them in its own target.
    {
        std::lock_guard lock(shared.configurationMutex);
        shared.userConfig.refreshRate = UserConfiguration::RefreshRate::Manual;
        shared.userConfig.refreshRateTarget = 120;
    }
    drawFrame = [this](const RenderFrameParams& params) { drawThroughManager(params); };
    // A clock that stands still: no frame misses its share of the game frame.
    workloads.clockMicroseconds = [] { return int64_t{0}; };
    workloads.waitForWorkloadId(submitWorkload(false, 1.0f));
    present();
    ASSERT_TRUE(shared.framebufferManager.find(kWindowTestAddress)->selectedForPresent);

    // The next game frame's second frame is being drawn, its stand-in set,
    // when the present shows the first: that is the framebuffer's own target
    // at weight 0.25.
    {
        std::lock_guard holdLock(holdMutex);
        holdFrame = true;
    }
    submitWorkload(false, 1.0f);
    ASSERT_TRUE(waitForHeldFrame());
    const uint64_t shown = present(false);
    presents.waitForPresentId(shown);
    const uint32_t expectedFirst = 0x4040BF;  // (0.25, 0.25, 0.75)
    const uint32_t first = waitForCentre(expectedFirst);
    releaseHeldFrame();
    presents.waitForIdle();
    EXPECT_TRUE(windowTestNear(first, expectedFirst)) << std::hex << first;
    EXPECT_EQ(presents.presentedImages, 1u + 4u);

    // Both threads at full speed for a while; the last game frame, with no
    // other behind it, ends at weight 1.
    for (int frame = 0; frame < 24; ++frame) {
        submitWorkload(false, 1.0f);
        present(frame % 2 == 1);
    }
    workloads.waitForIdle();
    const uint32_t expectedLast = 0xFF4000;  // (1, 0.25, 0)
    const uint32_t last = waitForCentre(expectedLast);
    EXPECT_TRUE(windowTestNear(last, expectedLast)) << std::hex << last;
}

TEST_F(PresentWindowTest, ARequestWhoseFrameTheStoppingWorkloadThreadStillRecordsIsNotShown) {
    // Frames drawn as the frame recording draws them, under the render-target mutex.
    drawFrame = [this](const RenderFrameParams& params) {
        std::lock_guard targetLock(shared.renderTargetMutex);
        fillTarget(target, params.currentWeight, true);
    };
    workloads.waitForWorkloadId(submitWorkload(false, 1.0f));
    present();
    const uint64_t shownBefore = presents.presentedImages;
    const uint64_t skippedBefore = presents.skippedRequests;

    // The next frame is being recorded, its target in the colour-attachment
    // layout, when the request to show it comes and the workload queue stops:
    // the present thread's wait for the frame ends without it. Showing the
    // target now would record its barrier from the layout the unfinished
    // list leaves it in and run before that list does.
    {
        std::lock_guard holdLock(holdMutex);
        holdFrame = true;
    }
    submitWorkload(false, 1.0f);
    ASSERT_TRUE(waitForHeldFrame());
    const uint64_t request = present(false);
    std::thread stopping([this] { workloads.stop(); });
    presents.waitForPresentId(request);
    presents.waitForIdle();
    const uint64_t shownAfter = presents.presentedImages;
    const uint64_t skippedAfter = presents.skippedRequests;
    releaseHeldFrame();
    stopping.join();
    EXPECT_EQ(shownAfter, shownBefore);
    EXPECT_EQ(skippedAfter, skippedBefore + 1);
}

TEST_F(PresentWindowTest, TheDrawHookPaintsOverTheWholePresentedPicture) {
    // The host's overlay draws through the draw hook: what it paints lies
    // over every part of the game picture, its bright corner included.
    struct HookReset {
        ~HookReset() { setDrawHooks({}, {}, {}); }
    } hookReset;
    const rhi::RenderRect overlay{150, 60, 250, 140};  // across the corner's edge into the fill
    setDrawHooks({},
                 [overlay](rhi::RenderCommandList* list, rhi::RenderFramebuffer* framebuffer) {
                     list->setFramebuffer(framebuffer);
                     list->clearColor(0, rhi::RenderColor{1.0f, 0.0f, 1.0f, 1.0f}, &overlay, 1);
                 },
                 {});
    workloads.waitForWorkloadId(submitWorkload(false, 1.0f));
    workloads.waitForIdle();

    const uint32_t magenta = 0xFF00FF;
    const uint32_t fill = 0xFF4000;  // (1, 0.25, 0): the fill at weight 1
    const std::vector<uint32_t> pixels = presentUntil([&](const std::vector<uint32_t>& p) {
        return windowTestNear(p[150 * kWindowTestWidth + 300], fill) && p[80 * kWindowTestWidth + 170] == magenta;
    });
    ASSERT_EQ(pixels.size(), size_t(kWindowTestWidth) * kWindowTestHeight);
    const auto at = [&](int x, int y) { return pixels[y * kWindowTestWidth + x]; };
    EXPECT_EQ(at(170, 80), magenta) << std::hex << at(170, 80);    // over the white corner
    EXPECT_EQ(at(230, 120), magenta) << std::hex << at(230, 120);  // over the fill
    EXPECT_EQ(at(80, 10), 0xFFFFFFu) << std::hex << at(80, 10);    // the corner beside it
    EXPECT_TRUE(windowTestNear(at(300, 150), fill)) << std::hex << at(300, 150);
}

}  // namespace
}  // namespace Kiln
