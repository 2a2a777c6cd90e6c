// Part-animation descriptors and matrix buffers in guest memory, for the
// tests of the part transforms, keyframes and pose blending (and the bench).
#pragma once

#include <cstdint>
#include <vector>

#include "core/guest/guest_memory.h"
#include "translated/render/part_animation_records.h"

namespace qv::test {

// One key of a part: scale (8.8), angles (16-bit), translation (whole units).
struct PartKeyValues {
    int16_t scale[3] = {256, 256, 256};
    int16_t rotation_x = 0, rotation_y = 0, rotation_z = 0;
    int16_t translation[3] = {0, 0, 0};
};

// One animated part: its matrix's offset, its base matrix's offset, its keys.
struct AnimatedPart {
    uint32_t destination;
    uint32_t base;
    std::vector<PartKeyValues> keys;
};

inline void write_part_key(uint8_t* rdram, uint32_t at, const PartKeyValues& k) {
    const int16_t halves[9] = {k.scale[0],   k.scale[1],       k.scale[2],       k.rotation_x,    k.rotation_y,
                               k.rotation_z, k.translation[0], k.translation[1], k.translation[2]};
    for (uint32_t i = 0; i < 9; ++i) write_s16(rdram, at + 2 * i, halves[i]);
}

inline PartKeyValues read_part_key(const uint8_t* rdram, uint32_t at) {
    PartKeyValues k;
    k.scale[0] = read_s16(rdram, at), k.scale[1] = read_s16(rdram, at + 2), k.scale[2] = read_s16(rdram, at + 4);
    k.rotation_x = read_s16(rdram, at + 6), k.rotation_y = read_s16(rdram, at + 8);
    k.rotation_z = read_s16(rdram, at + 10);
    for (uint32_t i = 0; i < 3; ++i) k.translation[i] = read_s16(rdram, at + 12 + 2 * i);
    return k;
}

inline bool operator==(const PartKeyValues& a, const PartKeyValues& b) {
    for (uint32_t i = 0; i < 3; ++i) {
        if (a.scale[i] != b.scale[i] || a.translation[i] != b.translation[i]) return false;
    }
    return a.rotation_x == b.rotation_x && a.rotation_y == b.rotation_y && a.rotation_z == b.rotation_z;
}

// Writes a part-animation descriptor at `at` (4-aligned): N keys with the
// given rates, then the parts, each with N keys. Returns the first record.
inline uint32_t write_part_descriptor(uint8_t* rdram, uint32_t at, const std::vector<uint8_t>& rates,
                                      const std::vector<AnimatedPart>& parts) {
    const uint32_t keys = static_cast<uint32_t>(rates.size());
    write_u8(rdram, at, static_cast<uint8_t>(keys));
    for (uint32_t i = 0; i < keys; ++i) write_u8(rdram, PartAnimDescriptor::rate(at, i), rates[i]);
    write_u8(rdram, PartAnimDescriptor::part_count(at, keys), static_cast<uint8_t>(parts.size()));
    const uint32_t first = PartAnimDescriptor::first_record(at, keys);
    uint32_t record = first;
    for (const AnimatedPart& part : parts) {
        write_u32(rdram, record + PartAnimRecord::kDestination, part.destination);
        write_u32(rdram, record + PartAnimRecord::kBase, part.base);
        for (uint32_t k = 0; k < keys; ++k) write_part_key(rdram, PartAnimRecord::key(record, k), part.keys[k]);
        record += PartAnimRecord::size(keys);
    }
    return first;
}

// A 16.16 row-major matrix at `at`.
inline void write_fixed_matrix(uint8_t* rdram, uint32_t at, const int32_t (&m)[16]) {
    for (uint32_t k = 0; k < 16; ++k) write_s32(rdram, at + 4 * k, m[k]);
}

inline void write_fixed_identity(uint8_t* rdram, uint32_t at) {
    for (uint32_t k = 0; k < 16; ++k) write_s32(rdram, at + 4 * k, k % 5 == 0 ? 0x10000 : 0);
}

// Element k of a display-list matrix, (integer half << 16) | fraction half.
inline int32_t layout_element(const uint8_t* rdram, uint32_t matrix, uint32_t k) {
    return static_cast<int32_t>(static_cast<uint32_t>(read_u16(rdram, matrix + 2 * k)) << 16 |
                                read_u16(rdram, matrix + 32 + 2 * k));
}

// The full turn in sixteenths that the linear angle interpolation reads.
inline void seed_angle_turn(uint8_t* rdram) { write_f32(rdram, 0x8030D870, 4096.0f); }

}  // namespace qv::test
