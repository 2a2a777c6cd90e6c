#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "renderer/rhi/render_framebuffer.h"
#include "renderer/rhi/render_query_pool.h"
#include "renderer/rhi/render_sampler.h"
#include "renderer/rhi/render_texture.h"
#include "tests/renderer/rhi/vulkan_device_fixture.h"

using namespace rhi;

namespace {

constexpr size_t kMiB = 1024 * 1024;

}  // namespace

TEST_F(VulkanDeviceTest, DescribesTheSoftwareDevice) {
    EXPECT_EQ(renderInterface->getCapabilities().shaderFormat, RenderShaderFormat::SPIRV);
    const RenderDeviceDescription& description = device->getDescription();
    EXPECT_NE(description.name.find("llvmpipe"), std::string::npos) << description.name;
    EXPECT_NE(description.vendorId, 0u);
    EXPECT_GT(description.dedicatedVideoMemory, 0u);
    const RenderDeviceCapabilities& capabilities = device->getCapabilities();
    EXPECT_FALSE(capabilities.raytracing);
    EXPECT_TRUE(capabilities.regionResolve);
    EXPECT_TRUE(capabilities.cpuDevice);  // it draws on the host's processors
    // Single-sample targets always work; the software device also does 4x.
    const uint32_t color = device->getSampleCountsSupported(RenderFormat::R8G8B8A8_UNORM);
    const uint32_t depth = device->getSampleCountsSupported(RenderFormat::D32_FLOAT);
    EXPECT_TRUE(color & RenderSampleCount::COUNT_1);
    EXPECT_TRUE(color & RenderSampleCount::COUNT_4);
    EXPECT_TRUE(depth & RenderSampleCount::COUNT_1);
    EXPECT_EQ(device->getSampleCountsSupported(RenderFormat::UNKNOWN), 0u);
}

TEST(RenderInterface, Direct3D12IsNotAvailable) { EXPECT_EQ(CreateD3D12Interface(), nullptr); }

TEST_F(VulkanDeviceTest, MebibytePatternSurvivesUploadGpuCopyAndReadback) {
    const std::vector<uint8_t> pattern = makePattern(kMiB, 7);
    auto upload = uploadBuffer(pattern);
    auto gpu = device->createBuffer({kMiB, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE});
    auto readback = device->createBuffer({kMiB, RenderHeapType::READBACK, RenderBufferFlag::NONE});
    ASSERT_TRUE(upload && gpu && readback);
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->copyBuffer(gpu.get(), upload.get());
        list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{gpu.get(), RenderBufferAccess::READ});
        // Two halves, swapped, to see that offsets are honoured.
        list->copyBufferRegion(readback.get(), 0, gpu.get(), kMiB / 2, kMiB / 2);
        list->copyBufferRegion(readback.get(), kMiB / 2, gpu.get(), 0, kMiB / 2);
    });
    const std::vector<uint8_t> bytes = readBuffer(readback.get(), kMiB);
    EXPECT_EQ(std::memcmp(bytes.data(), pattern.data() + kMiB / 2, kMiB / 2), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + kMiB / 2, pattern.data(), kMiB / 2), 0);
}

TEST_F(VulkanDeviceTest, TextureWrittenByCopyReadsBackWithItsRowPitch) {
    // 40 x 24 texels of R8G8B8A8 with rows padded to 256 bytes, into mip 0 of
    // a texture with two mips; then a 16 x 8 box of it back into a tight buffer.
    constexpr uint32_t width = 40, height = 24, pitchTexels = 64;
    const std::vector<uint8_t> pattern = makePattern(pitchTexels * 4 * height, 3);
    auto upload = uploadBuffer(pattern);
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.mipLevels = 2;
    desc.format = RenderFormat::R8G8B8A8_UNORM;
    auto texture = device->createTexture(desc);
    auto readback = device->createBuffer({16 * 8 * 4, RenderHeapType::READBACK, RenderBufferFlag::NONE});
    ASSERT_TRUE(upload && texture && readback);
    texture->setName("Copy Test");
    auto view = texture->createTextureView({});
    EXPECT_NE(view, nullptr);
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier{texture.get(), RenderTextureLayout::COPY_DEST});
        list->copyTextureRegion(
            RenderTextureCopyLocation::Subresource(texture.get()),
            RenderTextureCopyLocation::PlacedFootprint(upload.get(), desc.format, width, height, 1, pitchTexels));
        list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier{texture.get(), RenderTextureLayout::COPY_SOURCE});
        const RenderBox box{8, 4, 0, 24, 12, 1};
        list->copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(readback.get(), desc.format, 16, 8, 1, 16),
                                RenderTextureCopyLocation::Subresource(texture.get()), 0, 0, 0, &box);
        list->barriers(RenderBarrierStage::GRAPHICS,
                       RenderTextureBarrier{texture.get(), RenderTextureLayout::SHADER_READ});
    });
    EXPECT_EQ(texture->layout(), RenderTextureLayout::SHADER_READ);
    const std::vector<uint8_t> bytes = readBuffer(readback.get(), 16 * 8 * 4);
    for (uint32_t y = 0; y < 8; ++y) {
        const uint8_t* expected = pattern.data() + ((4 + y) * pitchTexels + 8) * 4;
        EXPECT_EQ(std::memcmp(bytes.data() + y * 16 * 4, expected, 16 * 4), 0) << "row " << y;
    }
}

