// A bounds-checked, read-only view of guest RAM (or of a host block laid out
// like it) for the renderer. Offsets are byte offsets into the block, which
// holds 32-bit words in host order: a guest byte sits at offset ^ 3 and a
// guest halfword at offset ^ 2. A read that reaches past the end yields zeros
// for the missing bytes and a warning line; the host never reads outside.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>

namespace Kiln {

class GuestMemoryView {
public:
    GuestMemoryView() = default;
    GuestMemoryView(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

    // The whole guest RAM block (`rdram`).
    static GuestMemoryView guestRam(const uint8_t* rdram);

    const uint8_t* data() const { return data_; }
    uint32_t size() const { return size_; }
    bool contains(uint32_t offset, uint32_t count) const { return offset <= size_ && count <= size_ - offset; }

    // The 32-bit word stored at `offset` (host order, as display-list commands
    // are read). Inline: every command the walk reads is two of them.
    uint32_t word(uint32_t offset) const {
        if (!contains(offset, 4)) [[unlikely]] return outOfRangeWord(offset);
        uint32_t value;
        std::memcpy(&value, data_ + offset, sizeof value);
        return value;
    }
    // The guest halfword and byte at guest offset `offset`.
    uint16_t half(uint32_t offset) const;
    uint8_t byte(uint32_t offset) const;

    // Copies `out.size()` bytes starting at `offset` as they lie in the block
    // (host order); bytes past the end become zero.
    void copyRaw(uint32_t offset, std::span<uint8_t> out) const;
    // Copies bytes in the guest's byte order (byte i is the guest byte at offset + i).
    void copyGuestBytes(uint32_t offset, std::span<uint8_t> out) const;

    // Number of reads that reached past the end, for diagnostics and tests.
    static uint64_t outOfRangeReads();

private:
    // Reports the read and returns zero.
    uint32_t outOfRangeWord(uint32_t offset) const;
    void reportOutOfRange(uint32_t offset, uint32_t count) const;

    const uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
};

}  // namespace Kiln
