// The workload thread's frame recording on the software device with the
// validation layer on: a synthetic workload, uploaded and handed over as the
// State does, goes through the ring, the plan and the real frame recording
// (RAM rows, the framebuffer renderer's pairs, the written areas), and its
// render target is read back.

#include "renderer/gpu/workload_queue.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "renderer/frame/draw_call.h"
#include "renderer/gpu/buffer_uploader.h"
#include "renderer/gpu/present_queue.h"
#include "renderer/gpu/queue_shared_state.h"
#include "renderer/gpu/raster_shader_cache.h"
#include "renderer/pipelines/raster_shader_uber.h"
#include "renderer/pipelines/shader_library.h"
#include "renderer/rhi/command_worker.h"
#include "renderer/textures/texture_cache.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

namespace Kiln {
namespace {

constexpr uint32_t kFrameTestAddress = 0x200000;
constexpr uint32_t kFrameTestWidth = 40;  // the framebuffer, in the console's pixels
constexpr uint32_t kFrameTestHeight = 30;
constexpr uint32_t kFrameTestScale = 2;
// Shade colour and alpha through both cycles, no dither.
constexpr uint32_t kFrameTestShadeCCL = 0x8FFF1F, kFrameTestShadeCCH = 0x88FE793C;
constexpr uint32_t kFrameTestNoDither = 3u << 6;

class WorkloadRenderFrameTest : public VulkanDeviceTest {
protected:
    void SetUp() override {
        VulkanDeviceTest::SetUp();
        if (HasFatalFailure()) return;
        library = std::make_unique<ShaderLibrary>(false, false);
        ASSERT_TRUE(library->setupCommonPipelines(renderInterface.get(), device.get()));
        ASSERT_TRUE(library->setupMultisamplingPipelines(renderInterface.get(), device.get(), multisampling));
        shaders = std::make_unique<RasterShaderCache>(1, 2);
        shaders->setup(device.get(), rhi::RenderShaderFormat::SPIRV, library.get(), multisampling);
        ASSERT_NE(shaders->getUber(), nullptr);
        shaders->getUber()->waitForPipelines();
        worker = std::make_unique<CommandWorker>(device.get(), "Workload Graphics", rhi::RenderCommandListType::DIRECT);
        cache = std::make_unique<TextureCache>(nullptr, nullptr, 0, nullptr);
        drawDataUploader = std::make_unique<BufferUploader>(device.get());
        transformsUploader = std::make_unique<BufferUploader>(device.get());
        for (auto& uploader : queueUploaders) uploader = std::make_unique<BufferUploader>(device.get());

        shared->userConfig.idleWorkActive = false;
        shared->userConfig.refreshRate = UserConfiguration::RefreshRate::Original;
        shared->userConfig.aspectRatio = UserConfiguration::AspectRatio::Original;
        shared->userConfig.resolution = UserConfiguration::Resolution::Manual;
        shared->userConfig.resolutionMultiplier = kFrameTestScale;
        shared->userConfig.downsampleMultiplier = 1;
        shared->recreateTargets = false;
        shared->renderTargetManager.setMultisampling(multisampling);
        queue->setup({.device = device.get(),
                     .workloadGraphicsWorker = worker.get(),
                     .uploaders = {queueUploaders[0].get(), queueUploaders[1].get(), queueUploaders[2].get()},
                     .presentQueue = &presents,  // never started: its waits end at once
                     .sharedQueueState = shared.get(),
                     .rasterShaderCache = shaders.get(),
                     .textureCache = cache.get(),
                     .shaderLibrary = library.get(),
                     .graphicsAPI = 1});
    }

    void TearDown() override {
        if (queue != nullptr) queue->stop();
        if (device != nullptr) device->waitIdle();
        queue.reset();
        shared.reset();
        for (auto& uploader : queueUploaders) uploader.reset();
        transformsUploader.reset();
        drawDataUploader.reset();
        cache.reset();
        worker.reset();
        shaders.reset();
        library.reset();
        VulkanDeviceTest::TearDown();
    }

