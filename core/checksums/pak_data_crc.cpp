#include "core/checksums/pak_data_crc.h"

namespace qv {

namespace {

// One shift of the register with `bit` entering at the bottom.
inline uint32_t crc8_step(uint32_t crc, uint32_t bit) {
    uint32_t feedback = (crc & 0x80) ? 0x85u : 0u;
    crc = ((crc << 1) & 0xFF) | bit;
    return crc ^ feedback;
}

}  // namespace

uint8_t pak_data_crc8(std::span<const uint8_t> bytes) {
    uint32_t crc = 0;
    for (uint8_t byte : bytes) {
        for (int bit = 7; bit >= 0; --bit) crc = crc8_step(crc, (byte >> bit) & 1u);
    }
    for (int bit = 0; bit < 8; ++bit) crc = crc8_step(crc, 0);
    return static_cast<uint8_t>(crc);
}

}  // namespace qv
