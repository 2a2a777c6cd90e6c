#include "renderer/gpu/buffer_uploader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/renderer/rhi/vulkan_device_fixture.h"

namespace {

using Kiln::BufferUploader;
using Kiln::BufferUploadRequest;
using Kiln::DrawBuffer;

TEST(DrawBufferCapacity, GrowsByHalfRoundedTo256) {
    struct Case {
        uint64_t bytes;
        uint64_t capacity;
    };
    const Case cases[] = {{0, 256}, {40, 256}, {170, 256}, {171, 256}, {172, 512}, {64000, 96000}, {1000, 1536}};
    for (const Case& c : cases) EXPECT_EQ(Kiln::drawBufferCapacity(c.bytes), c.capacity) << c.bytes;
}

class BufferUploaderTest : public VulkanDeviceTest {
protected:
    // Copies the GPU buffer of `buffer` to a readback buffer and returns its first `size` bytes.
    std::vector<uint8_t> readGpu(DrawBuffer& buffer, size_t size) {
        auto readback = device->createBuffer({size, rhi::RenderHeapType::READBACK, rhi::RenderBufferFlag::NONE});
        runOnce(graphicsQueue.get(), [&](rhi::RenderCommandList* list) {
            list->copyBufferRegion(readback.get(), 0, buffer.gpuBuffer.get(), 0, size);
        });
        return readBuffer(readback.get(), size);
    }

