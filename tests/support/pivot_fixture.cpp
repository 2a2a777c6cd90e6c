#include "tests/support/pivot_fixture.h"

#include <cmath>

#include "core/guest/guest_memory.h"

namespace qv::test {

void seed_pivot_part(uint8_t* rdram, uint32_t table, uint32_t entry, uint32_t descriptor,
                     const std::vector<PivotRecord>& records, uint8_t n) {
    const uint32_t at = table + 24 * entry;
    write_u32(rdram, at, descriptor);
    write_u8(rdram, at + 16, 1);
    write_u8(rdram, descriptor, n);
    if (n == 0) return;
    write_u8(rdram, descriptor + n + 1, static_cast<uint8_t>(records.size()));
    const uint32_t start = (descriptor + n + 5) & ~3u;
    const uint32_t stride = n * 20u + 8;
    for (size_t j = 0; j < records.size(); ++j) {
        write_u32(rdram, start + static_cast<uint32_t>(j) * stride, records[j].matrix_offset);
        write_u32(rdram, start + static_cast<uint32_t>(j) * stride + 4, records[j].transform_offset);
    }
}

void seed_rest_transform(uint8_t* rdram, uint32_t address, const std::array<float, 9>& rotation,
                         const std::array<float, 3>& translation) {
    const auto fixed = [](float value) {
        return static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 65536.0)));
    };
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 3; ++c) write_u32(rdram, address + 16 * r + 4 * c, fixed(rotation[3 * r + c]));
        write_u32(rdram, address + 16 * r + 12, 0);
    }
    for (uint32_t c = 0; c < 3; ++c) write_u32(rdram, address + 48 + 4 * c, fixed(translation[c]));
    write_u32(rdram, address + 60, fixed(1.0f));
}

}  // namespace qv::test
