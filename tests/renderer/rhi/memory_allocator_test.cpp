#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/renderer/rhi/vulkan_device_fixture.h"

using rhi::MemoryAllocator;

namespace {

VkMemoryRequirements requirements(VkDeviceSize size, VkDeviceSize alignment) { return {size, alignment, 0xFFFFFFFFu}; }

}  // namespace

TEST_F(VulkanDeviceTest, AllocatorPlacesAlignedDisjointRangesAndReturnsEmptyBlocks) {
    MemoryAllocator& allocator = device->allocator();
    const size_t blocksBefore = allocator.blockCount();
    std::vector<MemoryAllocator::Allocation> allocations;
    for (VkDeviceSize alignment : {1u, 256u, 4096u, 64u, 65536u}) {
        auto allocation = allocator.allocate(requirements(1000, alignment), 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                             MemoryAllocator::Kind::LINEAR);
        ASSERT_TRUE(allocation.valid());
        EXPECT_EQ(allocation.offset % alignment, 0u) << alignment;
        allocations.push_back(allocation);
    }
    // All in one block and none overlapping.
    EXPECT_EQ(allocator.blockCount(), blocksBefore + 1);
    std::sort(allocations.begin(), allocations.end(), [](const auto& a, const auto& b) { return a.offset < b.offset; });
    for (size_t i = 1; i < allocations.size(); ++i) {
        EXPECT_LE(allocations[i - 1].offset + allocations[i - 1].size, allocations[i].offset);
    }
    // Optimal textures never share a block with linear resources.
    auto optimal = allocator.allocate(requirements(1000, 256), 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT,
                                      MemoryAllocator::Kind::OPTIMAL);
    ASSERT_TRUE(optimal.valid());
    EXPECT_NE(optimal.block, allocations[0].block);
    // A freed range is reused; big resources get their own allocation.
    const VkDeviceSize freedOffset = allocations[1].offset;
    allocator.free(allocations[1]);
    auto reused =
        allocator.allocate(requirements(500, 1), 0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, MemoryAllocator::Kind::LINEAR);
    EXPECT_EQ(reused.block, allocations[0].block);
    EXPECT_LE(reused.offset + reused.size, freedOffset + 1000) << "the freed hole was not reused";
    allocations[1] = reused;
    auto big = allocator.allocate(requirements(MemoryAllocator::kBlockSize, 256), 0,
                                  VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, MemoryAllocator::Kind::LINEAR);
    ASSERT_TRUE(big.valid());
    EXPECT_EQ(big.offset, 0u);
    EXPECT_TRUE(big.block->dedicated);
    allocator.free(big);
    allocator.free(optimal);
    for (const auto& allocation : allocations) {
        allocator.free(allocation);
    }
    EXPECT_EQ(allocator.blockCount(), blocksBefore);
    // No memory type without any type bits.
    EXPECT_FALSE(allocator.allocate({64, 1, 0}, 0, 0, MemoryAllocator::Kind::LINEAR).valid());
}

TEST_F(VulkanDeviceTest, BuffersReleaseTheirMemory) {
    MemoryAllocator& allocator = device->allocator();
    const VkDeviceSize before = allocator.allocatedBytes();
    {
        auto upload = device->createBuffer({10000, rhi::RenderHeapType::UPLOAD, rhi::RenderBufferFlag::NONE});
        auto readback = device->createBuffer({10000, rhi::RenderHeapType::READBACK, rhi::RenderBufferFlag::NONE});
        ASSERT_TRUE(upload && readback);
        EXPECT_NE(upload->map(), nullptr);
        EXPECT_NE(readback->map(), nullptr);
        EXPECT_GE(allocator.allocatedBytes(), before + 20000);
    }
    EXPECT_EQ(allocator.allocatedBytes(), before);
}