    // One draw call of the workload with its render and RDP parameters.
    static DrawCall frameTestDraw(Workload& workload, const ShaderDescription& description) {
        DrawCall call;
        call.callIndex = static_cast<uint32_t>(workload.renderParams.size());
        call.shaderDescription = description;
        call.otherMode = (static_cast<uint64_t>(description.omH) << 32) | description.omL;
        call.scissor = FixedRect(0, 0, kFrameTestWidth * 4, kFrameTestHeight * 4);
        workload.renderParams.push_back(description);
        workload.rdpParams.emplace_back();
        return call;
    }

    // The synthetic game frame: one pair whose RAM image is red, a green fill
    // over the left half and a blue raw triangle on the right half.
    Workload& buildWorkload() {
        Workload& workload = queue->workloads[queue->writeCursor];
        workload.reset();
        workload.gameRate = 0;
        workload.viSize[0] = kFrameTestWidth;
        workload.viSize[1] = kFrameTestHeight;
        workload.workloadId = ++workloadCounter;
        workload.presentId = 0;
        workload.repeat = 0;
        WorkloadFramebufferPair& pair = workload.framebufferPairs[0];
        pair.reset();
        pair.colorAddress = kFrameTestAddress;
        pair.colorSiz = 2;
        pair.colorWidth = kFrameTestWidth;
        pair.scissorRect = FixedRect(0, 0, kFrameTestWidth * 4, kFrameTestHeight * 4);
        pair.drawColorRect = pair.scissorRect;
        workload.framebufferPairCount = 1;

        pair.addProjection(Projection::Rectangle, 0);
        DrawCall fill = frameTestDraw(workload, {0, 0, 0, CycleType::Fill << 20, 0});
        fill.rect = FixedRect(0, 0, (kFrameTestWidth / 2) * 4, kFrameTestHeight * 4);
        fill.fillColor = 0x07C107C1;  // green, RGBA 5551
        pair.addDrawCall(fill);

        pair.addProjection(Projection::Triangle, 0);
        DrawCall triangle =
            frameTestDraw(workload, {kFrameTestShadeCCL, kFrameTestShadeCCH, 0, kFrameTestNoDither, 0});
        triangle.rawFaceIndicesStart = static_cast<uint32_t>(workload.rdpPosFloats.size() / 4);
        triangle.triangleCount = 1;
        // Clip space, y up: pixels (24, 4), (38, 4) and (31, 26).
        const float corners[3][2] = {{24, 4}, {38, 4}, {31, 26}};
        for (const auto& corner : corners) {
            const float x = 2.0f * corner[0] / kFrameTestWidth - 1.0f;
            const float y = 1.0f - 2.0f * corner[1] / kFrameTestHeight;
            workload.rdpPosFloats.insert(workload.rdpPosFloats.end(), {x, y, 0.5f, 1.0f});
            workload.rdpTcFloats.insert(workload.rdpTcFloats.end(), {0.0f, 0.0f});
            workload.rdpColFloats.insert(workload.rdpColFloats.end(), {0.0f, 0.0f, 1.0f, 1.0f});
        }
        pair.addDrawCall(triangle);
        workload.drawCallCount = 2;

        std::vector<uint8_t> ram(kFrameTestWidth * kFrameTestHeight * 2, 0);
        for (size_t i = 0; i < ram.size(); i += 2) {
            ram[i] = 0x01;  // 0xF801 in host halfword order
            ram[i + 1] = 0xF8;
        }
        workload.ramChangeStore.store(0, kFrameTestAddress, ram.data(), static_cast<uint32_t>(ram.size()));
        return workload;
    }

