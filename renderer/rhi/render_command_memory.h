#pragma once

// The host memory a command pool's driver takes for the commands it keeps.
// A software device allocates every recorded command (and its arrays) on the
// host and frees them one by one when the list is reset; on a hardware
// driver these callbacks see little more than the pool's own objects.
//
// While a list records, RenderCommandMemory hands out memory from one block,
// front to back; the pieces the driver frees are only counted, and once none
// is left (the list's next reset frees them all) the block is used again from
// its start. Outside recording (the pool and its command buffer themselves)
// and when the block is full, pieces come from the heap; a block that ran
// full is grown at its next reuse. A piece the driver keeps across a reset
// only stops the block's reuse: later pieces go to the heap.
//
// The driver calls the callbacks only from the thread that called it with
// the pool (a command pool's allocator is reached only through the pool,
// which its user synchronises), so nothing here takes a lock.

#include <volk.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace rhi {

class RenderCommandMemory {
public:
    static constexpr size_t kInitialBlockSize = 64 * 1024;

    RenderCommandMemory();
    ~RenderCommandMemory();
    RenderCommandMemory(const RenderCommandMemory&) = delete;
    RenderCommandMemory& operator=(const RenderCommandMemory&) = delete;

    // The callbacks to create the pool with; this object outlives the pool.
    const VkAllocationCallbacks* callbacks() const { return &callbacks_; }

    // Between these two the driver's pieces come from the block. A new
    // recording reuses the block from its start when nothing in it is still
    // allocated (growing it first if the last recordings overflowed it).
    void beginRecording();
    void endRecording() { recording_ = false; }

    size_t blockSize() const { return blockSize_; }
    // Pieces allocated and not yet freed, in the block and on the heap.
    size_t blockPieces() const { return blockPieces_; }
    size_t heapPieces() const { return heapPieces_; }

private:
    static void* VKAPI_PTR allocateCallback(void* user, size_t size, size_t alignment, VkSystemAllocationScope);
    static void* VKAPI_PTR reallocateCallback(void* user, void* original, size_t size, size_t alignment,
                                              VkSystemAllocationScope);
    static void VKAPI_PTR freeCallback(void* user, void* memory);

    void* allocate(size_t size, size_t alignment);
    void release(void* memory);

    VkAllocationCallbacks callbacks_{};
    std::unique_ptr<std::byte[]> block_;
    size_t blockSize_ = 0;
    size_t used_ = 0;          // bytes of the block handed out since its last reuse
    size_t overflowBytes_ = 0;  // asked for while recording, beyond the block
    size_t blockPieces_ = 0;
    size_t heapPieces_ = 0;
    bool recording_ = false;
};

}  // namespace rhi
