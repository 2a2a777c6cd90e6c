// One display-list command: two 32-bit words as they lie in guest RAM.
#pragma once

#include <cstdint>

namespace Kiln {

struct DisplayList {
    uint32_t w0 = 0;
    uint32_t w1 = 0;

    // The command id: the most significant byte of word 0.
    uint8_t id() const { return static_cast<uint8_t>(w0 >> 24); }
    // (word >> shift) & ((1 << count) - 1), for counts of 1 to 32.
    uint32_t bits0(uint32_t shift, uint32_t count) const { return extract(w0, shift, count); }
    uint32_t bits1(uint32_t shift, uint32_t count) const { return extract(w1, shift, count); }

private:
    static uint32_t extract(uint32_t word, uint32_t shift, uint32_t count) {
        const uint32_t mask = count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u;
        return (word >> shift) & mask;
    }
};

}  // namespace Kiln
