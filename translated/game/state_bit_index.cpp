// The index of a game state's bit: the lowest set bit of the 64-bit value
// whose high word is a0 and low word a1.
#include "core/guest/guest_toolkit.h"
#include "translated/game/debug_check.h"

namespace {

constexpr uint32_t kStateBitIndexFrameSize = 0x20;  // the 64-bit helper homes its operands here

}  // namespace

QV_GUEST_FUNCTION(0x8026F92C, func_8026F92C) {
    const uint64_t value = ctx->pair_u64(qv::reg::a0);
    qv::GuestStackFrame frame(rdram, ctx, kStateBitIndexFrameSize);
    if (value == 0) {
        debug_check(rdram, ctx, 0x8030BE64, 0x8030BE90, 0x8030BE94, 2270);
        qv::return_s32(ctx, -1);
        return;
    }
    for (uint64_t n = 0;; ++n) {
        qv::call_guest(rdram, ctx, __ll_lshift, uint64_t{1}, n);
        const uint64_t mask = qv::result_u64(ctx);
        if ((value & mask) != 0) {
            qv::return_u32(ctx, static_cast<uint32_t>(n));
            return;
        }
    }
}
