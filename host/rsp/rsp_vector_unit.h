// The RSP vector unit as the translated audio microcode uses it: eight 16-bit lanes per
// register, a 48-bit accumulator per lane in three 16-bit slices, and the VCO, VCC and VCE
// flags. Every operation works on all eight lanes at once with SSE2 and never branches per
// lane.
//
// Numbering follows the RSP: element 0 is the most significant 16 bits of a register and
// byte b is RSP byte b. On the host a register is stored byte-reversed, so RSP byte b sits
// at host byte 15 - b and element i in 16-bit lane 7 - i. Flags are full-lane masks.
#pragma once

#include <emmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include <cstdint>

#include "host/rsp/rsp_dmem.h"

namespace qv {

struct alignas(16) RspVectorUnit {
    __m128i vr[32];
    __m128i acc_hi;   // accumulator bits 32..47
    __m128i acc_mid;  // bits 16..31
    __m128i acc_lo;   // bits 0..15
    __m128i vco_hi;   // not-equal flags
    __m128i vco_lo;   // carry flags
    __m128i vcc_hi;   // greater-or-equal results
    __m128i vcc_lo;   // less-or-equal / compare results
    __m128i vce;
    // The divide unit; no instruction of the audio microcode touches it.
    int16_t div_in;
    int16_t div_out;
    bool div_dp;
};

namespace rsp {

// ---- Element selection -----------------------------------------------------------------

// vt after element selector e (0..15), for selectors known at compile time.
template <int E>
inline __m128i select(__m128i v) {
    static_assert(E >= 0 && E <= 15);
    if constexpr (E <= 1) {
        return v;
    } else if constexpr (E == 2) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 1, 1)), _MM_SHUFFLE(3, 3, 1, 1));
    } else if constexpr (E == 3) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 2, 0, 0)), _MM_SHUFFLE(2, 2, 0, 0));
    } else if constexpr (E <= 7) {
        // Elements E-4 and E: host lane 7-(E-4) of the high half, 7-E of the low half.
        constexpr int k = 7 - E;
        constexpr int imm = k * 0x55;
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, imm), imm);
    } else {
        constexpr int lane = 15 - E;  // host lane of element E - 8
        if constexpr (lane >= 4) {
            const __m128i h = _mm_shufflehi_epi16(v, (lane - 4) * 0x55);
            return _mm_unpackhi_epi64(h, h);
        } else {
            const __m128i l = _mm_shufflelo_epi16(v, lane * 0x55);
            return _mm_unpacklo_epi64(l, l);
        }
    }
}

// The sixteen byte-shuffle patterns of the selectors (host byte order), built once.
const uint8_t (&element_shuffles())[16][16];

// vt after a selector known only at run time.
inline __m128i select(__m128i v, unsigned e) {
    const uint8_t* pattern = element_shuffles()[e & 15];
#if defined(__SSSE3__)
    return _mm_shuffle_epi8(v, _mm_load_si128(reinterpret_cast<const __m128i*>(pattern)));
#else
    alignas(16) uint8_t in[16];
    alignas(16) uint8_t out[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(in), v);
    for (int i = 0; i < 16; ++i) out[i] = in[pattern[i]];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(out));
#endif
}

// ---- Lane helpers ----------------------------------------------------------------------

namespace lanes {

inline __m128i ones() { return _mm_set1_epi16(-1); }
inline __m128i bias() { return _mm_set1_epi16(static_cast<int16_t>(0x8000)); }
// Unsigned a < b per lane, as a mask.
inline __m128i ult(__m128i a, __m128i b) { return _mm_cmplt_epi16(_mm_xor_si128(a, bias()), _mm_xor_si128(b, bias())); }
inline __m128i pick(__m128i mask, __m128i if_set, __m128i if_clear) {
    return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
}
// The high half of the 32-bit (s x t) with s signed and t unsigned.
inline __m128i mulhi_su(__m128i s, __m128i t) {
    return _mm_add_epi16(_mm_mulhi_epi16(s, t), _mm_and_si128(s, _mm_srai_epi16(t, 15)));
}
// sat16 of the 32-bit values hi:lo of each lane.
inline __m128i clamp32(__m128i lo, __m128i hi) {
    return _mm_packs_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi));
}
// Sign-extended halves of eight 16-bit lanes, as two vectors of four 32-bit lanes.
inline __m128i widen_lo(__m128i v) { return _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); }
inline __m128i widen_hi(__m128i v) { return _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16); }

