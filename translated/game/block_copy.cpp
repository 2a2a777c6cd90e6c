// The game's doubleword block copy.
#include "core/guest/guest_toolkit.h"

// Copies n / 8 units of 8 bytes (n a non-negative multiple of 8) from a1 to
// a0 in ascending order, each unit as two words.
QV_GUEST_FUNCTION(0x8026A5CC, func_8026A5CC) {
    uint32_t destination = ctx->u32(qv::reg::a0);
    uint32_t source = ctx->u32(qv::reg::a1);
    const int32_t units = qv::shift_right_arith(ctx->s32(qv::reg::a2), 3);
    for (int32_t i = 0; i < units; ++i) {
        const uint32_t high = qv::read_u32(rdram, source);
        const uint32_t low = qv::read_u32(rdram, source + 4);
        qv::write_u32(rdram, destination, high);
        qv::write_u32(rdram, destination + 4, low);
        source += 8;
        destination += 8;
    }
}
