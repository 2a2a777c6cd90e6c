// The C library's byte-string routines over guest memory.
#include "core/guest/guest_toolkit.h"

// Copies forward one byte at a time; returns the destination.
QV_GUEST_FUNCTION(0x802DDD40, memcpy) {
    uint32_t destination = ctx->u32(qv::reg::a0);
    uint32_t source = ctx->u32(qv::reg::a1);
    uint32_t count = ctx->u32(qv::reg::a2);
    for (uint32_t i = 0; i < count; ++i) qv::write_u8(rdram, destination + i, qv::read_u8(rdram, source + i));
    qv::return_u32(ctx, destination);
}

QV_GUEST_FUNCTION(0x802DDD6C, strlen) {
    uint32_t string = ctx->u32(qv::reg::a0);
    uint32_t end = string;
    while (qv::read_u8(rdram, end) != 0) ++end;
    qv::return_u32(ctx, end - string);
}

// Each byte is compared with the wanted one before the terminator test, so
// looking for 0 finds the terminator.
QV_GUEST_FUNCTION(0x802DDD94, strchr) {
    uint32_t at = ctx->u32(qv::reg::a0);
    uint8_t wanted = static_cast<uint8_t>(ctx->u32(qv::reg::a1));
    for (;; ++at) {
        uint8_t c = qv::read_u8(rdram, at);
        if (c == wanted) {
            qv::return_u32(ctx, at);
            return;
        }
        if (c == 0) {
            qv::return_u32(ctx, 0);
            return;
        }
    }
}