// The largest lane, read as unsigned; the largest magnitude of a lane read as signed.
inline int64_t largest_unsigned(__m128i v) {
    __m128i x = _mm_xor_si128(v, bias());
    x = _mm_max_epi16(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    x = _mm_max_epi16(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
    x = _mm_max_epi16(x, _mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 3, 0, 1)));
    return static_cast<uint16_t>(_mm_cvtsi128_si32(x) ^ 0x8000);
}
inline int64_t largest_magnitude(__m128i v) {
    const __m128i sign = _mm_srai_epi16(v, 15);
    return largest_unsigned(_mm_sub_epi16(_mm_xor_si128(v, sign), sign));  // |-32768| wraps to 0x8000
}

}  // namespace lanes

// ---- The accumulator as a value ----------------------------------------------------------

// A 48-bit value per lane as three 16-bit slices: the accumulator, or a product on its
// way there. Commands that keep their working registers in locals while a loop runs use
// these values; the register operations below keep the accumulator in the unit.
struct Wide {
    __m128i hi, mid, lo;
};

// a + b, with the carries between the slices propagated.
inline Wide wide_sum(Wide a, Wide b) {
    const __m128i sum_lo = _mm_add_epi16(a.lo, b.lo);
    const __m128i carry_lo = lanes::ult(sum_lo, b.lo);  // mask: carry into mid
    const __m128i mid_raw = _mm_add_epi16(a.mid, b.mid);
    const __m128i carry_mid = lanes::ult(mid_raw, b.mid);
    const __m128i carry_through = _mm_and_si128(carry_lo, _mm_cmpeq_epi16(mid_raw, lanes::ones()));  // mid + 1 wraps
    return {_mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(a.hi, b.hi), carry_mid), carry_through),
            _mm_sub_epi16(mid_raw, carry_lo), sum_lo};
}

// a + (hi:mid << 16): nothing is added to lo, so only the mid + hi carry matters.
inline Wide wide_sum_high(Wide a, __m128i hi, __m128i mid) {
    const __m128i sum_mid = _mm_add_epi16(a.mid, mid);
    return {_mm_sub_epi16(_mm_add_epi16(a.hi, hi), lanes::ult(sum_mid, mid)), sum_mid, a.lo};
}

// s x t with s signed and t unsigned (VMUDM, VMADM).
inline Wide product_su(__m128i s, __m128i t) {
    const __m128i hi = lanes::mulhi_su(s, t);
    return {_mm_srai_epi16(hi, 15), hi, _mm_mullo_epi16(s, t)};
}
// s x t with s unsigned and t signed (VMUDN, VMADN).
inline Wide product_us(__m128i s, __m128i t) { return product_su(t, s); }
// (s x t) << 16, s and t signed (VMUDH, VMADH).
inline Wide product_high(__m128i s, __m128i t) {
    return {_mm_mulhi_epi16(s, t), _mm_mullo_epi16(s, t), _mm_setzero_si128()};
}

// sat16(a >> 16): the result of VMADH, VMADM and VMACF.
inline __m128i clamp_high(Wide a) { return lanes::clamp32(a.mid, a.hi); }
// VMADN's result: a's low slice while a fits in 32 signed bits; beyond, 0 below and
// 0xFFFF above.
inline __m128i clamp_low(Wide a) {
    const __m128i in_range = _mm_cmpeq_epi16(a.hi, _mm_srai_epi16(a.mid, 15));
    const __m128i clamped = _mm_xor_si128(_mm_srai_epi16(a.hi, 15), lanes::ones());
    return lanes::pick(in_range, a.lo, clamped);
}

inline Wide accumulator(const RspVectorUnit& vu) { return {vu.acc_hi, vu.acc_mid, vu.acc_lo}; }

// acc = the 48-bit value hi:mid:lo of each lane.
inline void set_acc(RspVectorUnit& vu, Wide value) {
    vu.acc_hi = value.hi;
    vu.acc_mid = value.mid;
    vu.acc_lo = value.lo;
}
inline void set_acc(RspVectorUnit& vu, __m128i hi, __m128i mid, __m128i lo) { set_acc(vu, Wide{hi, mid, lo}); }

// acc += hi:mid:lo, with the carries between the slices propagated.
inline void add_acc(RspVectorUnit& vu, __m128i hi, __m128i mid, __m128i lo) {
    set_acc(vu, wide_sum(accumulator(vu), Wide{hi, mid, lo}));
}

// sat16(acc >> 16).
inline __m128i acc_clamped(const RspVectorUnit& vu) { return clamp_high(accumulator(vu)); }

// ---- Multiplies ------------------------------------------------------------------------

