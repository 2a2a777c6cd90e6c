// Memory straight from the system, for guest RAM and the few big buffers of
// start-up: private anonymous mappings whose pages the system supplies zeroed
// on first touch, nothing being written in advance, and in 2 MiB pages where
// the system offers them, so that a touched 8 MiB block costs a handful of
// page faults rather than two thousand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace qv {

inline constexpr size_t kLargePageSize = size_t{2} << 20;

// A block of at least `bytes` bytes (rounded up to whole 2 MiB pages), aligned
// to 2 MiB and reading as zeros. Throws std::bad_alloc when the system refuses.
uint8_t* map_zero_pages(size_t bytes);

// Returns a block of map_zero_pages(bytes) to the system.
void unmap_zero_pages(uint8_t* block, size_t bytes) noexcept;

// A standard allocator for big buffers that are filled right after they are
// made (file reads, inflate outputs). Blocks of kMappedFrom bytes or more come
// from map_zero_pages, smaller ones from operator new. Elements are
// default-initialised: vector(n) and resize(n) write nothing, so a mapped
// block reads as zeros until written, a small one holds whatever it held, and
// bytes re-exposed by growing within the capacity keep their old values.
template <class T>
class SystemPageAllocator {
public:
    using value_type = T;
    static constexpr size_t kMappedFrom = size_t{256} << 10;

    SystemPageAllocator() noexcept = default;
    template <class U>
    SystemPageAllocator(const SystemPageAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (bytes >= kMappedFrom) return reinterpret_cast<T*>(map_zero_pages(bytes));
        return static_cast<T*>(::operator new (bytes, std::align_val_t{alignof(T)}));
    }

    void deallocate(T* block, size_t n) noexcept {
        const size_t bytes = n * sizeof(T);
        if (bytes >= kMappedFrom) {
            unmap_zero_pages(reinterpret_cast<uint8_t*>(block), bytes);
        } else {
            ::operator delete (block, std::align_val_t{alignof(T)});
        }
    }

    template <class U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const SystemPageAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace qv