TEST_F(VulkanDeviceTest, ClearedMultisampledTargetResolvesToTheClearColour) {
    RenderTextureDesc desc;
    desc.width = 8;
    desc.height = 8;
    desc.sampleCount = 4;
    desc.format = RenderFormat::R8G8B8A8_UNORM;
    desc.flags = RenderTextureFlag::RENDER_TARGET;
    auto target = device->createTexture(desc);
    desc.sampleCount = 1;
    auto resolved = device->createTexture(desc);
    auto readback = device->createBuffer({8 * 8 * 4, RenderHeapType::READBACK, RenderBufferFlag::NONE});
    ASSERT_TRUE(target && resolved && readback);
    auto framebuffer = device->createFramebuffer({{target.get()}, nullptr});
    ASSERT_NE(framebuffer, nullptr);
    EXPECT_EQ(framebuffer->width(), 8u);
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->barriers(RenderBarrierStage::GRAPHICS,
                       RenderTextureBarrier{target.get(), RenderTextureLayout::COLOR_WRITE});
        list->discardTexture(target.get());
        list->setFramebuffer(framebuffer.get());
        list->clearColor(0, RenderColor{1.0f, 0.0f, 0.0f, 1.0f});
        const RenderRect corner{0, 0, 4, 4};
        list->clearColor(0, RenderColor{0.0f, 0.0f, 1.0f, 1.0f}, &corner, 1);
        list->setFramebuffer(nullptr);
        const RenderTextureBarrier toResolve[] = {{target.get(), RenderTextureLayout::RESOLVE_SOURCE},
                                                  {resolved.get(), RenderTextureLayout::RESOLVE_DEST}};
        list->barriers(RenderBarrierStage::COPY, nullptr, 0, toResolve, 2);
        list->resolveTexture(resolved.get(), target.get());
        list->barriers(RenderBarrierStage::COPY,
                       RenderTextureBarrier{resolved.get(), RenderTextureLayout::COPY_SOURCE});
        list->copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(readback.get(), desc.format, 8, 8, 1, 8),
                                RenderTextureCopyLocation::Subresource(resolved.get()));
    });
    const std::vector<uint8_t> bytes = readBuffer(readback.get(), 8 * 8 * 4);
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8; ++x) {
            const uint8_t* texel = bytes.data() + (y * 8 + x) * 4;
            const bool corner = x < 4 && y < 4;
            EXPECT_EQ(texel[0], corner ? 0 : 255) << x << "," << y;
            EXPECT_EQ(texel[2], corner ? 255 : 0) << x << "," << y;
            EXPECT_EQ(texel[3], 255);
        }
    }
}

TEST_F(VulkanDeviceTest, AFramebufferOfAttachmentsOfTwoSizesCoversTheSmaller) {
    // A small colour target over a larger depth target, as a small picture
    // drawn without depth meets the shared depth target of larger ones.
    RenderTextureDesc desc;
    desc.width = 16;
    desc.height = 8;
    desc.format = RenderFormat::R8G8B8A8_UNORM;
    desc.flags = RenderTextureFlag::RENDER_TARGET;
    auto color = device->createTexture(desc);
    desc.width = 32;
    desc.height = 32;
    desc.format = RenderFormat::D32_FLOAT;
    desc.flags = RenderTextureFlag::DEPTH_TARGET;
    auto depth = device->createTexture(desc);
    ASSERT_TRUE(color && depth);
    auto framebuffer = device->createFramebuffer({{color.get()}, depth.get()});
    ASSERT_NE(framebuffer, nullptr);
    ASSERT_TRUE(framebuffer->valid());
    EXPECT_EQ(framebuffer->width(), 16u);
    EXPECT_EQ(framebuffer->height(), 8u);
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        const RenderTextureBarrier toWrite[] = {{color.get(), RenderTextureLayout::COLOR_WRITE},
                                                {depth.get(), RenderTextureLayout::DEPTH_WRITE}};
        list->barriers(RenderBarrierStage::GRAPHICS, nullptr, 0, toWrite, 2);
        list->setFramebuffer(framebuffer.get());
        list->clearColor(0, RenderColor{0.0f, 1.0f, 0.0f, 1.0f});
        list->clearDepth(true, 1.0f);
        list->setFramebuffer(nullptr);
    });
    EXPECT_EQ(renderInterface->validationErrorCount(), 0u);
}