// 2 x (s x t) as hi:mid:lo, s and t signed.
inline Wide doubled_product(__m128i s, __m128i t) {
    const __m128i lo = _mm_mullo_epi16(s, t);
    const __m128i hi = _mm_mulhi_epi16(s, t);
    return {_mm_srai_epi16(hi, 15), _mm_or_si128(_mm_slli_epi16(hi, 1), _mm_srli_epi16(lo, 15)), _mm_slli_epi16(lo, 1)};
}

// VMULF's result alone, sat16((2 x s x t + 0x8000) >> 16) = sat16((st + 0x4000) >> 15),
// for code whose next accumulator operation replaces the accumulator: PMADDWD of the
// pairs (s, 1) and (t, 0x4000) forms st + 0x4000 in 32 bits, which cannot overflow (the
// largest, -32768 squared, saturates to 32767 as VMULF's does). An operand paired once
// serves several products.
struct MulfPairs {
    __m128i low, high;
};
inline MulfPairs mulf_operand(__m128i s) {
    const __m128i one = _mm_set1_epi16(1);
    return {_mm_unpacklo_epi16(s, one), _mm_unpackhi_epi16(s, one)};
}
inline MulfPairs mulf_factor(__m128i t) {
    const __m128i rounding = _mm_set1_epi16(0x4000);
    return {_mm_unpacklo_epi16(t, rounding), _mm_unpackhi_epi16(t, rounding)};
}
inline __m128i mulf_result(MulfPairs s, MulfPairs t) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_madd_epi16(s.low, t.low), 15),
                           _mm_srai_epi32(_mm_madd_epi16(s.high, t.high), 15));
}
inline __m128i mulf_result(__m128i s, __m128i t) { return mulf_result(mulf_operand(s), mulf_factor(t)); }

// The result of VMULF (s, t) then VMACF (u, v), sat16((2st + 2uv + 0x8000) >> 16), for
// code whose next accumulator operation replaces the accumulator: st + uv in 32 bits per
// lane (PMADDWD), which wraps only when all four are -32768 (then the result is 32767).
// mulf_macf_unwrapped leaves that case out, for callers whose t is never -32768.
inline __m128i mulf_macf_unwrapped(__m128i s, __m128i t, __m128i u, __m128i v) {
    const __m128i rounding = _mm_set1_epi32(0x4000);
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi16(s, u), _mm_unpacklo_epi16(t, v));
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi16(s, u), _mm_unpackhi_epi16(t, v));
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(low, rounding), 15),
                           _mm_srai_epi32(_mm_add_epi32(high, rounding), 15));
}
inline __m128i mulf_macf_result(__m128i s, __m128i t, __m128i u, __m128i v) {
    const __m128i min = lanes::bias();
    const __m128i wrapped = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi16(s, min), _mm_cmpeq_epi16(t, min)),
                                          _mm_and_si128(_mm_cmpeq_epi16(u, min), _mm_cmpeq_epi16(v, min)));
    return lanes::pick(wrapped, _mm_set1_epi16(0x7FFF), mulf_macf_unwrapped(s, t, u, v));
}

template <int E>
inline void vmulf(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    const __m128i s = vu.vr[vs];
    const __m128i t = select<E>(vu.vr[vt]);
    const Wide p = doubled_product(s, t);
    // + 0x8000: a carry into mid when bit 15 of 2p is set, into hi when mid was all ones.
    const __m128i carry_lo = _mm_srai_epi16(p.lo, 15);
    const __m128i carry_mid = _mm_and_si128(carry_lo, _mm_cmpeq_epi16(p.mid, lanes::ones()));
    set_acc(vu, _mm_sub_epi16(p.hi, carry_mid), _mm_sub_epi16(p.mid, carry_lo), _mm_xor_si128(p.lo, lanes::bias()));
    vu.vr[vd] = acc_clamped(vu);
}

template <int E>
inline void vmacf(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    const Wide p = doubled_product(vu.vr[vs], select<E>(vu.vr[vt]));
    add_acc(vu, p.hi, p.mid, p.lo);
    vu.vr[vd] = acc_clamped(vu);
}

template <int E>
inline void vmudh(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    const Wide p = product_high(vu.vr[vs], select<E>(vu.vr[vt]));
    set_acc(vu, p);
    vu.vr[vd] = lanes::clamp32(p.mid, p.hi);
}

template <int E>
inline void vmadh(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    const __m128i s = vu.vr[vs];
    const __m128i t = select<E>(vu.vr[vt]);
    set_acc(vu, wide_sum_high(accumulator(vu), _mm_mulhi_epi16(s, t), _mm_mullo_epi16(s, t)));
    vu.vr[vd] = acc_clamped(vu);
}

