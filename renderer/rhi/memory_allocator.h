#pragma once

// GPU memory for buffers and textures. Resources are placed in large blocks,
// one list of blocks per memory type, with a first-fit free list per block.
// Linear resources (buffers) and optimally tiled textures never share a block,
// so the device's buffer-image granularity can never be violated. Resources
// bigger than half a block get a dedicated allocation. Host-visible blocks are
// mapped once for their whole life. Every placement is returned on release and
// an empty block goes back to the device at once.

#include <volk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace rhi {

class MemoryAllocator {
public:
    struct Block;

    struct Allocation {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkDeviceSize offset = 0;
        VkDeviceSize size = 0;
        uint32_t memoryType = 0;
        void* mapped = nullptr;  // host pointer of offset 0, when host visible
        bool coherent = true;
        Block* block = nullptr;
        bool valid() const { return memory != VK_NULL_HANDLE; }
    };

    enum class Kind { LINEAR, OPTIMAL };

    static constexpr VkDeviceSize kBlockSize = 32ull * 1024 * 1024;

    MemoryAllocator(VkPhysicalDevice physicalDevice, VkDevice device);
    ~MemoryAllocator();
    MemoryAllocator(const MemoryAllocator&) = delete;
    MemoryAllocator& operator=(const MemoryAllocator&) = delete;

    // Chooses a memory type with every required property and as many of the
    // preferred ones as possible; an invalid allocation when none fits.
    Allocation allocate(const VkMemoryRequirements& requirements, VkMemoryPropertyFlags required,
                        VkMemoryPropertyFlags preferred, Kind kind);
    void free(const Allocation& allocation);

    // Makes host writes of [offset, offset + size) visible to the device, and
    // device writes visible to the host, on memory that is not coherent.
    void flush(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size) const;
    void invalidate(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size) const;

    size_t blockCount() const;
    VkDeviceSize allocatedBytes() const;

    struct Block {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkDeviceSize size = 0;
        uint32_t memoryType = 0;
        Kind kind = Kind::LINEAR;
        bool dedicated = false;
        void* mapped = nullptr;
        std::map<VkDeviceSize, VkDeviceSize> freeRanges;  // offset -> size
        VkDeviceSize used = 0;
    };

private:
    int findMemoryType(uint32_t typeBits, VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred) const;
    Block* createBlock(uint32_t memoryType, VkDeviceSize size, Kind kind, bool dedicated);
    void destroyBlock(Block* block);
    VkMappedMemoryRange mappedRange(const Allocation& allocation, VkDeviceSize offset, VkDeviceSize size) const;

    VkDevice device_;
    VkPhysicalDeviceMemoryProperties properties_{};
    VkDeviceSize nonCoherentAtomSize_ = 1;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Block>> blocks_;
};

}  // namespace rhi
