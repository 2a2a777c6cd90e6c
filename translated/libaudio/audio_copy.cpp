// The audio library's byte copy.
#include "core/guest/guest_toolkit.h"

// (source, destination, length): nothing for a length of 0 or less. The guest
// copies length mod 4 single bytes, then four at a time, always in ascending
// address order, so overlapping ranges come out as an ascending byte loop
// leaves them, which is what the toolkit's guest-to-guest copy does.
QV_GUEST_FUNCTION(0x802DDDE0, alCopy) {
    const uint32_t source = ctx->u32(qv::reg::a0);
    const uint32_t destination = ctx->u32(qv::reg::a1);
    const int32_t length = ctx->s32(qv::reg::a2);
    if (length <= 0) return;
    qv::copy_guest_bytes(rdram, destination, source, static_cast<uint32_t>(length));
}