template <int E>
inline void vmudm(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    const Wide p = product_su(vu.vr[vs], select<E>(vu.vr[vt]));
    set_acc(vu, p);
    vu.vr[vd] = p.mid;
}

template <int E>
inline void vmadm(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    set_acc(vu, wide_sum(accumulator(vu), product_su(vu.vr[vs], select<E>(vu.vr[vt]))));
    vu.vr[vd] = acc_clamped(vu);
}

template <int E>
inline void vmudn(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    const Wide p = product_us(vu.vr[vs], select<E>(vu.vr[vt]));
    set_acc(vu, p);
    vu.vr[vd] = p.lo;
}

template <int E>
inline void vmadn(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    set_acc(vu, wide_sum(accumulator(vu), product_us(vu.vr[vs], select<E>(vu.vr[vt]))));
    vu.vr[vd] = clamp_low(accumulator(vu));
}

template <int E>
inline void vmudl(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    const __m128i lo = _mm_mulhi_epu16(vu.vr[vs], select<E>(vu.vr[vt]));
    set_acc(vu, _mm_setzero_si128(), _mm_setzero_si128(), lo);
    vu.vr[vd] = lo;
}

// ---- Adds and logic --------------------------------------------------------------------

// VADD and VSUB clamp vs +- T +- carry with 16-bit saturating arithmetic: the saturated
// vs +- T, moved by the carry with saturation, is exact except where vs +- T already lay
// beyond the limit the carry moves away from; those lanes keep that limit. VADD's result,
// sat16(s + t + carry) with the carry a mask (-1 where set):
inline __m128i add_with_carry(__m128i s, __m128i t, __m128i carry) {
    const __m128i wrapped = _mm_add_epi16(s, t);
    const __m128i saturated = _mm_adds_epi16(s, t);
    const __m128i low = lanes::bias();  // -32768
    // Below -32768 (saturated to it, while the wrapped sum is not -32768 itself) stays there.
    const __m128i below = _mm_andnot_si128(_mm_cmpeq_epi16(wrapped, low), _mm_cmpeq_epi16(saturated, low));
    const __m128i moved = _mm_adds_epi16(saturated, _mm_srli_epi16(carry, 15));
    return lanes::pick(_mm_and_si128(below, carry), low, moved);
}

// The same where every lane of t has one sign (a broadcast element): saturating adds
// then need no correction. For t >= 0, s + t saturates only upwards, where adding the
// carry changes nothing; for t < 0, t + carry cannot wrap.
inline __m128i add_with_carry_uniform(__m128i s, __m128i t, __m128i carry) {
    const int signs = _mm_movemask_epi8(t) & 0xAAAA;  // the top bit of each lane
    if (signs == 0) return _mm_adds_epi16(_mm_adds_epi16(s, t), _mm_srli_epi16(carry, 15));
    if (signs == 0xAAAA) return _mm_adds_epi16(s, _mm_sub_epi16(t, carry));
    return add_with_carry(s, t, carry);
}

template <int E>
inline void vadd(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    const __m128i s = vu.vr[vs];
    const __m128i t = select<E>(vu.vr[vt]);
    const __m128i carry = vu.vco_lo;  // -1 where set: subtracting it adds 1
    const __m128i wrapped = _mm_add_epi16(s, t);
    const __m128i saturated = _mm_adds_epi16(s, t);
    if (_mm_movemask_epi8(carry) == 0) {  // no carry in any lane (the common case)
        vu.acc_lo = wrapped;
        vu.vr[vd] = saturated;
        vu.vco_hi = carry;
        return;
    }
    vu.acc_lo = _mm_sub_epi16(wrapped, carry);
    vu.vr[vd] = add_with_carry(s, t, carry);
    vu.vco_lo = _mm_setzero_si128();
    vu.vco_hi = _mm_setzero_si128();
}

template <int E>
inline void vsub(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    const __m128i s = vu.vr[vs];
    const __m128i t = select<E>(vu.vr[vt]);
    const __m128i carry = vu.vco_lo;
    const __m128i wrapped = _mm_sub_epi16(s, t);
    vu.acc_lo = _mm_add_epi16(wrapped, carry);
    const __m128i saturated = _mm_subs_epi16(s, t);
    const __m128i high = _mm_set1_epi16(0x7FFF);
    const __m128i above = _mm_andnot_si128(_mm_cmpeq_epi16(wrapped, high), _mm_cmpeq_epi16(saturated, high));
    const __m128i moved = _mm_subs_epi16(saturated, _mm_srli_epi16(carry, 15));
    vu.vr[vd] = lanes::pick(_mm_and_si128(above, carry), high, moved);
    vu.vco_lo = _mm_setzero_si128();
    vu.vco_hi = _mm_setzero_si128();
}

