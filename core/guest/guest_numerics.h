// Console-exact integer and floating-point operations for translated code.
//
// Float-to-integer conversions have defined results for every input: NaN,
// infinities and values out of range give the "integer indefinite" value
// (0x80000000 for 32 bits, 0x8000000000000000 for 64 bits, all ones for
// unsigned 64 bits), never C++ undefined behaviour. 32-bit arithmetic wraps;
// shift amounts use their low five bits, as the guest's shifts do.
#pragma once

#include <cfenv>
#include <cmath>
#include <cstdint>

namespace qv {

[[noreturn]] void mips_break(uint32_t break_address);

// --- float to integer -------------------------------------------------------

inline int32_t s32_from_integral_double(double integral) {
    if (!(integral >= -2147483648.0 && integral < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(integral);
}

namespace detail {

// Toward zero. The range is checked before the conversion: a C++ conversion of
// NaN or of a value whose integer lies outside 32 bits is undefined, and the
// optimiser folds one whose operand it can see to whatever it likes (0 for
// NaN, the saturated ends for the rest), even through the conversion
// intrinsics. Within the range the cast is one cvttsd2si.
inline int32_t host_trunc_w(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// By the current rounding mode. SSE2's cvtsd2si gives 0x80000000 for NaN and
// for every value whose rounded integer lies outside 32 bits, the indefinite
// value above. It is written out as an instruction, so that the optimiser
// folds no operand it knows and reuses no result across a rounding-mode change.
inline int32_t host_cvt_w(double value) {
#if defined(__SSE2__) && defined(__x86_64__)
    int32_t result;
    __asm__ volatile("cvtsd2si %1, %0" : "=r"(result) : "x"(value));
    return result;
#else
    // The barrier hides the operand and keeps the rounding from being moved
    // across a rounding-mode change.
    __asm__ volatile("" : "+g"(value));
    return s32_from_integral_double(std::nearbyint(value));
#endif
}

}  // namespace detail

// trunc.w.s / trunc.w.d: toward zero.
inline int32_t trunc_w(double value) { return detail::host_trunc_w(value); }
// round.w.*: to nearest, ties to even, whatever the rounding mode. Outside
// (-2^31 - 0.5, 2^31 - 0.5) the rounded value is -2^31 or lies outside 32
// bits, and NaN fails both comparisons.
inline int32_t round_w(double value) {
    if (!(value > -2147483648.5 && value < 2147483647.5)) return INT32_MIN;
    const int32_t whole = detail::host_trunc_w(value);
    const double fraction = value - static_cast<double>(whole);  // exact at these magnitudes
    if (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0)) return whole + 1;
    if (fraction < -0.5 || (fraction == -0.5 && (whole & 1) != 0)) return whole - 1;
    return whole;
}
// To nearest with halves away from zero, whatever the rounding mode. No
// conversion instruction does this; hand-written guest code builds it.
inline int32_t round_half_away_w(double value) {
    if (!(value > -2147483648.5 && value < 2147483647.5)) return INT32_MIN;
    const int32_t whole = detail::host_trunc_w(value);
    const double fraction = value - static_cast<double>(whole);  // exact at these magnitudes
    if (fraction >= 0.5) return whole + 1;
    if (fraction <= -0.5) return whole - 1;
    return whole;
}
inline int32_t floor_w(double value) {
    if (!(value >= -2147483648.0 && value < 2147483648.0)) return INT32_MIN;
    const int32_t whole = detail::host_trunc_w(value);
    return value < static_cast<double>(whole) ? whole - 1 : whole;
}
inline int32_t ceil_w(double value) {
    if (!(value > -2147483649.0 && value <= 2147483647.0)) return INT32_MIN;
    const int32_t whole = detail::host_trunc_w(value);
    return value > static_cast<double>(whole) ? whole + 1 : whole;
}
// cvt.w.*: by the current rounding mode (the host's mode follows the guest's).
inline int32_t cvt_w(double value) { return detail::host_cvt_w(value); }

// To unsigned 32 bits toward zero, as the compiler's sequence does it: values
// from 2^31 up lose 2^31 before trunc.w and get bit 31 back after it, so
// values from 2^32 up, infinities and NaN give 0x80000000 and a negative value
// its trunc.w result.
inline uint32_t trunc_uw(double value) {
    if (value >= 2147483648.0) return static_cast<uint32_t>(trunc_w(value - 2147483648.0)) | 0x80000000u;
    return static_cast<uint32_t>(trunc_w(value));
}

// To unsigned 32 bits toward zero, saturating to all ones as trunc_ul does:
// negative values, NaN and values from 2^32 up give 0xFFFFFFFF.
inline uint32_t trunc_uw_ones(double value) {
    if (!(value >= 0.0 && value < 4294967296.0)) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

// 64-bit conversions toward zero.
inline int64_t trunc_l(double value) {
    double t = std::trunc(value);
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(t);
}
// round.l.*: to nearest, ties to even, whatever the rounding mode; NaN and
// values out of range give 0x8000000000000000, as trunc_l does.
inline int64_t round_l(double value) {
    if (!std::isfinite(value)) return INT64_MIN;
    double r = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5) r = 2.0 * std::round(value / 2.0);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(r);
}
inline uint64_t trunc_ul(double value) {
    if (!(value >= 0.0 && value < 18446744073709551616.0)) return UINT64_MAX;
    return static_cast<uint64_t>(value);
}

// --- wrapping 32-bit arithmetic ---------------------------------------------

inline int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t neg32(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }
// The low word of a product (mul, or mult then mflo).
inline int32_t mul32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

struct HiLo {
    int32_t hi;
    int32_t lo;
};

// mult and multu: the whole 64-bit product in hi:lo.
inline HiLo mult(int32_t a, int32_t b) {
    int64_t p = static_cast<int64_t>(a) * b;
    return {static_cast<int32_t>(p >> 32), static_cast<int32_t>(p)};
}
inline HiLo multu(uint32_t a, uint32_t b) {
    uint64_t p = static_cast<uint64_t>(a) * b;
    return {static_cast<int32_t>(p >> 32), static_cast<int32_t>(static_cast<uint32_t>(p))};
}

inline int32_t shift_left(int32_t value, uint32_t amount) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) << (amount & 31));
}
inline int32_t shift_right_logical(int32_t value, uint32_t amount) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) >> (amount & 31));
}
inline int32_t shift_right_arith(int32_t value, uint32_t amount) {
    return value >> (amount & 31);  // arithmetic on every supported compiler (C++20 defines it)
}

