#include "renderer/frame/guest_memory_view.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core/guest/guest_memory.h"
#include "renderer/base/log.h"

namespace Kiln {

namespace {
std::atomic<uint64_t> outOfRangeCount{0};
}

GuestMemoryView GuestMemoryView::guestRam(const uint8_t* rdram) { return GuestMemoryView(rdram, qv::kRdramSize); }

uint64_t GuestMemoryView::outOfRangeReads() { return outOfRangeCount.load(); }

void GuestMemoryView::reportOutOfRange(uint32_t offset, uint32_t count) const {
    outOfRangeCount.fetch_add(1);
    Kiln::logMessage("Guest memory read of %u bytes at 0x%X is outside guest memory; zeros are used.\n", count, offset);
}

uint32_t GuestMemoryView::outOfRangeWord(uint32_t offset) const {
    reportOutOfRange(offset, 4);
    return 0;
}

uint16_t GuestMemoryView::half(uint32_t offset) const {
    const uint32_t hostOffset = offset ^ 2;
    if (!contains(offset, 2) || !contains(hostOffset, 2)) [[unlikely]] {
        reportOutOfRange(offset, 2);
        return 0;
    }
    uint16_t value;
    std::memcpy(&value, data_ + hostOffset, sizeof value);
    return value;
}

uint8_t GuestMemoryView::byte(uint32_t offset) const {
    const uint32_t hostOffset = offset ^ 3;
    if (!contains(offset, 1) || !contains(hostOffset, 1)) [[unlikely]] {
        reportOutOfRange(offset, 1);
        return 0;
    }
    return data_[hostOffset];
}

void GuestMemoryView::copyRaw(uint32_t offset, std::span<uint8_t> out) const {
    const uint32_t count = static_cast<uint32_t>(out.size());
    if (contains(offset, count)) [[likely]] {
        if (count != 0) std::memcpy(out.data(), data_ + offset, count);
        return;
    }
    const uint32_t available = offset < size_ ? size_ - offset : 0;
    if (available != 0) std::memcpy(out.data(), data_ + offset, available);
    std::memset(out.data() + available, 0, count - available);
    reportOutOfRange(offset, count);
}

void GuestMemoryView::copyGuestBytes(uint32_t offset, std::span<uint8_t> out) const {
    const uint32_t count = static_cast<uint32_t>(out.size());
    // Usually every byte's word lies inside the view: no per-byte checks, and
    // whole words are swapped four bytes at a time (guest byte a is host byte a ^ 3).
    const uint64_t wordsEnd = (uint64_t(offset) + count + 3) & ~uint64_t(3);
    if (wordsEnd <= size_) [[likely]] {
        uint32_t i = 0;
        for (; i < count && ((offset + i) & 3) != 0; ++i) out[i] = data_[(offset + i) ^ 3];
        for (; i + 4 <= count; i += 4) {
            uint32_t word;
            std::memcpy(&word, data_ + offset + i, sizeof word);
            word = __builtin_bswap32(word);
            std::memcpy(out.data() + i, &word, sizeof word);
        }
        for (; i < count; ++i) out[i] = data_[(offset + i) ^ 3];
        return;
    }
    bool outside = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t hostOffset = (offset + i) ^ 3;
        if (offset + i < offset || !contains(offset + i, 1) || !contains(hostOffset, 1)) {
            out[i] = 0;
            outside = true;
        } else {
            out[i] = data_[hostOffset];
        }
    }
    if (outside) reportOutOfRange(offset, count);
}

}  // namespace Kiln
