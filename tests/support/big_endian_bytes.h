#pragma once

// Big-endian fields written into the byte images the test builders make (the synthetic image, ROM items,
// level blocks, menu assets, audio banks and microcode data), bounds-checked.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::test {

inline void put_u16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes.at(at) = static_cast<uint8_t>(value >> 8);
    bytes.at(at + 1) = static_cast<uint8_t>(value);
}

inline void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    put_u16(bytes, at, static_cast<uint16_t>(value >> 16));
    put_u16(bytes, at + 2, static_cast<uint16_t>(value));
}

}  // namespace qv::test
