#include "tests/support/audio_microcode_data.h"

#include "core/guest/guest_memory.h"
#include "host/rsp/rsp_dmem.h"
#include "tests/support/big_endian_bytes.h"

namespace qv::test {

std::array<std::array<uint16_t, 4>, 64> AudioMicrocodeData::linear_coefficients() {
    std::array<std::array<uint16_t, 4>, 64> sets{};
    for (uint16_t i = 0; i < 64; ++i)
        sets[i] = {0, static_cast<uint16_t>(0x7FFF - 0x200 * i), static_cast<uint16_t>(0x200 * i), 0};
    return sets;
}

std::vector<uint8_t> AudioMicrocodeData::bytes() const {
    std::vector<uint8_t> out(kBytes, 0);
    for (uint32_t i = 0; i < 8; ++i) put_u16(out, 0x000 + 2 * i, constants[i]);
    for (uint32_t i = 0; i < 16; ++i) put_u16(out, 0x010 + 2 * i, jump_table[i]);
    for (uint32_t i = 0; i < 4; ++i) {
        put_u16(out, 0x030 + 2 * i, nibble_masks[i]);
        put_u16(out, 0x038 + 2 * i, nibble_multipliers[i]);
    }
    for (uint32_t v = 0; v < 8; ++v) {
        for (uint32_t i = 0; i < 8; ++i) put_u16(out, 0x050 + 0x10 * v + 2 * i, resample_constants[v][i]);
    }
    for (uint32_t set = 0; set < 64; ++set) {
        for (uint32_t t = 0; t < 4; ++t) put_u16(out, 0x0D0 + 8 * set + 2 * t, resample_coefficients[set][t]);
    }
    for (uint32_t s = 0; s < 16; ++s) {
        put_u16(out, 0x320 + 4 * s, static_cast<uint16_t>(segments[s] >> 16));
        put_u16(out, 0x322 + 4 * s, static_cast<uint16_t>(segments[s]));
    }
    return out;
}

void AudioMicrocodeData::install(uint8_t* rdram, uint32_t address) const { copy_to_guest(rdram, address, bytes()); }

void AudioMicrocodeData::load_dmem() const {
    const std::vector<uint8_t> segment = bytes();
    for (uint32_t a = 0; a < kBytes; ++a) rsp::dmem_byte(a) = segment[a];
}

}  // namespace qv::test
