// The DEFLATE decoder's constant tables (the values of RFC 1951) and lookup
// widths, seeded where the game's code segment keeps them. Shared by the
// decoder's tests and its benchmark.
#pragma once

#include <cstdint>

#include "core/guest/guest_memory.h"

namespace qv::test {

inline constexpr uint32_t kInflateInputVar = 0x803669C0;
inline constexpr uint32_t kInflateOutputVar = 0x803669C4;
inline constexpr uint32_t kInflateInPosVar = 0x803669EC;
inline constexpr uint32_t kInflateOutPosVar = 0x803669F0;
inline constexpr uint32_t kInflateTablesVar = 0x8039CAE0;
inline constexpr uint32_t kInflateBitCountVar = 0x8039CAE8;

inline void seed_inflate_tables(uint8_t* rdram, uint32_t literal_width = 9, uint32_t distance_width = 6) {
    const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const uint16_t length_base[31] = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,  15,  17,  19,  23, 27, 31,
                                      35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0};
    const uint8_t length_extra[31] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,  2, 2,
                                      3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 99, 99};
    const uint16_t distance_base[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                        33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    const uint8_t distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (uint32_t i = 0; i < 19; ++i) write_u8(rdram, 0x802FF630 + i, order[i]);
    for (uint32_t i = 0; i < 31; ++i) write_u16(rdram, 0x802FF644 + 2 * i, length_base[i]);
    for (uint32_t i = 0; i < 31; ++i) write_u8(rdram, 0x802FF684 + i, length_extra[i]);
    for (uint32_t i = 0; i < 30; ++i) write_u16(rdram, 0x802FF6A4 + 2 * i, distance_base[i]);
    for (uint32_t i = 0; i < 30; ++i) write_u8(rdram, 0x802FF6E0 + i, distance_extra[i]);
    for (uint32_t i = 0; i < 17; ++i) write_u16(rdram, 0x802FF700 + 2 * i, static_cast<uint16_t>((1u << i) - 1));
    write_u32(rdram, 0x802FF724, literal_width);
    write_u32(rdram, 0x802FF728, distance_width);
}

// Points the decoder at a stream and its buffers, as the gzip member wrapper does.
inline void set_inflate_buffers(uint8_t* rdram, uint32_t input, uint32_t in_pos, uint32_t output, uint32_t tables) {
    write_u32(rdram, kInflateInputVar, input);
    write_u32(rdram, kInflateInPosVar, in_pos);
    write_u32(rdram, kInflateOutputVar, output);
    write_u32(rdram, kInflateTablesVar, tables);
}

}  // namespace qv::test