    // The State's upload and hand-over, then until the workload thread is done.
    void submitAndFinish(Workload& workload) {
        workload.gpuTiles.assign(workload.callTiles.size(), {});
        workload.updateUploadRanges();
        workload.uploadDrawData(device.get(), drawDataUploader.get());
        workload.updateOutputBuffers(device.get());
        transformsUploader->submit(device.get(), workload.transformRequests());
        {
            CommandWorkerExecution execution(worker.get());
            for (BufferUploader* uploader : {drawDataUploader.get(), transformsUploader.get()}) {
                uploader->recordPreCopyBarriers(worker->commandList.get());
                uploader->recordCopies(worker->commandList.get());
                uploader->recordPostCopyBarriers(worker->commandList.get());
            }
            drawDataUploader->wait();
            transformsUploader->wait();
        }
        workload.markUploaded();
        const uint64_t id = workload.workloadId;
        queue->advanceWriteCursor();
        queue->waitForWorkloadId(id);
        queue->waitForIdle();
    }

    RenderTarget* colorTarget() {
        return shared->renderTargetManager.get({kFrameTestAddress, kFrameTestWidth, 2, kRenderTargetUsageColor});
    }

    std::vector<uint8_t> pixelAt(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t x, uint32_t y) {
        const size_t at = (static_cast<size_t>(y) * width + x) * 4;
        return {pixels.begin() + at, pixels.begin() + at + 4};
    }