template <int E>
inline void vaddc(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    const __m128i s = vu.vr[vs];
    const __m128i sum = _mm_add_epi16(s, select<E>(vu.vr[vt]));
    vu.acc_lo = sum;
    vu.vr[vd] = sum;
    vu.vco_lo = lanes::ult(sum, s);
    vu.vco_hi = _mm_setzero_si128();
}

template <int E>
inline void vand(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    vu.acc_lo = _mm_and_si128(vu.vr[vs], select<E>(vu.vr[vt]));
    vu.vr[vd] = vu.acc_lo;
}

template <int E>
inline void vxor(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    vu.acc_lo = _mm_xor_si128(vu.vr[vs], select<E>(vu.vr[vt]));
    vu.vr[vd] = vu.acc_lo;
}

// ---- Compares ----------------------------------------------------------------------------

template <int E>
inline void vge(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    const __m128i s = vu.vr[vs];
    const __m128i t = select<E>(vu.vr[vt]);
    const __m128i both = _mm_and_si128(vu.vco_hi, vu.vco_lo);
    const __m128i equal = _mm_andnot_si128(both, _mm_cmpeq_epi16(s, t));
    const __m128i ge = _mm_or_si128(_mm_cmpgt_epi16(s, t), equal);
    vu.vcc_lo = ge;
    vu.vcc_hi = _mm_setzero_si128();
    vu.vco_hi = _mm_setzero_si128();
    vu.vco_lo = _mm_setzero_si128();
    vu.acc_lo = lanes::pick(ge, s, t);
    vu.vr[vd] = vu.acc_lo;
}

// VCL and VGE where VCO is clear in every lane (after VADD, VSUB or VGE), as values:
// the result and the one flag each sets from the compare. VCL sets vcc_hi = vs >= T
// unsigned, keeps vcc_lo and clears vce, its result the unsigned minimum; VGE sets
// vcc_lo = vs >= T signed and clears vcc_hi, its result the signed maximum.
struct Clip {
    __m128i result, flag;
};
inline Clip clip_below_unsigned(__m128i s, __m128i t) {
    const __m128i ge = _mm_xor_si128(lanes::ult(s, t), lanes::ones());
    return {lanes::pick(ge, t, s), ge};
}
inline Clip clip_above_signed(__m128i s, __m128i t) {
    const __m128i ge = _mm_or_si128(_mm_cmpgt_epi16(s, t), _mm_cmpeq_epi16(s, t));
    return {lanes::pick(ge, s, t), ge};
}

template <int E>
inline void vcl(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    const __m128i s = vu.vr[vs];
    const __m128i t = select<E>(vu.vr[vt]);
    const __m128i neg = vu.vco_lo;
    const __m128i ne = vu.vco_hi;
    if (_mm_movemask_epi8(_mm_or_si128(neg, ne)) == 0) {  // VCO clear in every lane (the common case)
        const Clip clip = clip_below_unsigned(s, t);
        vu.vcc_hi = clip.flag;
        vu.acc_lo = clip.result;
        vu.vr[vd] = clip.result;
        vu.vce = neg;
        return;
    }
    const __m128i nvt = _mm_sub_epi16(_mm_xor_si128(t, neg), neg);  // -t where the carry flag is set
    const __m128i diff = _mm_sub_epi16(s, nvt);

    const __m128i unsigned_ge = _mm_xor_si128(lanes::ult(s, t), lanes::ones());
    const __m128i ge = lanes::pick(_mm_or_si128(neg, ne), vu.vcc_hi, unsigned_ge);

    const __m128i ncarry = _mm_cmpeq_epi16(diff, _mm_adds_epu16(s, t));
    const __m128i zero = _mm_cmpeq_epi16(diff, _mm_setzero_si128());
    const __m128i leeq = lanes::pick(vu.vce, _mm_or_si128(ncarry, zero), _mm_and_si128(ncarry, zero));
    const __m128i le = lanes::pick(_mm_andnot_si128(ne, neg), leeq, vu.vcc_lo);

    vu.vcc_hi = ge;
    vu.vcc_lo = le;
    vu.acc_lo = lanes::pick(lanes::pick(neg, le, ge), nvt, s);
    vu.vr[vd] = vu.acc_lo;
    vu.vco_hi = _mm_setzero_si128();
    vu.vco_lo = _mm_setzero_si128();
    vu.vce = _mm_setzero_si128();
}

