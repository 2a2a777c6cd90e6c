// Appending display-list commands (two 32-bit words each) to guest memory.
#pragma once

#include <cstdint>

#include "core/guest/guest_memory.h"

namespace qv {

// The physical form of a guest address, as display-list commands and DMA carry it.
inline constexpr uint32_t physical_address(uint32_t address) { return address & 0x1FFFFFFFu; }

// A segmented address: segment number in bits 24..27.
inline constexpr uint32_t segmented_address(uint32_t segment, uint32_t offset) {
    return ((segment & 0xF) << 24) | (offset & 0x00FFFFFFu);
}

// Writes one command at the cursor and returns the advanced cursor.
inline uint32_t write_gfx_command(uint8_t* rdram, uint32_t cursor, uint32_t w0, uint32_t w1) {
    write_u32(rdram, cursor, w0);
    write_u32(rdram, cursor + 4, w1);
    return cursor + 8;
}

// A cursor kept on the host while a builder appends; store it back with `address()`.
class GfxCursor {
public:
    GfxCursor(uint8_t* rdram, uint32_t address) : rdram_(rdram), address_(address) {}
    void push(uint32_t w0, uint32_t w1) { address_ = write_gfx_command(rdram_, address_, w0, w1); }
    uint32_t address() const { return address_; }

private:
    uint8_t* rdram_;
    uint32_t address_;
};

}  // namespace qv