    rhi::RenderMultisampling multisampling = makeMultisampling(1, false);
    std::unique_ptr<ShaderLibrary> library;
    std::unique_ptr<RasterShaderCache> shaders;
    std::unique_ptr<CommandWorker> worker;
    std::unique_ptr<TextureCache> cache;
    std::unique_ptr<BufferUploader> drawDataUploader;
    std::unique_ptr<BufferUploader> transformsUploader;
    std::array<std::unique_ptr<BufferUploader>, 3> queueUploaders;
    PresentQueue presents;
    std::unique_ptr<QueueSharedState> shared = std::make_unique<QueueSharedState>();
    std::unique_ptr<WorkloadQueue> queue = std::make_unique<WorkloadQueue>();
    uint64_t workloadCounter = 0;
};

// The RAM rows come first, the pair's fill and triangle over them; the
// framebuffer records what was written. A debugger draw limit of 0 keeps
// the fill and leaves out the triangle.
TEST_F(WorkloadRenderFrameTest, AFillAndATriangleReachTheTargetOverTheRAMRows) {
    const std::vector<uint8_t> red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    struct Case {
        const char* name;
        int32_t callLimit;
        uint8_t colorChanged;  // the frame starts from black and the RAM rows again
        std::vector<uint8_t> insideTriangle;
    };
    const Case cases[] = {{"every draw", -1, 0, blue}, {"draw limit 0, changed colour image", 0, 1, red}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workload& workload = buildWorkload();
        workload.debuggerCallLimit = c.callLimit;
        workload.framebufferPairs[0].colorChanged = c.colorChanged;
        // A limit far past the pair count draws every pair.
        workload.debuggerPairLimit = 7;
        submitAndFinish(workload);

        RenderTarget* target = colorTarget();
        ASSERT_FALSE(target->isEmpty());
        ASSERT_EQ(target->width, kFrameTestWidth * kFrameTestScale);
        ASSERT_EQ(target->height, kFrameTestHeight * kFrameTestScale);
        const std::vector<uint8_t> pixels = readTexture(target->texture.get());
        ASSERT_EQ(pixels.size(), size_t(target->width) * target->height * 4);
        EXPECT_EQ(pixelAt(pixels, target->width, 4, 4), green);
        EXPECT_EQ(pixelAt(pixels, target->width, 38, 58), green);
        EXPECT_EQ(pixelAt(pixels, target->width, 62, 20), c.insideTriangle);
        EXPECT_EQ(pixelAt(pixels, target->width, 78, 2), red);
        EXPECT_EQ(pixelAt(pixels, target->width, 44, 56), red);

        const Framebuffer* framebuffer = shared->framebufferManager.find(kFrameTestAddress);
        ASSERT_NE(framebuffer, nullptr);
        EXPECT_EQ(framebuffer->loadedRows, kFrameTestHeight);
        EXPECT_EQ(framebuffer->lastWriteType, kRenderTargetUsageColor);
        const FixedRect written = framebuffer->lastWriteRect;
        EXPECT_EQ(written.right(true), static_cast<int32_t>(kFrameTestWidth * kFrameTestScale));
        EXPECT_EQ(written.bottom(true), static_cast<int32_t>(kFrameTestHeight * kFrameTestScale));
        EXPECT_EQ(queue->processedWorkloadId, workload.workloadId);
        EXPECT_EQ(queue->rendererGPUTimer.getIndex(), static_cast<uint32_t>(&c - cases) + 1);  // one GPU time a frame
    }
}

// The same frame on 4x multisampled targets, where every interpolated frame
// goes into its own single-sample interpolation target through a resolve.
class WorkloadRenderFrameMultisampledTest : public WorkloadRenderFrameTest {
protected:
    WorkloadRenderFrameMultisampledTest() {
        // Standard sample positions: the software device has no programmable ones.
        multisampling.sampleCount = 4;
        // A clock that stands still: no frame misses the game frame's budget
        // however slow the software device is under the sanitizers.
        queue->clockMicroseconds = [] { return int64_t(0); };
    }
};

// A game rate of 30 on a 60 Hz target plans two frames; with 4 samples both
// are resolved into interpolation targets 0 and 1 after the presented
// framebuffer's pair is recorded, and the batch offers both.
TEST_F(WorkloadRenderFrameMultisampledTest, InterpolatedFramesAreResolvedIntoTheInterpolationTargets) {
    const std::vector<uint8_t> red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
    // The first frame makes the framebuffer, which the present thread then shows.
    submitAndFinish(buildWorkload());
    Framebuffer* framebuffer = shared->framebufferManager.find(kFrameTestAddress);
    ASSERT_NE(framebuffer, nullptr);
    framebuffer->selectedForPresent = true;
    {
        std::lock_guard lock(shared->configurationMutex);
        shared->userConfig.refreshRate = UserConfiguration::RefreshRate::Manual;
        shared->userConfig.refreshRateTarget = 60;
    }
    Workload& workload = buildWorkload();
    workload.gameRate = 30;
    submitAndFinish(workload);

    RenderTarget* own = colorTarget();
    ASSERT_FALSE(own->isEmpty());
    EXPECT_EQ(own->texture->desc().sampleCount, 4u);
    {
        std::lock_guard lock(shared->batchMutex);
        const PresentBatch& batch = shared->presentBatches[shared->batchIndex];
        EXPECT_EQ(batch.batchCount, 2u);
        EXPECT_EQ(batch.available, 2u);
        EXPECT_FALSE(batch.final);
        ASSERT_GE(shared->interpolationTargets.size(), 2u);
    }
    EXPECT_EQ(queue->skips.deadline, 0u);
    for (uint32_t t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        RenderTarget* target = shared->interpolationTargets[t].get();
        ASSERT_FALSE(target->isEmpty());
        ASSERT_EQ(target->width, kFrameTestWidth * kFrameTestScale);
        ASSERT_EQ(target->height, kFrameTestHeight * kFrameTestScale);
        EXPECT_EQ(target->texture->desc().sampleCount, 1u);
        EXPECT_FLOAT_EQ(target->resolutionScale[1], float(kFrameTestScale));
        const std::vector<uint8_t> pixels = readTexture(target->texture.get());
        ASSERT_EQ(pixels.size(), size_t(target->width) * target->height * 4);
        EXPECT_EQ(pixelAt(pixels, target->width, 4, 4), green);
        EXPECT_EQ(pixelAt(pixels, target->width, 38, 58), green);
        EXPECT_EQ(pixelAt(pixels, target->width, 62, 20), blue);
        EXPECT_EQ(pixelAt(pixels, target->width, 78, 2), red);
        EXPECT_EQ(pixelAt(pixels, target->width, 44, 56), red);
    }
}

}  // namespace
}  // namespace Kiln
