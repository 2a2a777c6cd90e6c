// The RSP's 4 KiB data memory (DMEM) and the scalar unit's accesses to it.
//
// DMEM uses guest RAM's word-swapped layout: each aligned 32-bit word is a native host
// word, so DMEM byte a lives at host index a ^ 3 and an aligned halfword at a ^ 2. Every
// address is taken modulo 0x1000, byte by byte, so an access that runs past 0xFFF
// continues at 0x000.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr uint32_t kRspDmemSize = 0x1000;

alignas(16) extern uint8_t rsp_dmem[kRspDmemSize];

namespace rsp {

inline uint8_t& dmem_byte(uint32_t address) { return rsp_dmem[(address & (kRspDmemSize - 1)) ^ 3]; }

// Scalar loads and stores at (base + offset) mod 0x1000, big-endian. An aligned access
// lies inside one 32-bit word, whose host copy is native: it moves at once.
inline uint32_t lbu(uint32_t base, int32_t offset) { return dmem_byte(base + static_cast<uint32_t>(offset)); }
inline void sb(uint32_t base, int32_t offset, uint32_t value) {
    dmem_byte(base + static_cast<uint32_t>(offset)) = static_cast<uint8_t>(value);
}
inline uint32_t lhu(uint32_t base, int32_t offset) {
    const uint32_t a = base + static_cast<uint32_t>(offset);
    if ((a & 1) == 0) {
        uint16_t half;
        __builtin_memcpy(&half, rsp_dmem + ((a & (kRspDmemSize - 1)) ^ 2), 2);
        return half;
    }
    return (static_cast<uint32_t>(dmem_byte(a)) << 8) | dmem_byte(a + 1);
}
inline uint32_t lh(uint32_t base, int32_t offset) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(lhu(base, offset))));
}
inline void sh(uint32_t base, int32_t offset, uint32_t value) {
    const uint32_t a = base + static_cast<uint32_t>(offset);
    if ((a & 1) == 0) {
        const auto half = static_cast<uint16_t>(value);
        __builtin_memcpy(rsp_dmem + ((a & (kRspDmemSize - 1)) ^ 2), &half, 2);
        return;
    }
    dmem_byte(a) = static_cast<uint8_t>(value >> 8);
    dmem_byte(a + 1) = static_cast<uint8_t>(value);
}
inline uint32_t lw(uint32_t base, int32_t offset) {
    const uint32_t a = base + static_cast<uint32_t>(offset);
    if ((a & 3) == 0) {
        uint32_t word;
        __builtin_memcpy(&word, rsp_dmem + (a & (kRspDmemSize - 1)), 4);
        return word;
    }
    return (static_cast<uint32_t>(dmem_byte(a)) << 24) | (static_cast<uint32_t>(dmem_byte(a + 1)) << 16) |
           (static_cast<uint32_t>(dmem_byte(a + 2)) << 8) | dmem_byte(a + 3);
}
inline void sw(uint32_t base, int32_t offset, uint32_t value) {
    const uint32_t a = base + static_cast<uint32_t>(offset);
    if ((a & 3) == 0) {
        __builtin_memcpy(rsp_dmem + (a & (kRspDmemSize - 1)), &value, 4);
        return;
    }
    dmem_byte(a) = static_cast<uint8_t>(value >> 24);
    dmem_byte(a + 1) = static_cast<uint8_t>(value >> 16);
    dmem_byte(a + 2) = static_cast<uint8_t>(value >> 8);
    dmem_byte(a + 3) = static_cast<uint8_t>(value);
}

}  // namespace rsp
}  // namespace qv
