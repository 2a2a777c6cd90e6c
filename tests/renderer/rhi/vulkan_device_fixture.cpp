#include "tests/renderer/rhi/vulkan_device_fixture.h"

#include <cstring>

#include "tests/support/software_vulkan.h"

void VulkanDeviceTest::SetUp() {
    ASSERT_TRUE(qv::test::use_software_vulkan()) << "Mesa's software Vulkan driver is not installed";
    rhi::RenderInterfaceOptions options;
    options.validation = true;
    renderInterface = rhi::CreateVulkanInterface(options);
    ASSERT_NE(renderInterface, nullptr) << "no Vulkan render interface";
    ASSERT_TRUE(renderInterface->validationEnabled()) << "the Vulkan validation layer is missing";
    device = renderInterface->createDevice("llvmpipe");
    ASSERT_NE(device, nullptr) << "no Vulkan device";
    graphicsQueue = device->createCommandQueue(rhi::RenderCommandListType::DIRECT);
    ASSERT_NE(graphicsQueue, nullptr);
}

void VulkanDeviceTest::TearDown() {
    graphicsQueue.reset();
    device.reset();
    if (renderInterface != nullptr) {
        EXPECT_EQ(renderInterface->validationErrorCount(), 0u) << "the validation layer reported errors";
    }
    renderInterface.reset();
}

void VulkanDeviceTest::runOnce(rhi::RenderCommandQueue* queue,
                               const std::function<void(rhi::RenderCommandList*)>& record) {
    auto list = queue->createCommandList();
    auto fence = device->createCommandFence();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(fence, nullptr);
    list->begin();
    record(list.get());
    list->end();
    rhi::RenderCommandList* lists[] = {list.get()};
    queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->waitForCommandFence(fence.get());
}

std::unique_ptr<rhi::RenderBuffer> VulkanDeviceTest::uploadBuffer(const std::vector<uint8_t>& bytes) {
    auto buffer = device->createBuffer({bytes.size(), rhi::RenderHeapType::UPLOAD, rhi::RenderBufferFlag::NONE});
    if (buffer == nullptr) {
        return nullptr;
    }
    void* mapped = buffer->map();
    std::memcpy(mapped, bytes.data(), bytes.size());
    buffer->unmap();
    return buffer;
}

std::vector<uint8_t> VulkanDeviceTest::readBuffer(rhi::RenderBuffer* readback, size_t size) {
    const auto* mapped = static_cast<const uint8_t*>(readback->map());
    std::vector<uint8_t> bytes(mapped, mapped + size);
    readback->unmap();
    return bytes;
}

void VulkanDeviceTest::fillTexture(rhi::RenderTexture* target, const std::vector<uint8_t>& bytes) {
    using namespace rhi;
    auto upload = uploadBuffer(bytes);
    const RenderTextureDesc& desc = target->desc();
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier{target, RenderTextureLayout::COPY_DEST});
        list->copyTextureRegion(RenderTextureCopyLocation::Subresource(target),
                                RenderTextureCopyLocation::PlacedFootprint(upload.get(), desc.format, desc.width,
                                                                           desc.height, 1, desc.width));
        list->barriers(RenderBarrierStage::ALL, RenderTextureBarrier{target, RenderTextureLayout::SHADER_READ});
    });
}

std::vector<uint8_t> VulkanDeviceTest::readTexture(rhi::RenderTexture* source) {
    using namespace rhi;
    const RenderTextureDesc& desc = source->desc();
    const size_t size = size_t(desc.width) * desc.height * formatBytesPerBlock(desc.format);
    auto readback = device->createBuffer({size, RenderHeapType::READBACK, RenderBufferFlag::NONE});
    runOnce(graphicsQueue.get(), [&](RenderCommandList* list) {
        list->barriers(RenderBarrierStage::COPY, RenderTextureBarrier{source, RenderTextureLayout::COPY_SOURCE});
        list->copyTextureRegion(RenderTextureCopyLocation::PlacedFootprint(readback.get(), desc.format, desc.width,
                                                                           desc.height, 1, desc.width),
                                RenderTextureCopyLocation::Subresource(source));
    });
    return readBuffer(readback.get(), size);
}

std::vector<uint8_t> makePattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}