    void uploadAndCopy(BufferUploader& uploader, const std::vector<BufferUploadRequest>& requests) {
        uploader.submit(device.get(), requests);
        runOnce(graphicsQueue.get(), [&](rhi::RenderCommandList* list) {
            uploader.recordPreCopyBarriers(list);
            uploader.recordCopies(list);
            uploader.recordPostCopyBarriers(list);
            uploader.wait();
        });
    }
};

TEST_F(BufferUploaderTest, SizesBuffersAndCopiesTheRange) {
    BufferUploader uploader(device.get());
    std::vector<uint8_t> small = makePattern(40, 1);
    std::vector<uint8_t> large = makePattern(64000, 2);
    DrawBuffer smallBuffer;
    DrawBuffer largeBuffer;
    DrawBuffer emptyBuffer;
    std::vector<BufferUploadRequest> requests = {
        {small.data(), 0, 10, 4, rhi::RenderBufferFlag::FORMATTED, {rhi::RenderFormat::R32_FLOAT}, &smallBuffer},
        {large.data(), 0, 1000, 64, rhi::RenderBufferFlag::STORAGE, {}, &largeBuffer},
        {nullptr, 0, 0, 8, rhi::RenderBufferFlag::STORAGE, {}, &emptyBuffer},
    };
    uploadAndCopy(uploader, requests);
    EXPECT_EQ(smallBuffer.capacity, 256u);
    EXPECT_EQ(largeBuffer.capacity, 96000u);
    EXPECT_EQ(emptyBuffer.capacity, 256u);  // an empty array still gets buffers to bind
    ASSERT_NE(emptyBuffer.gpuBuffer, nullptr);
    EXPECT_EQ(smallBuffer.formattedViews.size(), 1u);
    EXPECT_EQ(readGpu(smallBuffer, small.size()), small);
    EXPECT_EQ(readGpu(largeBuffer, large.size()), large);

    // Appending within the capacity copies only the new range; the old bytes stay.
    small.resize(60);
    std::memset(small.data() + 40, 0x5A, 20);
    requests = {
        {small.data(), 10, 15, 4, rhi::RenderBufferFlag::FORMATTED, {rhi::RenderFormat::R32_FLOAT}, &smallBuffer}};
    uploadAndCopy(uploader, requests);
    EXPECT_EQ(smallBuffer.capacity, 256u);
    EXPECT_EQ(readGpu(smallBuffer, small.size()), small);
}

TEST_F(BufferUploaderTest, BatchesOnEitherSideOfTheCallerLimitArriveWhole) {
    // At the limit the submitting thread copies; one element more goes to the uploader's thread.
    for (const uint64_t bytes : {BufferUploader::kCallerCopyBytes, BufferUploader::kCallerCopyBytes + 4}) {
        BufferUploader uploader(device.get());
        std::vector<uint8_t> data = makePattern(bytes, 6);
        DrawBuffer buffer;
        uploadAndCopy(uploader, {{data.data(), 0, bytes / 4, 4, rhi::RenderBufferFlag::STORAGE, {}, &buffer}});
        EXPECT_EQ(readGpu(buffer, data.size()), data) << bytes;
    }
}

TEST_F(BufferUploaderTest, GrowthRecreatesBuffersAndCopiesFromTheFirstElement) {
    BufferUploader uploader(device.get());
    std::vector<uint8_t> bytes = makePattern(64, 3);
    DrawBuffer buffer;
    uploadAndCopy(uploader, {{bytes.data(), 0, 16, 4, rhi::RenderBufferFlag::STORAGE, {}, &buffer}});
    EXPECT_EQ(buffer.capacity, 256u);
    // By serial: the allocator may hand a recreated buffer the old one's address.
    const uint64_t first = buffer.gpuBuffer->serial();

    // The array grew past the capacity, its owner asking only for the new tail.
    bytes = makePattern(400, 4);
    std::vector<BufferUploadRequest> requests = {
        {bytes.data(), 16, 100, 4, rhi::RenderBufferFlag::STORAGE, {}, &buffer}};
    uploadAndCopy(uploader, requests);
    EXPECT_EQ(buffer.capacity, 768u);
    EXPECT_NE(buffer.gpuBuffer->serial(), first);
    EXPECT_EQ(uploader.requests[0].start, 0u);
    EXPECT_EQ(readGpu(buffer, bytes.size()), bytes);
}

TEST_F(BufferUploaderTest, OneStagingBufferPacksEveryBatchAtItsDestinationOffsets) {
    BufferUploader uploader(device.get());
    uploader.useOneStagingBuffer();
    // Sizes that are not multiples of the packing alignment, and a batch past
    // the caller limit that the uploader's thread copies.
    std::vector<uint8_t> odd = makePattern(36, 7);
    std::vector<uint8_t> wide = makePattern(BufferUploader::kCallerCopyBytes, 8);
    std::vector<uint8_t> tiny = makePattern(6, 9);
    DrawBuffer oddBuffer, wideBuffer, tinyBuffer, emptyBuffer;
    uploadAndCopy(uploader, {{odd.data(), 0, 9, 4, rhi::RenderBufferFlag::STORAGE, {}, &oddBuffer},
                             {nullptr, 0, 0, 4, rhi::RenderBufferFlag::STORAGE, {}, &emptyBuffer},
                             {wide.data(), 0, wide.size() / 8, 8, rhi::RenderBufferFlag::STORAGE, {}, &wideBuffer},
                             {tiny.data(), 0, 3, 2, rhi::RenderBufferFlag::STORAGE, {}, &tinyBuffer}});
    EXPECT_EQ(readGpu(oddBuffer, odd.size()), odd);
    EXPECT_EQ(readGpu(wideBuffer, wide.size()), wide);
    EXPECT_EQ(readGpu(tinyBuffer, tiny.size()), tiny);

    // The next, smaller batch reuses the staging memory: appended tails land
    // after the bytes already there, a grown destination is copied whole.
    odd.resize(44);
    std::memset(odd.data() + 36, 0xA5, 8);
    tiny = makePattern(600, 10);
    uploadAndCopy(uploader, {{odd.data(), 9, 11, 4, rhi::RenderBufferFlag::STORAGE, {}, &oddBuffer},
                             {tiny.data(), 3, 300, 2, rhi::RenderBufferFlag::STORAGE, {}, &tinyBuffer}});
    EXPECT_EQ(uploader.requests[1].start, 0u);
    EXPECT_EQ(readGpu(oddBuffer, odd.size()), odd);
    EXPECT_EQ(readGpu(tinyBuffer, tiny.size()), tiny);
    EXPECT_EQ(readGpu(wideBuffer, wide.size()), wide);
}

TEST_F(BufferUploaderTest, DestructionWithABatchPendingCopiesNothing) {
    DrawBuffer buffer;
    std::vector<uint8_t> bytes = makePattern(40, 5);
    {
        BufferUploader uploader(device.get());
        // Size the buffers through an empty batch, then clear the staging bytes.
        uploader.submit(device.get(), {{nullptr, 0, 10, 4, rhi::RenderBufferFlag::STORAGE, {}, &buffer}});
        uploader.wait();
        std::memset(buffer.stagingBuffer->map(), 0, 256);
        buffer.stagingBuffer->unmap();
        // A batch lands together with the stop, as when the owner is torn down
        // before the thread got to it.
        std::lock_guard lock(uploader.uploadMutex);
        uploader.requests = {{bytes.data(), 0, 10, 4, rhi::RenderBufferFlag::STORAGE, {}, &buffer}};
        uploader.pending = true;
        uploader.running = false;
    }
    const auto* staging = static_cast<const uint8_t*>(buffer.stagingBuffer->map());
    EXPECT_EQ(std::vector<uint8_t>(staging, staging + 40), std::vector<uint8_t>(40, 0));
    buffer.stagingBuffer->unmap();
}

}  // namespace
