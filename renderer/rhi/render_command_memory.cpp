#include "renderer/rhi/render_command_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace rhi {

namespace {

// Written just before every piece: where a heap piece's allocation starts
// (null for a piece of the block) and the size asked for, for reallocation.
struct PieceHeader {
    void* heapStart;
    size_t size;
};

PieceHeader* headerOf(void* piece) { return static_cast<PieceHeader*>(piece) - 1; }

// The first address at or after `start` that leaves room for a header and
// is aligned for the piece (Vulkan's alignments are powers of two).
uintptr_t pieceAddress(uintptr_t start, size_t alignment) {
    const uintptr_t mask = std::max(alignment, alignof(PieceHeader)) - 1;
    return (start + sizeof(PieceHeader) + mask) & ~mask;
}

}  // namespace

RenderCommandMemory::RenderCommandMemory()
    : block_(std::make_unique<std::byte[]>(kInitialBlockSize)), blockSize_(kInitialBlockSize) {
    callbacks_.pUserData = this;
    callbacks_.pfnAllocation = allocateCallback;
    callbacks_.pfnReallocation = reallocateCallback;
    callbacks_.pfnFree = freeCallback;
}

RenderCommandMemory::~RenderCommandMemory() = default;

void RenderCommandMemory::beginRecording() {
    if (blockPieces_ == 0) {
        if (overflowBytes_ > 0) {
            // Room for the recording that overflowed, and as much again.
            blockSize_ = 2 * (blockSize_ + overflowBytes_);
            block_ = std::make_unique<std::byte[]>(blockSize_);
            overflowBytes_ = 0;
        }
        used_ = 0;
    }
    recording_ = true;
}

void* RenderCommandMemory::allocate(size_t size, size_t alignment) {
    if (recording_) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(block_.get());
        const uintptr_t piece = pieceAddress(base + used_, alignment);
        if (piece + size <= base + blockSize_) {
            used_ = piece + size - base;
            ++blockPieces_;
            *headerOf(reinterpret_cast<void*>(piece)) = {nullptr, size};
            return reinterpret_cast<void*>(piece);
        }
        overflowBytes_ += size + alignment + sizeof(PieceHeader);
    }
    void* start = std::malloc(size + std::max(alignment, alignof(PieceHeader)) + sizeof(PieceHeader));
    if (start == nullptr) return nullptr;
    void* piece = reinterpret_cast<void*>(pieceAddress(reinterpret_cast<uintptr_t>(start), alignment));
    *headerOf(piece) = {start, size};
    ++heapPieces_;
    return piece;
}

void RenderCommandMemory::release(void* memory) {
    if (memory == nullptr) return;
    const PieceHeader header = *headerOf(memory);
    if (header.heapStart == nullptr) {
        --blockPieces_;
    } else {
        std::free(header.heapStart);
        --heapPieces_;
    }
}

void* VKAPI_PTR RenderCommandMemory::allocateCallback(void* user, size_t size, size_t alignment,
                                                      VkSystemAllocationScope) {
    return static_cast<RenderCommandMemory*>(user)->allocate(size, alignment);
}

void* VKAPI_PTR RenderCommandMemory::reallocateCallback(void* user, void* original, size_t size, size_t alignment,
                                                        VkSystemAllocationScope) {
    auto* memory = static_cast<RenderCommandMemory*>(user);
    if (original == nullptr) return memory->allocate(size, alignment);
    if (size == 0) {
        memory->release(original);
        return nullptr;
    }
    void* moved = memory->allocate(size, alignment);
    if (moved == nullptr) return nullptr;  // the original stays valid
    std::memcpy(moved, original, std::min(size, headerOf(original)->size));
    memory->release(original);
    return moved;
}

void VKAPI_PTR RenderCommandMemory::freeCallback(void* user, void* memory) {
    static_cast<RenderCommandMemory*>(user)->release(memory);
}

}  // namespace rhi