TEST_F(VulkanDeviceTest, AViewAndAFramebufferMayOutliveTheirTexture) {
    // A render target grown in place releases its texture before the cached
    // framebuffer objects over it are dropped.
    RenderTextureDesc desc;
    desc.width = 8;
    desc.height = 8;
    desc.format = RenderFormat::R8G8B8A8_UNORM;
    desc.flags = RenderTextureFlag::RENDER_TARGET;
    auto texture = device->createTexture(desc);
    ASSERT_NE(texture, nullptr);
    auto view = texture->createTextureView({});
    auto framebuffer = device->createFramebuffer({{texture.get()}, nullptr});
    ASSERT_TRUE(view && framebuffer);
    texture.reset();
    framebuffer.reset();
    view.reset();
    EXPECT_EQ(renderInterface->validationErrorCount(), 0u);
}

TEST_F(VulkanDeviceTest, TimestampsAroundWorkAreOrderedInNanoseconds) {
    auto pool = device->createQueryPool(2);
    const std::vector<uint8_t> pattern = makePattern(4 * kMiB, 1);
    auto upload = uploadBuffer(pattern);
    auto gpu = device->createBuffer({4 * kMiB, RenderHeapType::DEFAULT, RenderBufferFlag::NONE});
    ASSERT_TRUE(pool && upload && gpu);
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->resetQueryPool(pool.get(), 0, 2);
        list->writeTimestamp(pool.get(), 0);
        list->copyBuffer(gpu.get(), upload.get());
        list->writeTimestamp(pool.get(), 1);
    });
    pool->queryResults();
    const uint64_t* results = pool->getResults();
    EXPECT_GT(results[0], 0u);
    EXPECT_GT(results[1], results[0]);
    // A 4 MiB copy takes well under a minute.
    EXPECT_LT(results[1] - results[0], 60'000'000'000ull);
}

TEST_F(VulkanDeviceTest, CopiedTimestampsReadAsTheQueriedOnes) {
    auto pool = device->createQueryPool(2);
    const std::vector<uint8_t> pattern = makePattern(kMiB, 2);
    auto upload = uploadBuffer(pattern);
    auto gpu = device->createBuffer({kMiB, RenderHeapType::DEFAULT, RenderBufferFlag::NONE});
    ASSERT_TRUE(pool && upload && gpu);
    ASSERT_NE(pool->copyBuffer(), nullptr);
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->resetQueryPool(pool.get(), 0, 2);
        list->writeTimestamp(pool.get(), 0);
        list->copyBuffer(gpu.get(), upload.get());
        list->writeTimestamp(pool.get(), 1);
        list->copyQueryResults(pool.get());
    });
    pool->readCopiedResults();
    const std::vector<uint64_t> copied(pool->getResults(), pool->getResults() + 2);
    pool->queryResults();
    EXPECT_EQ(copied, std::vector<uint64_t>(pool->getResults(), pool->getResults() + 2));
    EXPECT_GT(copied[1], copied[0]);
}

