#include "renderer/rhi/render_command_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace rhi_render_command_memory_test {

using rhi::RenderCommandMemory;

// The driver's side of the callbacks.
struct Driver {
    const VkAllocationCallbacks* callbacks;
    void* allocate(size_t size, size_t alignment = 8) {
        return callbacks->pfnAllocation(callbacks->pUserData, size, alignment, VK_SYSTEM_ALLOCATION_SCOPE_OBJECT);
    }
    void* reallocate(void* original, size_t size, size_t alignment = 8) {
        return callbacks->pfnReallocation(callbacks->pUserData, original, size, alignment,
                                          VK_SYSTEM_ALLOCATION_SCOPE_OBJECT);
    }
    void release(void* memory) { callbacks->pfnFree(callbacks->pUserData, memory); }
};

bool aligned(const void* piece, size_t alignment) { return reinterpret_cast<uintptr_t>(piece) % alignment == 0; }

TEST(RenderCommandMemory, RecordingPiecesComeFromTheBlockAndTheBlockIsReusedOnceAllAreFreed) {
    RenderCommandMemory memory;
    Driver driver{memory.callbacks()};
    void* object = driver.allocate(64);  // the pool's own object, outside recording
    EXPECT_EQ(memory.heapPieces(), 1u);

    memory.beginRecording();
    std::vector<void*> first;
    for (int i = 0; i < 10; ++i) first.push_back(driver.allocate(100));
    memory.endRecording();
    EXPECT_EQ(memory.blockPieces(), 10u);
    EXPECT_EQ(memory.heapPieces(), 1u);

    // The reset frees them all; the next recording starts at the same place.
    for (void* piece : first) driver.release(piece);
    memory.beginRecording();
    void* again = driver.allocate(100);
    EXPECT_EQ(again, first.front());
    driver.release(again);
    memory.endRecording();
    driver.release(object);
    EXPECT_EQ(memory.blockPieces(), 0u);
    EXPECT_EQ(memory.heapPieces(), 0u);
}

TEST(RenderCommandMemory, PiecesKeepTheirAlignmentAndBytesInTheBlockAndOnTheHeap) {
    RenderCommandMemory memory;
    Driver driver{memory.callbacks()};
    for (const bool recording : {true, false}) {
        if (recording) memory.beginRecording();
        std::vector<void*> pieces;
        for (const size_t alignment : {1u, 8u, 16u, 64u, 256u}) {
            void* piece = driver.allocate(24, alignment);
            ASSERT_NE(piece, nullptr);
            EXPECT_TRUE(aligned(piece, alignment)) << alignment;
            std::memset(piece, int(alignment), 24);
            pieces.push_back(piece);
        }
        for (size_t i = 0; i < pieces.size(); ++i) {
            const auto* bytes = static_cast<const uint8_t*>(pieces[i]);
            EXPECT_EQ(bytes[0], bytes[23]) << i;
        }
        EXPECT_EQ(recording ? memory.blockPieces() : memory.heapPieces(), pieces.size());
        for (void* piece : pieces) driver.release(piece);
        memory.endRecording();
    }
    EXPECT_EQ(memory.blockPieces() + memory.heapPieces(), 0u);
}

TEST(RenderCommandMemory, ReallocationKeepsTheBytesAndFollowsTheVulkanRules) {
    RenderCommandMemory memory;
    Driver driver{memory.callbacks()};
    memory.beginRecording();
    auto* piece = static_cast<uint8_t*>(driver.reallocate(nullptr, 16));  // null: an allocation
    ASSERT_NE(piece, nullptr);
    for (int i = 0; i < 16; ++i) piece[i] = uint8_t(i);
    auto* grown = static_cast<uint8_t*>(driver.reallocate(piece, 4096, 64));
    ASSERT_NE(grown, nullptr);
    EXPECT_TRUE(aligned(grown, 64));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(grown[i], i);
    auto* shrunk = static_cast<uint8_t*>(driver.reallocate(grown, 4));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shrunk[i], i);
    EXPECT_EQ(memory.blockPieces(), 1u);
    EXPECT_EQ(driver.reallocate(shrunk, 0), nullptr);  // size 0: a free
    EXPECT_EQ(memory.blockPieces(), 0u);
    driver.release(nullptr);  // freeing null does nothing
    memory.endRecording();
}

TEST(RenderCommandMemory, AnOverflowingRecordingGoesToTheHeapAndTheBlockGrowsForTheNext) {
    RenderCommandMemory memory;
    Driver driver{memory.callbacks()};
    const size_t pieceSize = 1024;
    const size_t count = 2 * RenderCommandMemory::kInitialBlockSize / pieceSize;
    for (int round = 0; round < 2; ++round) {
        memory.beginRecording();
        std::vector<void*> pieces;
        for (size_t i = 0; i < count; ++i) pieces.push_back(driver.allocate(pieceSize));
        memory.endRecording();
        if (round == 0) {
            EXPECT_GT(memory.heapPieces(), 0u);
            EXPECT_EQ(memory.blockSize(), RenderCommandMemory::kInitialBlockSize);
        } else {
            EXPECT_EQ(memory.heapPieces(), 0u);  // the grown block holds it all
            EXPECT_GT(memory.blockSize(), 2 * RenderCommandMemory::kInitialBlockSize);
        }
        for (void* piece : pieces) driver.release(piece);
    }
}

TEST(RenderCommandMemory, APieceKeptAcrossAResetStopsTheBlockFromBeingReused) {
    RenderCommandMemory memory;
    Driver driver{memory.callbacks()};
    memory.beginRecording();
    void* kept = driver.allocate(32);
    void* freed = driver.allocate(32);
    memory.endRecording();
    driver.release(freed);
    std::memset(kept, 0x5A, 32);

    // The next recording must not hand out the kept piece's bytes again.
    memory.beginRecording();
    std::vector<void*> pieces;
    for (int i = 0; i < 100; ++i) {
        void* piece = driver.allocate(32);
        EXPECT_NE(piece, kept);
        std::memset(piece, 0, 32);
        pieces.push_back(piece);
    }
    memory.endRecording();
    EXPECT_EQ(static_cast<uint8_t*>(kept)[31], 0x5A);
    for (void* piece : pieces) driver.release(piece);
    driver.release(kept);
    EXPECT_EQ(memory.blockPieces() + memory.heapPieces(), 0u);
}

}  // namespace rhi_render_command_memory_test