// --- division -----------------------------------------------------------------

struct QuotientRemainder {
    int32_t quotient;
    int32_t remainder;
};

// A division the compiler guarded with break instructions: a divisor of 0, and
// the most negative dividend over -1, end the program with "mips_break" at the
// address of the break that guards it.
inline QuotientRemainder div32(int32_t dividend, int32_t divisor, uint32_t break_address) {
    if (divisor == 0) [[unlikely]]
        mips_break(break_address);
    if (divisor == -1 && dividend == INT32_MIN) [[unlikely]]
        mips_break(break_address);
    return {dividend / divisor, dividend % divisor};
}

struct UnsignedQuotientRemainder {
    uint32_t quotient;
    uint32_t remainder;
};

inline UnsignedQuotientRemainder divu32(uint32_t dividend, uint32_t divisor, uint32_t break_address) {
    if (divisor == 0) [[unlikely]]
        mips_break(break_address);
    return {dividend / divisor, dividend % divisor};
}

// An unguarded div as the processor computes it (hand-written routines): a
// divisor of 0 leaves lo = -1 for a non-negative dividend, else 1, and
// hi = the dividend; the most negative dividend over -1 gives lo = dividend, hi = 0.
inline QuotientRemainder div32_unguarded(int32_t dividend, int32_t divisor) {
    if (divisor == 0) return {dividend >= 0 ? -1 : 1, dividend};
    if (divisor == -1 && dividend == INT32_MIN) return {dividend, 0};
    return {dividend / divisor, dividend % divisor};
}
inline UnsignedQuotientRemainder divu32_unguarded(uint32_t dividend, uint32_t divisor) {
    if (divisor == 0) return {0xFFFFFFFFu, dividend};
    return {dividend / divisor, dividend % divisor};
}

}  // namespace qv