TEST_F(VulkanDeviceTest, FenceWaitReturnsOnlyAfterTheWorkAndSemaphoresOrderQueues) {
    auto copyQueue = device->createCommandQueue(RenderCommandListType::COPY);
    ASSERT_NE(copyQueue, nullptr);
    const std::vector<uint8_t> pattern = makePattern(2 * kMiB, 9);
    auto upload = uploadBuffer(pattern);
    auto gpu = device->createBuffer({2 * kMiB, RenderHeapType::DEFAULT, RenderBufferFlag::NONE});
    auto readback = device->createBuffer({2 * kMiB, RenderHeapType::READBACK, RenderBufferFlag::NONE});
    auto copyList = copyQueue->createCommandList();
    auto readList = graphicsQueue->createCommandList();
    auto semaphore = device->createCommandSemaphore();
    auto fence = device->createCommandFence();
    ASSERT_TRUE(upload && gpu && readback && copyList && readList && semaphore && fence);

    // Copy queue: upload -> GPU buffer, signalling the semaphore. Graphics
    // queue: waits for it, GPU buffer -> readback, signalling the fence.
    copyList->begin();
    copyList->copyBuffer(gpu.get(), upload.get());
    copyList->end();
    readList->begin();
    readList->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{gpu.get(), RenderBufferAccess::READ});
    readList->copyBuffer(readback.get(), gpu.get());
    readList->end();
    RenderCommandList* copyLists[] = {copyList.get()};
    RenderCommandList* readLists[] = {readList.get()};
    RenderCommandSemaphore* semaphores[] = {semaphore.get()};
    copyQueue->executeCommandLists(copyLists, 1, nullptr, 0, semaphores, 1, nullptr);
    graphicsQueue->executeCommandLists(readLists, 1, semaphores, 1, nullptr, 0, fence.get());
    graphicsQueue->waitForCommandFence(fence.get());
    EXPECT_EQ(readBuffer(readback.get(), pattern.size()), pattern);

    // The fence is reset by the wait and can be used again at once.
    readList->begin();
    readList->copyBufferRegion(readback.get(), 0, upload.get(), kMiB, kMiB);
    readList->end();
    graphicsQueue->executeCommandLists(readLists, 1, nullptr, 0, nullptr, 0, fence.get());
    graphicsQueue->waitForCommandFence(fence.get());
    EXPECT_EQ(std::memcmp(readBuffer(readback.get(), kMiB).data(), pattern.data() + kMiB, kMiB), 0);
    // Waiting on a fence that nothing signals returns at once.
    graphicsQueue->waitForCommandFence(fence.get());
}

TEST_F(VulkanDeviceTest, TwoQueuesSubmitFromTwoThreadsAtOnce) {
    // Graphics and copy queues may stand on one Vulkan queue; both threads
    // submit round after round and check every result.
    auto copyQueue = device->createCommandQueue(RenderCommandListType::COPY);
    ASSERT_NE(copyQueue, nullptr);
    std::atomic<int> failures{0};
    auto work = [&](RenderCommandQueue* queue, uint32_t seed) {
        auto list = queue->createCommandList();
        auto fence = device->createCommandFence();
        constexpr size_t size = 256 * 1024;
        auto gpu = device->createBuffer({size, RenderHeapType::DEFAULT, RenderBufferFlag::NONE});
        auto readback = device->createBuffer({size, RenderHeapType::READBACK, RenderBufferFlag::NONE});
        if (!list || !fence || !gpu || !readback) {
            failures += 1;
            return;
        }
        for (uint32_t round = 0; round < 20; ++round) {
            const std::vector<uint8_t> pattern = makePattern(size, seed * 100 + round);
            auto upload = uploadBuffer(pattern);
            list->begin();
            list->copyBuffer(gpu.get(), upload.get());
            list->barriers(RenderBarrierStage::COPY, RenderBufferBarrier{gpu.get(), RenderBufferAccess::READ});
            list->copyBuffer(readback.get(), gpu.get());
            list->end();
            RenderCommandList* lists[] = {list.get()};
            queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
            queue->waitForCommandFence(fence.get());
            if (readBuffer(readback.get(), size) != pattern) {
                failures += 1;
            }
        }
    };
    std::thread first(work, graphicsQueue.get(), 1);
    std::thread second(work, copyQueue.get(), 2);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(VulkanDeviceTest, FormattedViewsSamplersAndViewsAreCreated) {
    auto formatted =
        device->createBuffer({4096, RenderHeapType::DEFAULT, RenderBufferFlag::FORMATTED | RenderBufferFlag::STORAGE});
    ASSERT_NE(formatted, nullptr);
    for (RenderFormat format : {RenderFormat::R32_FLOAT, RenderFormat::R8_UINT, RenderFormat::R8_SINT,
                                RenderFormat::R16_UINT, RenderFormat::R32_UINT}) {
        EXPECT_NE(formatted->createBufferFormattedView(format), nullptr) << static_cast<int>(format);
    }
    // A buffer without the formatted flag cannot have typed views.
    auto plain = device->createBuffer({4096, RenderHeapType::DEFAULT, RenderBufferFlag::STORAGE});
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->createBufferFormattedView(RenderFormat::R32_FLOAT), nullptr);
    // Only device-invisible memory refuses to map.
    EXPECT_EQ(plain->map(), nullptr);

    RenderSamplerDesc samplerDesc;
    samplerDesc.addressU = RenderTextureAddressMode::CLAMP;
    samplerDesc.minFilter = RenderFilter::NEAREST;
    EXPECT_NE(device->createSampler(samplerDesc), nullptr);

    RenderTextureDesc desc;
    desc.dimension = RenderTextureDimension::TEXTURE_1D;
    desc.width = 4;
    desc.format = RenderFormat::R8_UINT;
    auto tlut = device->createTexture(desc);
    ASSERT_NE(tlut, nullptr);
    RenderTextureViewDesc viewDesc;
    viewDesc.dimension = RenderTextureViewDimension::TEXTURE_1D;
    EXPECT_NE(tlut->createTextureView(viewDesc), nullptr);

    desc = {};
    desc.width = 64;
    desc.height = 64;
    desc.format = RenderFormat::D32_FLOAT;
    desc.flags = RenderTextureFlag::DEPTH_TARGET;
    auto depth = device->createTexture(desc);
    desc.format = RenderFormat::BC1_UNORM;
    desc.flags = RenderTextureFlag::NONE;
    desc.mipLevels = 3;
    EXPECT_NE(device->createTexture(desc), nullptr);
    ASSERT_NE(depth, nullptr);
    auto framebuffer = device->createFramebuffer({{}, depth.get()});
    ASSERT_NE(framebuffer, nullptr);
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->barriers(RenderBarrierStage::GRAPHICS,
                       RenderTextureBarrier{depth.get(), RenderTextureLayout::DEPTH_WRITE});
        list->setFramebuffer(framebuffer.get());
        list->clearDepth(true, 1.0f);
        list->setFramebuffer(nullptr);
        list->barriers(RenderBarrierStage::GRAPHICS,
                       RenderTextureBarrier{depth.get(), RenderTextureLayout::DEPTH_READ});
    });
}

