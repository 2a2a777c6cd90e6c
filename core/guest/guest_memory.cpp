#include "core/guest/guest_memory.h"

#include "core/events/fatal_event.h"

namespace qv {

void guest_bounds_fault(uint32_t address) { fatal_event("guest_bounds", address); }

void copy_to_guest(uint8_t* rdram, uint32_t address, std::span<const uint8_t> bytes) {
    if (bytes.empty()) return;
    uint32_t offset = guest_offset(address, 1);
    if (bytes.size() > kRdramSize - offset) guest_bounds_fault(address + static_cast<uint32_t>(kRdramSize - offset));
    for (size_t i = 0; i < bytes.size(); ++i) rdram[(offset + i) ^ 3] = bytes[i];
}

void copy_from_guest(const uint8_t* rdram, uint32_t address, std::span<uint8_t> bytes) {
    if (bytes.empty()) return;
    uint32_t offset = guest_offset(address, 1);
    if (bytes.size() > kRdramSize - offset) guest_bounds_fault(address + static_cast<uint32_t>(kRdramSize - offset));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = rdram[(offset + i) ^ 3];
}

void fill_guest(uint8_t* rdram, uint32_t address, uint8_t value, uint32_t count) {
    if (count == 0) return;
    uint32_t offset = guest_offset(address, 1);
    if (count > kRdramSize - offset) guest_bounds_fault(address + (kRdramSize - offset));
    for (uint32_t i = 0; i < count; ++i) rdram[(offset + i) ^ 3] = value;
}

void copy_guest_bytes(uint8_t* rdram, uint32_t destination, uint32_t source, uint32_t count) {
    if (count == 0) return;
    uint32_t to = guest_offset(destination, 1);
    uint32_t from = guest_offset(source, 1);
    if (count > kRdramSize - to) guest_bounds_fault(destination + (kRdramSize - to));
    if (count > kRdramSize - from) guest_bounds_fault(source + (kRdramSize - from));
    if (to < from + count && from < to + count) {
        // Overlapping ranges go forward one byte at a time, as a guest byte
        // loop does (a later source byte may be one this copy just wrote).
        for (uint32_t i = 0; i < count; ++i) rdram[(to + i) ^ 3] = rdram[(from + i) ^ 3];
        return;
    }
    // Bytes up to a destination word boundary.
    for (; count > 0 && (to & 3) != 0; --count) rdram[to++ ^ 3] = rdram[from++ ^ 3];
    // Whole destination words: a word in host order is the guest word's value,
    // so a source at another byte offset is two source words shifted together.
    uint32_t words = count / 4;
    uint32_t shift = 8 * (from & 3);
    if (shift == 0) {
        std::memcpy(rdram + to, rdram + from, 4 * static_cast<size_t>(words));
    } else {
        // The last word read still holds a byte of the source range.
        const uint8_t* __restrict in = rdram + (from & ~3u);
        uint8_t* __restrict out = rdram + to;
        for (uint32_t i = 0; i < words; ++i) {
            uint32_t low, high;
            std::memcpy(&low, in + 4 * i, sizeof low);
            std::memcpy(&high, in + 4 * i + 4, sizeof high);
            uint32_t value = (low << shift) | (high >> (32 - shift));
            std::memcpy(out + 4 * i, &value, sizeof value);
        }
    }
    to += 4 * words;
    from += 4 * words;
    count -= 4 * words;
    for (; count > 0; --count) rdram[to++ ^ 3] = rdram[from++ ^ 3];
}

std::string read_guest_string(const uint8_t* rdram, uint32_t address) {
    if (address < kGuestBase || address >= kConsoleRamEnd) return "<invalid-string>";
    std::string text;
    for (uint32_t a = address; a < kConsoleRamEnd && text.size() < 1024; ++a) {
        char c = static_cast<char>(rdram[(a - kGuestBase) ^ 3]);
        if (c == '\0') break;
        text.push_back(c);
    }
    return text;
}

}  // namespace qv
