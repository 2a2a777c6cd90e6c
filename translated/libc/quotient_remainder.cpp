// The C library's divisions that return quotient and remainder together, into
// a result record whose address comes in a0 and goes back in v0.
#include "core/guest/guest_toolkit.h"

namespace {
// The stack words of lldiv's 64-bit denominator (fifth and sixth argument slots).
constexpr uint32_t kDenominatorSlot = 16;
// lldiv's own frame: its callees store their operands in its home words.
constexpr uint32_t kLldivFrameSize = 0x20;
}  // namespace

// a0 record, a2:a3 numerator, sp+16:sp+20 denominator; the record gets the
// 64-bit quotient then the 64-bit remainder, high words first.
QV_GUEST_FUNCTION(0x802E5260, lldiv) {
    uint32_t record = ctx->u32(qv::reg::a0);
    int64_t numerator = static_cast<int64_t>(ctx->pair_u64(qv::reg::a2));
    int64_t denominator = qv::read_s64(rdram, ctx->u32(qv::reg::sp) + kDenominatorSlot);
    qv::GuestStackFrame frame(rdram, ctx, kLldivFrameSize);

    qv::call_guest(rdram, ctx, __ll_div, numerator, denominator);
    int64_t quotient = static_cast<int64_t>(qv::result_u64(ctx));
    qv::call_guest(rdram, ctx, __ll_mul, quotient, denominator);
    int64_t product = static_cast<int64_t>(qv::result_u64(ctx));
    int64_t remainder = static_cast<int64_t>(static_cast<uint64_t>(numerator) - static_cast<uint64_t>(product));

    qv::write_s64(rdram, record, quotient);
    qv::write_s64(rdram, record + 8, remainder);
    qv::return_u32(ctx, record);
}

// a0 record, a1 numerator, a2 denominator; the record gets the 32-bit quotient
// then the 32-bit remainder. The guard of the division ends the program at the
// routine's own address.
QV_GUEST_FUNCTION(0x802E5360, ldiv) {
    uint32_t record = ctx->u32(qv::reg::a0);
    int32_t numerator = ctx->s32(qv::reg::a1);
    int32_t denominator = ctx->s32(qv::reg::a2);
    qv::QuotientRemainder qr = qv::div32(numerator, denominator, 0x802E5360);
    int32_t remainder = qv::sub32(numerator, qv::mul32(qr.quotient, denominator));
    qv::write_s32(rdram, record, qr.quotient);
    qv::write_s32(rdram, record + 4, remainder);
    qv::return_u32(ctx, record);
}