// VCH (vector clip high), the first half of a clip pair; VCL finishes it. Per lane, with
// sign = vs and T of opposite signs (their sum or difference then fits in 16 bits):
//   sign: le = vs + T <= 0, ge = T < 0, vce = (vs + T = -1), ne = not (vs + T in {0, -1}),
//         vd = le ? -T : vs
//   else: le = T < 0, ge = vs - T >= 0, vce = 0, ne = (vs != T), vd = ge ? T : vs
// vco_lo = sign, vco_hi = ne, vcc_lo = le, vcc_hi = ge; acc_lo = vd.
template <int E>
inline void vch(RspVectorUnit& vu, unsigned vd, unsigned vs, unsigned vt) {
    const __m128i s = vu.vr[vs];
    const __m128i t = select<E>(vu.vr[vt]);
    const __m128i zero = _mm_setzero_si128();
    const __m128i sign = _mm_srai_epi16(_mm_xor_si128(s, t), 15);
    const __m128i t_negative = _mm_srai_epi16(t, 15);
    const __m128i sum = _mm_add_epi16(s, t);
    const __m128i diff = _mm_sub_epi16(s, t);

    const __m128i sum_minus_one = _mm_cmpeq_epi16(sum, lanes::ones());
    const __m128i le_sign = _mm_xor_si128(_mm_cmpgt_epi16(sum, zero), lanes::ones());
    const __m128i eq_sign = _mm_or_si128(_mm_cmpeq_epi16(sum, zero), sum_minus_one);
    const __m128i ge_same = _mm_cmpgt_epi16(diff, lanes::ones());
    const __m128i eq_same = _mm_cmpeq_epi16(s, t);

    const __m128i le = lanes::pick(sign, le_sign, t_negative);
    const __m128i ge = lanes::pick(sign, t_negative, ge_same);
    const __m128i ne = _mm_xor_si128(lanes::pick(sign, eq_sign, eq_same), lanes::ones());
    const __m128i take = lanes::pick(sign, le, ge);
    const __m128i replacement = lanes::pick(sign, _mm_sub_epi16(zero, t), t);

    vu.vco_lo = sign;
    vu.vco_hi = ne;
    vu.vcc_lo = le;
    vu.vcc_hi = ge;
    vu.vce = _mm_and_si128(sign, sum_minus_one);
    vu.acc_lo = lanes::pick(take, replacement, s);
    vu.vr[vd] = vu.acc_lo;
}

// VSAR: element 8 reads acc_hi, 9 acc_mid, 10 acc_lo; others give 0.
template <int E>
inline void vsar(RspVectorUnit& vu, unsigned vd) {
    if constexpr (E == 8) {
        vu.vr[vd] = vu.acc_hi;
    } else if constexpr (E == 9) {
        vu.vr[vd] = vu.acc_mid;
    } else if constexpr (E == 10) {
        vu.vr[vd] = vu.acc_lo;
    } else {
        vu.vr[vd] = _mm_setzero_si128();
    }
}

// ---- Register bytes and moves ------------------------------------------------------------

// RSP byte b of a register.
inline uint8_t& reg_byte(__m128i& reg, unsigned b) { return reinterpret_cast<uint8_t*>(&reg)[15 - (b & 15)]; }

// Register bytes E, E+1 = bits 15..8 and 7..0 of a value. An even E is one element, set
// in the register itself (a whole-register store, which later whole-register loads read
// straight back); an odd E straddles two elements.
template <int E>
inline void set_reg_bytes(__m128i& reg, uint32_t value) {
    if constexpr (E % 2 == 0) {
        reg = _mm_insert_epi16(reg, static_cast<int>(value & 0xFFFF), 7 - E / 2);
    } else {
        reg_byte(reg, E) = static_cast<uint8_t>(value >> 8);
        reg_byte(reg, E + 1) = static_cast<uint8_t>(value);
    }
}

