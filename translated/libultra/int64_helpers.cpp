// The compiler's 64-bit integer support routines. A 64-bit operand travels in
// a register pair (high word in a0 or a2, low word in a1 or a3) and a result
// returns in v0:v1. Every two-operand routine first stores a0..a3 into the home
// words of its caller's frame and reads the operands back from there.
#include "core/guest/guest_toolkit.h"

namespace {

struct Operands {
    uint64_t first;   // a0:a1
    uint64_t second;  // a2:a3
};

// Stores a0..a3 at sp + 0..12 and reads them back as two guest doublewords.
Operands home_operands(uint8_t* rdram, const GuestCpuContext* ctx) {
    uint32_t sp = ctx->u32(qv::reg::sp);
    for (int i = 0; i < 4; ++i) qv::write_u32(rdram, sp + 4 * static_cast<uint32_t>(i), ctx->u32(qv::reg::a0 + i));
    return {qv::read_u64(rdram, sp), qv::read_u64(rdram, sp + 8)};
}

// Only the low six bits of a shift count are used.
uint32_t shift_count(uint64_t count) { return static_cast<uint32_t>(count) & 63; }

// The unsigned remainder shared by __ull_rem and __ll_rem. A zero divisor (no
// caller passes one) leaves the dividend, as the processor's remainder does.
void unsigned_remainder(uint8_t* rdram, GuestCpuContext* ctx) {
    Operands op = home_operands(rdram, ctx);
    qv::return_u64(ctx, op.second == 0 ? op.first : op.first % op.second);
}

}  // namespace

QV_GUEST_FUNCTION(0x802D4B50, __ull_rshift) {
    Operands op = home_operands(rdram, ctx);
    qv::return_u64(ctx, op.first >> shift_count(op.second));
}

QV_GUEST_FUNCTION(0x802D4B7C, __ull_rem) { unsigned_remainder(rdram, ctx); }

// The same routine as __ull_rem: both operands are taken as unsigned.
QV_GUEST_FUNCTION(0x802D4C20, __ll_rem) { unsigned_remainder(rdram, ctx); }

// A zero divisor (no caller passes one) gives all ones, as the processor's quotient does.
QV_GUEST_FUNCTION(0x802D4BB8, __ull_div) {
    Operands op = home_operands(rdram, ctx);
    qv::return_u64(ctx, op.second == 0 ? UINT64_MAX : op.first / op.second);
}

QV_GUEST_FUNCTION(0x802D4BF4, __ll_lshift) {
    Operands op = home_operands(rdram, ctx);
    qv::return_u64(ctx, op.first << shift_count(op.second));
}

QV_GUEST_FUNCTION(0x802D4C5C, __ll_div) {
    Operands op = home_operands(rdram, ctx);
    int64_t dividend = static_cast<int64_t>(op.first);
    int64_t divisor = static_cast<int64_t>(op.second);
    if (divisor == 0) qv::mips_break(0x802D4C84);
    if (divisor == -1 && dividend == INT64_MIN) qv::mips_break(0x802D4CA0);
    qv::return_u64(ctx, static_cast<uint64_t>(dividend / divisor));
}

QV_GUEST_FUNCTION(0x802D4CB8, __ll_mul) {
    Operands op = home_operands(rdram, ctx);
    qv::return_u64(ctx, op.first * op.second);  // the low 64 bits of the product
}

// Quotient and remainder of a 64-bit dividend by a 16-bit divisor, widened from
// signed and then used unsigned. A zero divisor (no caller exists) gives all ones
// and the dividend.
QV_GUEST_FUNCTION(0x802D4CE8, __ull_divremi) {
    uint32_t quotient_address = ctx->u32(qv::reg::a0);
    uint32_t remainder_address = ctx->u32(qv::reg::a1);
    uint64_t dividend = ctx->pair_u64(qv::reg::a2);
    int16_t divisor_half = qv::read_s16(rdram, ctx->u32(qv::reg::sp) + 16 + 2);  // low half of the fifth word
    uint64_t divisor = static_cast<uint64_t>(static_cast<int64_t>(divisor_half));
    uint64_t quotient = divisor == 0 ? UINT64_MAX : dividend / divisor;
    uint64_t remainder = divisor == 0 ? dividend : dividend % divisor;
    qv::write_u64(rdram, quotient_address, quotient);
    qv::write_u64(rdram, remainder_address, remainder);
}

// Modulo with the divisor's sign: -7 mod 3 is 2, 7 mod -3 is -2.
QV_GUEST_FUNCTION(0x802D4D48, __ll_mod) {
    Operands op = home_operands(rdram, ctx);
    int64_t dividend = static_cast<int64_t>(op.first);
    int64_t divisor = static_cast<int64_t>(op.second);
    if (divisor == 0) qv::mips_break(0x802D4D74);
    if (divisor == -1 && dividend == INT64_MIN) qv::mips_break(0x802D4D90);
    int64_t remainder = dividend % divisor;
    if ((remainder < 0 && divisor > 0) || (remainder > 0 && divisor < 0)) remainder += divisor;
    qv::return_u64(ctx, static_cast<uint64_t>(remainder));
}

QV_GUEST_FUNCTION(0x802D4DE4, __ll_rshift) {
    Operands op = home_operands(rdram, ctx);
    qv::return_u64(ctx, static_cast<uint64_t>(static_cast<int64_t>(op.first) >> shift_count(op.second)));
}
