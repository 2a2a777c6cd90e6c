// The synthetic image's writers lay their data into rooms of guest memory
// that no other writer fills: check_free throws, naming the writer and the
// first taken byte, when a byte of [from, to) is not zero.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/guest/guest_memory.h"

namespace qv::test {

inline void check_free(const uint8_t* rdram, uint32_t from, uint32_t to, const char* writer) {
    for (uint32_t address = from; address < to; ++address) {
        if (read_u8(rdram, address) == 0) continue;
        char where[16];
        std::snprintf(where, sizeof where, "0x%08X", address);
        throw std::logic_error(std::string(writer) + "'s room is taken at " + where);
    }
}

}  // namespace qv::test
