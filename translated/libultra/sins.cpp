// The system library's table-driven sine and cosine of a 16-bit angle (a full
// turn is 0x10000), over the quarter-turn sine table in guest data.
#include "core/guest/guest_toolkit.h"

namespace {
constexpr qv::GuestVar<int16_t> kSineTable{0x803065D0};  // 1024 samples of a quarter turn
}

QV_GUEST_FUNCTION(0x802D9830, sins) {
    uint32_t x = (ctx->u32(qv::reg::a0) & 0xFFFF) >> 4;  // a 12-bit angle
    uint32_t index = x & 0x3FF;
    // The second and fourth quarters mirror as 0x3FF - i: the table has no sample at a quarter turn.
    int16_t value = qv::read_s16(rdram, kSineTable.at((x & 0x400) != 0 ? 0x3FF - index : index));
    if ((x & 0x800) != 0) value = static_cast<int16_t>(-value);
    qv::return_s32(ctx, value);
}

QV_GUEST_FUNCTION(0x802D98A0, coss) {
    uint32_t angle = ctx->u32(qv::reg::a0);
    qv::call_guest(rdram, ctx, sins, (angle + 0x4000) & 0xFFFF);
}
