// Doubly linked list links: a list is headed by a link whose next is the first
// element; the first element's prev is the head, the last element's next is 0.
#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"

using qv::al::ALLink;

// Takes the link out of its list; its own fields keep their values.
QV_GUEST_FUNCTION(0x802D6EB0, alUnlink) {
    const uint32_t link = ctx->u32(qv::reg::a0);
    const uint32_t next = qv::read_u32(rdram, link + ALLink::next);
    const uint32_t prev = qv::read_u32(rdram, link + ALLink::prev);
    if (next != 0) qv::write_u32(rdram, next + ALLink::prev, prev);
    if (prev != 0) qv::write_u32(rdram, prev + ALLink::next, next);
}

// Inserts the link right after `to`.
QV_GUEST_FUNCTION(0x802D6EE0, alLink) {
    const uint32_t link = ctx->u32(qv::reg::a0);
    const uint32_t to = ctx->u32(qv::reg::a1);
    const uint32_t after = qv::read_u32(rdram, to + ALLink::next);
    qv::write_u32(rdram, link + ALLink::prev, to);
    qv::write_u32(rdram, link + ALLink::next, after);
    if (after != 0) qv::write_u32(rdram, after + ALLink::prev, link);
    qv::write_u32(rdram, to + ALLink::next, link);
}
