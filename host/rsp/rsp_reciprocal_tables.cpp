#include "host/rsp/rsp_reciprocal_tables.h"

namespace qv {

std::array<uint16_t, 512> rsp_reciprocal_table{};
std::array<uint16_t, 512> rsp_reciprocal_sqrt_table{};

namespace {

// The largest b >= 2^17 reached by counting b up while a x (b + 1)^2 < 2^44, found by a
// binary search for the first c = b + 1 with a x c^2 >= 2^44.
uint64_t reciprocal_sqrt_root(uint64_t a) {
    constexpr uint64_t limit = uint64_t{1} << 44;
    uint64_t low = (uint64_t{1} << 17) + 1;  // the smallest c the count can stop at
    uint64_t high = uint64_t{1} << 20;       // a >= 256, so a x (2^20)^2 >= 2^44
    if (a * low * low >= limit) return low - 1;
    while (high - low > 1) {  // a x low^2 < limit <= a x high^2
        const uint64_t mid = low + (high - low) / 2;
        if (a * mid * mid < limit) {
            low = mid;
        } else {
            high = mid;
        }
    }
    return high - 1;
}

}  // namespace

void build_rsp_reciprocal_tables() {
    rsp_reciprocal_table[0] = 0xFFFF;
    for (uint64_t i = 1; i < 512; ++i) {
        rsp_reciprocal_table[i] = static_cast<uint16_t>((((uint64_t{1} << 34) / (512 + i)) + 1) >> 8);
    }
    for (uint64_t i = 0; i < 512; ++i) {
        const uint64_t a = (512 + i) >> (i & 1);
        rsp_reciprocal_sqrt_table[i] = static_cast<uint16_t>(reciprocal_sqrt_root(a) >> 1);
    }
}

}  // namespace qv