// MFC2: element E/2, sign-extended.
template <int E>
inline uint32_t mfc2(RspVectorUnit& vu, unsigned vs) {
    static_assert(E >= 0 && E <= 14);
    const int16_t value = static_cast<int16_t>((reg_byte(vu.vr[vs], E) << 8) | reg_byte(vu.vr[vs], E + 1));
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// MTC2: bytes E and E+1 from the low 16 bits of a scalar register.
template <int E>
inline void mtc2(RspVectorUnit& vu, unsigned vd, uint32_t value) {
    static_assert(E >= 0 && E <= 14);
    set_reg_bytes<E>(vu.vr[vd], value);
}

// ---- Vector loads and stores -------------------------------------------------------------

inline uint32_t vector_address(uint32_t base, int32_t offset, uint32_t scale) {
    return (base + static_cast<uint32_t>(offset) * scale) & (kRspDmemSize - 1);
}

inline uint32_t dmem_word(uint32_t aligned) {
    uint32_t word;
    __builtin_memcpy(&word, rsp_dmem + aligned, 4);
    return word;
}
inline void set_dmem_word(uint32_t aligned, uint32_t word) { __builtin_memcpy(rsp_dmem + aligned, &word, 4); }
inline uint32_t reg_word(const __m128i& reg, unsigned host_word) {
    uint32_t word;
    __builtin_memcpy(&word, reinterpret_cast<const uint8_t*>(&reg) + 4 * host_word, 4);
    return word;
}

// DMEM a..a+7 (a already wrapped) as one big-endian value: the host half of a register
// that holds RSP bytes E..E+7 after an LDV.
inline uint64_t dmem_doubleword(uint32_t a) {
    const uint32_t aligned = a & ~3u;
    if (aligned <= kRspDmemSize - 12) {
        // Both layouts keep 32-bit words whole, and a word's value is its four bytes in
        // big-endian order: the eight bytes are a window of three consecutive words.
        const unsigned shift = 8 * (a & 3);
        uint64_t bytes = (static_cast<uint64_t>(dmem_word(aligned)) << 32) | dmem_word(aligned + 4);
        if (shift != 0) bytes = (bytes << shift) | (dmem_word(aligned + 8) >> (32 - shift));
        return bytes;
    }
    uint64_t bytes = 0;
    for (uint32_t k = 0; k < 8; ++k) bytes = (bytes << 8) | dmem_byte(a + k);
    return bytes;
}

// LDV: register bytes E..E+7 from DMEM a..a+7 (the high host half for E = 0), merged in
// the register itself.
template <int E>
inline void ldv(RspVectorUnit& vu, unsigned vt, uint32_t base, int32_t offset) {
    static_assert(E == 0 || E == 8);
    const __m128i half = _mm_cvtsi64_si128(static_cast<long long>(dmem_doubleword(vector_address(base, offset, 8))));
    if constexpr (E == 0) {
        vu.vr[vt] = _mm_unpacklo_epi64(vu.vr[vt], half);
    } else {
        vu.vr[vt] = _mm_castpd_si128(_mm_move_sd(_mm_castsi128_pd(vu.vr[vt]), _mm_castsi128_pd(half)));
    }
}

// SDV: DMEM a..a+7 from register bytes E..E+7.
template <int E>
inline void sdv(RspVectorUnit& vu, unsigned vt, uint32_t base, int32_t offset) {
    static_assert(E == 0 || E == 8);
    const uint32_t a = vector_address(base, offset, 8);
    if ((a & 7) == 0) {
        set_dmem_word(a, reg_word(vu.vr[vt], 3 - E / 4));
        set_dmem_word(a + 4, reg_word(vu.vr[vt], 2 - E / 4));
        return;
    }
    for (uint32_t k = 0; k < 8; ++k) dmem_byte(a + k) = reg_byte(vu.vr[vt], E + k);
}

// The 16-byte-aligned DMEM block at `aligned` as a register: RSP byte i = DMEM aligned + i.
inline __m128i dmem_block(uint32_t aligned) {
    const __m128i words = _mm_load_si128(reinterpret_cast<const __m128i*>(rsp_dmem + aligned));
    return _mm_shuffle_epi32(words, _MM_SHUFFLE(0, 1, 2, 3));
}
inline void set_dmem_block(uint32_t aligned, __m128i reg) {
    _mm_store_si128(reinterpret_cast<__m128i*>(rsp_dmem + aligned), _mm_shuffle_epi32(reg, _MM_SHUFFLE(0, 1, 2, 3)));
}

// A register's host bytes moved by a byte count known only at run time: host byte j of
// the result is host byte j - shift of `v` (zero where that is outside), shift in -15..15,
// as up to four shifts by 8, 4, 2 and 1 bytes.
inline __m128i shift_host_bytes(__m128i v, int shift) {
    if (shift >= 0) {
        if (shift & 8) v = _mm_slli_si128(v, 8);
        if (shift & 4) v = _mm_slli_si128(v, 4);
        if (shift & 2) v = _mm_slli_si128(v, 2);
        if (shift & 1) v = _mm_slli_si128(v, 1);
    } else {
        if (-shift & 8) v = _mm_srli_si128(v, 8);
        if (-shift & 4) v = _mm_srli_si128(v, 4);
        if (-shift & 2) v = _mm_srli_si128(v, 2);
        if (-shift & 1) v = _mm_srli_si128(v, 1);
    }
    return v;
}
// Host bytes first..15 set (first in 0..16), as a mask.
inline __m128i host_bytes_from(int first) {
    static constexpr uint8_t kMasks[32] = {0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                           0,    0,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kMasks + 16 - first));
}

