// The two lookup tables of the vector unit's reciprocal instructions.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

extern std::array<uint16_t, 512> rsp_reciprocal_table;
extern std::array<uint16_t, 512> rsp_reciprocal_sqrt_table;

// Fills both tables (entries are 16-bit, values taken modulo 2^16).
void build_rsp_reciprocal_tables();

}  // namespace qv
