// The CRC-8 of the Controller Pak's data blocks: generator x^8 + x^7 + x^2 + 1
// (0x85), most significant bit first, register starting at 0, eight zero bits
// appended, no final XOR. The guest library's __osContDataCrc and the host's
// save checksums both use this one implementation.
#pragma once

#include <cstdint>
#include <span>

namespace qv {

// The CRC of a byte span; the console's data blocks are 32 bytes long.
uint8_t pak_data_crc8(std::span<const uint8_t> bytes);

}  // namespace qv
