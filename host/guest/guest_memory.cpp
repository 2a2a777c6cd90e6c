#include "guest/guest_memory.h"

#include "events/fatal_event.h"

namespace qv {

void guest_bounds_fault(uint32_t address) {
    fatal_event("guest_bounds", address);
}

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
