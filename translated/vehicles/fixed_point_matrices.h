// The 16.16 matrix product of func_802ACCCC (fixed_point_matrices.cpp), for
// callers that make its reads and writes of guest memory, or its register
// writes, themselves.
#pragma once

#include <array>
#include <cstdint>

#include "core/guest/guest_cpu_context.h"

namespace qv::vehicles {

using FixedMatrix = std::array<int32_t, 16>;

struct FixedProduct {
    FixedMatrix m;
    int64_t last_sum;  // the 64-bit sum of the last element, row 3 and column 3
};

// A := A x B with A at `a` and B at `b`, either of which may be the other:
// reads both, writes the product to gProductScratch and then over A.
FixedProduct multiply_in_place(uint8_t* rdram, uint32_t a, uint32_t b);

// The shapes of B whose other elements are 0: a diagonal scale, the three
// axis rotations (the identity but for the sines and cosines of their plane)
// and a translation (the identity but for row 3's first three elements).
enum class FixedShape { Scale, RotationX, RotationY, RotationZ, Translation };

// The same product for a B known to be `b_matrix`, of that shape: the terms
// of its zero elements, which add 0, are left out. The result is the same.
FixedProduct multiply_in_place(uint8_t* rdram, uint32_t a, uint32_t b, const FixedMatrix& b_matrix, FixedShape shape);

// What func_802ACCCC does with s2 = A and a0 = B, writing only the registers
// it names (a1, a2, a3, t0, t1, t3): for a caller that knows it runs its own
// body, so that its keeper, which has nothing else to restore, is not made.
void multiply_with_registers(uint8_t* rdram, GuestCpuContext* ctx);

}  // namespace qv::vehicles
