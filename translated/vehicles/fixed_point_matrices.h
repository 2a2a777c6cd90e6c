// The 16.16 matrix product of func_802ACCCC (fixed_point_matrices.cpp), for
// callers that make its reads and writes of guest memory, or its register
// writes, themselves.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "core/guest/guest_cpu_context.h"
#include "core/guest/guest_memory.h"

namespace qv::vehicles {

using FixedMatrix = std::array<int32_t, 16>;

struct FixedProduct {
    FixedMatrix m;
    int64_t last_sum;  // the 64-bit sum of the last element, row 3 and column 3
};

// Words are kept in host order, so a matrix wholly inside guest RAM is one
// 64-byte copy; one that is not goes word by word and faults at its first word
// outside, as the guest's loads and stores would.
inline bool matrix_in_guest_ram(uint32_t address) { return address - kGuestBase <= kRdramSize - sizeof(FixedMatrix); }

inline FixedMatrix read_fixed_matrix(const uint8_t* rdram, uint32_t address) {
    FixedMatrix m;
    if (matrix_in_guest_ram(address)) {
        std::memcpy(m.data(), rdram + (address - kGuestBase), sizeof m);
        return m;
    }
    for (uint32_t k = 0; k < 16; ++k) m[k] = read_s32(rdram, address + 4 * k);
    return m;
}

inline void write_fixed_matrix(uint8_t* rdram, uint32_t address, const FixedMatrix& m) {
    if (matrix_in_guest_ram(address)) {
        std::memcpy(rdram + (address - kGuestBase), m.data(), sizeof m);
        return;
    }
    for (uint32_t k = 0; k < 16; ++k) write_s32(rdram, address + 4 * k, m[k]);
}

// A x B: element (row, column) is the sum over k of A[row][k] * B[k][column],
// each product and the sum at 64-bit width (the sum wraps as the guest's
// doubleword additions do), shifted back to 16.16 (arithmetic shift by 16,
// low 32 bits kept). Bit 4k + column of kMayBeSet marks an element of B that
// may be other than 0: the terms of the others add 0, which leaves a wrapping
// sum as it is, and are not formed. Bit 4k + column of kOne marks an element
// known to be 1.0 (0x10000): its term is A[row][k] shifted left by 16, the
// same product.
template <uint16_t kMayBeSet = 0xFFFF, uint16_t kOne = 0>
FixedProduct matrix_product(const FixedMatrix& a, const FixedMatrix& b) {
    static_assert((kOne & ~kMayBeSet) == 0, "an element of 1.0 is set");
    int64_t wide[16];
    for (uint32_t k = 0; k < 16; ++k) wide[k] = b[k];
    FixedProduct p;
    uint64_t sum = 0;
#pragma GCC unroll 4
    for (uint32_t row = 0; row < 4; ++row) {
        const int64_t a_row[4] = {a[4 * row], a[4 * row + 1], a[4 * row + 2], a[4 * row + 3]};
#pragma GCC unroll 4
        for (uint32_t column = 0; column < 4; ++column) {
            sum = 0;
#pragma GCC unroll 4
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t element = 4 * k + column;
                if ((kOne >> element) & 1u) {
                    sum += static_cast<uint64_t>(a_row[k]) << 16;
                } else if ((kMayBeSet >> element) & 1u) {
                    sum += static_cast<uint64_t>(a_row[k] * wide[element]);
                }
            }
            p.m[4 * row + column] = static_cast<int32_t>(static_cast<int64_t>(sum) >> 16);
        }
    }
    p.last_sum = static_cast<int64_t>(sum);
    return p;
}

// A := A x B with A at `a` and B at `b`, either of which may be the other:
// reads both, writes the product to gProductScratch and then over A.
FixedProduct multiply_in_place(uint8_t* rdram, uint32_t a, uint32_t b);

// The shapes of B whose other elements are those of the identity (0 off the
// diagonal, 1.0 on it): a diagonal scale with 1.0 last, the three axis
// rotations (the identity but for the sines and cosines of their plane) and
// a translation (the identity but for row 3's first three elements).
enum class FixedShape { Scale, RotationX, RotationY, RotationZ, Translation };

// The elements of B each shape may set, and those it holds at 1.0.
constexpr uint16_t kFixedDiagonal = 1u << 0 | 1u << 5 | 1u << 10 | 1u << 15;
constexpr uint16_t shape_elements(FixedShape shape) {
    switch (shape) {
        case FixedShape::Scale:
            return kFixedDiagonal;
        case FixedShape::RotationX:
            return kFixedDiagonal | 1u << 6 | 1u << 9;
        case FixedShape::RotationY:
            return kFixedDiagonal | 1u << 2 | 1u << 8;
        case FixedShape::RotationZ:
            return kFixedDiagonal | 1u << 1 | 1u << 4;
        case FixedShape::Translation:
            return kFixedDiagonal | 1u << 12 | 1u << 13 | 1u << 14;
    }
    return 0xFFFF;
}
constexpr uint16_t shape_ones(FixedShape shape) {
    switch (shape) {
        case FixedShape::Scale:
            return 1u << 15;
        case FixedShape::RotationX:
            return 1u << 0 | 1u << 15;
        case FixedShape::RotationY:
            return 1u << 5 | 1u << 15;
        case FixedShape::RotationZ:
            return 1u << 10 | 1u << 15;
        case FixedShape::Translation:
            return kFixedDiagonal;
    }
    return 0;
}

// A x B for a B of the shape: only the terms of its other elements are formed.
template <FixedShape kShape>
FixedProduct shaped_product(const FixedMatrix& a, const FixedMatrix& b) {
    return matrix_product<shape_elements(kShape), shape_ones(kShape)>(a, b);
}

// What the product leaves in guest memory once formed: the product in
// gProductScratch, then copied over A.
void write_product(uint8_t* rdram, uint32_t a, const FixedMatrix& product);

// The same product for a B known to be `b_matrix`, of that shape: the terms
// of its zero elements, which add 0, are left out. The result is the same.
FixedProduct multiply_in_place(uint8_t* rdram, uint32_t a, uint32_t b, const FixedMatrix& b_matrix, FixedShape shape);

// What func_802ACCCC does with s2 = A and a0 = B, writing only the registers
// it names (a1, a2, a3, t0, t1, t3): for a caller that knows it runs its own
// body, so that its keeper, which has nothing else to restore, is not made.
void multiply_with_registers(uint8_t* rdram, GuestCpuContext* ctx);

}  // namespace qv::vehicles