// LQV at a (already wrapped) as a value: register bytes 0..n-1 from DMEM a..a+n-1,
// n = 16 - (a mod 16), the rest those of `previous`.
inline __m128i load_quad(__m128i previous, uint32_t a) {
    const int k = static_cast<int>(a & 15);
    if (k == 0) return dmem_block(a);
    // RSP byte i (host 15 - i) takes block byte k + i (host 15 - k - i): a shift up by k.
    const __m128i loaded = shift_host_bytes(dmem_block(a & ~15u), k);
    return lanes::pick(host_bytes_from(k), loaded, previous);
}

// SQV at a (already wrapped): DMEM a..a+n-1 from register bytes 0..n-1, n = 16 - (a mod 16).
inline void store_quad(uint32_t a, __m128i reg) {
    if ((a & 15) == 0) {
        set_dmem_block(a, reg);
        return;
    }
    const uint32_t n = 16 - (a & 15);
    for (uint32_t k = 0; k < n; ++k) dmem_byte(a + k) = reg_byte(reg, k);
}

// LQV: register bytes 0..n-1 from DMEM a..a+n-1, n = 16 - (a mod 16); the rest unchanged.
template <int E>
inline void lqv(RspVectorUnit& vu, unsigned vt, uint32_t base, int32_t offset) {
    static_assert(E == 0);
    vu.vr[vt] = load_quad(vu.vr[vt], vector_address(base, offset, 16));
}

// SQV: DMEM a..a+n-1 from register bytes 0..n-1, n = 16 - (a mod 16).
template <int E>
inline void sqv(RspVectorUnit& vu, unsigned vt, uint32_t base, int32_t offset) {
    static_assert(E == 0);
    store_quad(vector_address(base, offset, 16), vu.vr[vt]);
}

// LRV: k = a mod 16; register bytes 16-k..15 from DMEM a-k..a-1; the rest unchanged.
template <int E>
inline void lrv(RspVectorUnit& vu, unsigned vt, uint32_t base, int32_t offset) {
    static_assert(E == 0);
    const uint32_t a = vector_address(base, offset, 16);
    const int k = static_cast<int>(a & 15);
    if (k == 0) return;
    // RSP byte 16 - k + i (host k - 1 - i) takes block byte i (host 15 - i): a shift down by 16 - k.
    const __m128i loaded = shift_host_bytes(dmem_block(a & ~15u), k - 16);
    vu.vr[vt] = lanes::pick(host_bytes_from(k), vu.vr[vt], loaded);
}

// LSV: register bytes E, E+1 from DMEM a, a+1.
template <int E>
inline void lsv(RspVectorUnit& vu, unsigned vt, uint32_t base, int32_t offset) {
    static_assert(E >= 0 && E <= 14);
    const uint32_t a = vector_address(base, offset, 2);
    set_reg_bytes<E>(vu.vr[vt], (static_cast<uint32_t>(dmem_byte(a)) << 8) | dmem_byte(a + 1));
}

// SSV: DMEM a, a+1 from register bytes E, E+1.
template <int E>
inline void ssv(RspVectorUnit& vu, unsigned vt, uint32_t base, int32_t offset) {
    static_assert(E >= 0 && E <= 14);
    const uint32_t a = vector_address(base, offset, 2);
    dmem_byte(a) = reg_byte(vu.vr[vt], E);
    dmem_byte(a + 1) = reg_byte(vu.vr[vt], E + 1);
}

// ---- State -------------------------------------------------------------------------------

// Zeroes every register, the accumulator, the flags and the divide unit (the start of a task).
void reset(RspVectorUnit& vu);

// Element i (RSP numbering) of a register, and all eight at once (for tests and traces).
inline uint16_t element(const __m128i& reg, unsigned i) {
    uint16_t value;
    __builtin_memcpy(&value, reinterpret_cast<const uint8_t*>(&reg) + 2 * (7 - (i & 7)), 2);
    return value;
}
inline __m128i from_elements(const uint16_t (&elements)[8]) {
    return _mm_setr_epi16(static_cast<int16_t>(elements[7]), static_cast<int16_t>(elements[6]),
                          static_cast<int16_t>(elements[5]), static_cast<int16_t>(elements[4]),
                          static_cast<int16_t>(elements[3]), static_cast<int16_t>(elements[2]),
                          static_cast<int16_t>(elements[1]), static_cast<int16_t>(elements[0]));
}

}  // namespace rsp
}  // namespace qv
