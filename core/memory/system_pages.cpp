#include "core/memory/system_pages.h"

#include <sys/mman.h>

namespace qv {
namespace {

size_t mapped_length(size_t bytes) { return (bytes + kLargePageSize - 1) / kLargePageSize * kLargePageSize; }

}  // namespace

uint8_t* map_zero_pages(size_t bytes) {
    if (bytes > SIZE_MAX - 2 * kLargePageSize) throw std::bad_alloc();
    const size_t length = mapped_length(bytes == 0 ? 1 : bytes);
    // Map one large page more than needed and give back what lies outside the
    // aligned block, so that the block starts on a large page.
    void* raw = mmap(nullptr, length + kLargePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t raw_start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t start = (raw_start + kLargePageSize - 1) / kLargePageSize * kLargePageSize;
    const uintptr_t end = start + length;
    const uintptr_t raw_end = raw_start + length + kLargePageSize;
    if (start > raw_start) munmap(raw, start - raw_start);
    if (raw_end > end) munmap(reinterpret_cast<void*>(end), raw_end - end);
    auto* block = reinterpret_cast<uint8_t*>(start);
    // A hint only: without large pages the block is made of ordinary ones.
    madvise(block, length, MADV_HUGEPAGE);
    return block;
}

void unmap_zero_pages(uint8_t* block, size_t bytes) noexcept {
    if (block != nullptr) munmap(block, mapped_length(bytes == 0 ? 1 : bytes));
}

}  // namespace qv
