// Guest data the vehicle-part pivot parser reads: a part table, its part
// descriptors with their records, and rest transforms in s15.16. Addresses are
// guest addresses (0x80...).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qv::test {

struct PivotRecord {
    uint32_t matrix_offset = 0;
    uint32_t transform_offset = 0;
};

// Makes table entry `entry` active and points it at a descriptor at
// `descriptor` with n = `n` and these records (n = 0 leaves the count out).
void seed_pivot_part(uint8_t* rdram, uint32_t table, uint32_t entry, uint32_t descriptor,
                     const std::vector<PivotRecord>& records, uint8_t n = 1);

// A rest transform at `address`: rows 0-2 of the rotation and the translation row.
void seed_rest_transform(uint8_t* rdram, uint32_t address, const std::array<float, 9>& rotation,
                         const std::array<float, 3>& translation);

inline constexpr std::array<float, 9> kPivotIdentity = {1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace qv::test
