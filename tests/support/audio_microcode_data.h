// A synthetic data segment for the audio microcode: the constant vectors, the jump table
// and the initial segment words it reads from DMEM 0x000-0xF7F. The game's own segment
// comes with the ROM; tests and benchmarks use this one, whose constants are chosen so
// that each command computes something easy to follow:
//
// - K (0x000): K4 = 0x20 and K5 = 0x800 (ADPCM: predictions in 4.11 fixed point, outputs
//   (S x K4) >> 16 = S / 2048), K6 = 0x7FFF (mixing keeps the old output, times ~1).
// - ADPCM masks 0xF000, 0x0F00, 0x00F0, 0x000F and multipliers 1, 0x10, 0x100, 0x1000:
//   each nibble lands in bits 12..15.
// - Resampling: C50 = 2, 4, ..., 16 (lane positions in half-pitch steps, the pitch being a
//   ratio x 0x8000), C60 = 1 in every lane, C70 = 0, 0, 2, 0, 8, 0, 0, 0 (no fraction
//   offset, 2 bytes per sample, 8 bytes per coefficient set), C80..CB0 pick the sums of
//   outputs k and k + 4 into lanes k and k + 4, and 64 coefficient sets at 0x0D0 that
//   interpolate linearly between taps 1 and 2 by the top six bits of the fraction.
// - Envelope: CC0 = k x 0x2000, so lane k of a ramp starts k / 8 of a step further.
// - The jump table sends opcode 0 to the no-op target and 1..15 to their handlers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qv::test {

struct AudioMicrocodeData {
    static constexpr uint32_t kBytes = 0xF80;

    std::array<uint16_t, 8> constants = {0, 0, 0, 0, 0x0020, 0x0800, 0x7FFF, 0};
    // Jump targets of the opcodes 0..15 (instruction-memory addresses, 0x1000 + offset).
    std::array<uint16_t, 16> jump_table = {0x1118, 0x14A4, 0x11EC, 0x1BA0, 0x123C, 0x18D4, 0x1270, 0x12D4,
                                           0x12F0, 0x132C, 0x1428, 0x12A4, 0x1E3C, 0x1390, 0x1758, 0x1480};
    std::array<uint16_t, 4> nibble_masks = {0xF000, 0x0F00, 0x00F0, 0x000F};
    std::array<uint16_t, 4> nibble_multipliers = {0x0001, 0x0010, 0x0100, 0x1000};
    // C50, C60, C70, C80, C90, CA0, CB0, CC0 (DMEM 0x050 + 0x10 x i).
    std::array<std::array<uint16_t, 8>, 8> resample_constants = {{
        {2, 4, 6, 8, 10, 12, 14, 16},
        {1, 1, 1, 1, 1, 1, 1, 1},
        {0, 0, 2, 0, 8, 0, 0, 0},
        {1, 0, 0, 0, 1, 0, 0, 0},
        {0, 1, 0, 0, 0, 1, 0, 0},
        {0, 0, 1, 0, 0, 0, 1, 0},
        {0, 0, 0, 1, 0, 0, 0, 1},
        {0x0000, 0x2000, 0x4000, 0x6000, 0x8000, 0xA000, 0xC000, 0xE000},
    }};
    // Four taps per set, at DMEM 0x0D0 + 8 x set.
    std::array<std::array<uint16_t, 4>, 64> resample_coefficients = linear_coefficients();
    // Initial words of the segment table at DMEM 0x320 (word 0 is cleared by every task).
    std::array<uint32_t, 16> segments{};

    static std::array<std::array<uint16_t, 4>, 64> linear_coefficients();

    // The segment in guest byte order.
    std::vector<uint8_t> bytes() const;
    // Copies it into guest memory at a guest address, for a task's ucode_data.
    void install(uint8_t* rdram, uint32_t address) const;
    // Copies it to DMEM 0x000-0xF7F, as the task runner does at the start of a task.
    void load_dmem() const;
};

}  // namespace qv::test