TEST(RenderInterface, CountsValidationErrors) {
    // The check every other test relies on: invalid use is seen and counted.
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    RenderInterfaceOptions options;
    options.validation = true;
    auto renderInterface = CreateVulkanInterface(options);
    ASSERT_NE(renderInterface, nullptr);
    auto device = renderInterface->createDevice("llvmpipe");
    ASSERT_NE(device, nullptr);
    auto small = device->createBuffer({256, RenderHeapType::DEFAULT, RenderBufferFlag::NONE});
    auto other = device->createBuffer({256, RenderHeapType::DEFAULT, RenderBufferFlag::NONE});
    auto queue = device->createCommandQueue(RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();
    list->begin();
    list->copyBufferRegion(small.get(), 0, other.get(), 0, 4096);  // past both ends
    list->end();
    EXPECT_GT(renderInterface->validationErrorCount(), 0u);
}

// The instance's layers as the loader enabled them, one event per instance:
// the validation layer listed when the renderer asks for it or when
// VK_INSTANCE_LAYERS names it (the whole-game runs' way), and not otherwise.
TEST(RenderInterface, ReportsTheLayersTheInstanceRunsWith) {
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json", 0);
    const char* outer = std::getenv("VK_INSTANCE_LAYERS");
    const std::optional<std::string> kept = outer != nullptr ? std::optional<std::string>(outer) : std::nullopt;
    struct Case {
        const char* name;
        bool validation;
        const char* environment;  // VK_INSTANCE_LAYERS, unset when null
        bool listed;
    };
    const Case cases[] = {
        {"no layer asked for", false, nullptr, false},
        {"the renderer's validation", true, nullptr, true},
        {"the environment's", false, "VK_LAYER_KHRONOS_validation", true},
        {"an unknown layer in the environment", false, "VK_LAYER_none_such", false},
    };
    const std::string event = "{\"event\":\"kiln_instance_layers\",";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.environment != nullptr) {
            setenv("VK_INSTANCE_LAYERS", c.environment, 1);
        } else {
            unsetenv("VK_INSTANCE_LAYERS");
        }
        RenderInterfaceOptions options;
        options.validation = c.validation;
        testing::internal::CaptureStderr();
        std::unique_ptr<RenderInterface> renderInterface = CreateVulkanInterface(options);
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(renderInterface, nullptr);
        const size_t at = err.find(event);
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.find(event, at + 1), std::string::npos) << "one event per instance:\n" << err;
        const nlohmann::json line = nlohmann::json::parse(err.substr(at, err.find('\n', at) - at));
        const std::vector<std::string> layers = line.at("layers").get<std::vector<std::string>>();
        EXPECT_EQ(std::count(layers.begin(), layers.end(), "VK_LAYER_KHRONOS_validation"), c.listed ? 1 : 0) << err;
        EXPECT_EQ(std::count(layers.begin(), layers.end(), "VK_LAYER_none_such"), 0) << err;
    }
    if (kept) {
        setenv("VK_INSTANCE_LAYERS", kept->c_str(), 1);
    } else {
        unsetenv("VK_INSTANCE_LAYERS");
    }
}
