// The timed event queue: a pool of items circulating between a free list and a
// pending list kept in time order, each pending item holding its delta after
// the item in front of it. The post routine's body is reached only through the
// host bridge that stands at its address (alEvtqPostEvent).
#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"
#include "translated/libaudio/interrupt_mask.h"

using qv::al::ALEvent;
using qv::al::ALEventListItem;
using qv::al::ALEventQueue;
using qv::al::ALLink;

namespace {

uint32_t free_list(uint32_t queue) { return queue + ALEventQueue::freeList; }
uint32_t alloc_list(uint32_t queue) { return queue + ALEventQueue::allocList; }
uint32_t next_of(const uint8_t* rdram, uint32_t link) { return qv::read_u32(rdram, link + ALLink::next); }

}  // namespace

// (queue, items, count): an empty queue whose free list holds the items, last item first.
QV_GUEST_FUNCTION(0x802D6E3C, alEvtqNew) {
    const uint32_t queue = ctx->u32(qv::reg::a0);
    const uint32_t items = ctx->u32(qv::reg::a1);
    const int32_t count = ctx->s32(qv::reg::a2);

    qv::write_s32(rdram, queue + ALEventQueue::eventCount, 0);
    qv::write_u32(rdram, free_list(queue) + ALLink::next, 0);
    qv::write_u32(rdram, free_list(queue) + ALLink::prev, 0);
    qv::write_u32(rdram, alloc_list(queue) + ALLink::next, 0);
    qv::write_u32(rdram, alloc_list(queue) + ALLink::prev, 0);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t item = items + static_cast<uint32_t>(i) * ALEventListItem::kSize;
        qv::call_guest(rdram, ctx, alLink, item, free_list(queue));
    }
}

// (queue, event, delta in microseconds): the event goes after every pending
// event due at the same time or earlier; AL_EVTQ_END puts it after all of them.
// With no free item the event is dropped.
QV_GUEST_DIRECT_FUNCTION(0x802D6C8C, func_802D6C8C) {
    const uint32_t queue = ctx->u32(qv::reg::a0);
    const uint32_t event = ctx->u32(qv::reg::a1);
    int32_t delta = ctx->s32(qv::reg::a2);

    const uint32_t mask = qv::al::set_int_mask(rdram, ctx, qv::al::kMaskInterrupts);
    const uint32_t item = next_of(rdram, free_list(queue));
    if (item == 0) {
        qv::al::set_int_mask(rdram, ctx, mask);
        return;
    }
    qv::call_guest(rdram, ctx, alUnlink, item);
    qv::call_guest(rdram, ctx, alCopy, event, item + ALEventListItem::evt, ALEvent::kSize);

    const bool at_end = delta == qv::al::AL_EVTQ_END;
    for (uint32_t node = alloc_list(queue); node != 0; node = next_of(rdram, node)) {
        const uint32_t next = next_of(rdram, node);
        if (next == 0) {
            qv::write_s32(rdram, item + ALEventListItem::delta, at_end ? 0 : delta);
            qv::call_guest(rdram, ctx, alLink, item, node);
            break;
        }
        const int32_t next_delta = qv::read_s32(rdram, next + ALEventListItem::delta);
        if (delta < next_delta) {
            qv::write_s32(rdram, item + ALEventListItem::delta, delta);
            qv::write_s32(rdram, next + ALEventListItem::delta, qv::sub32(next_delta, delta));
            qv::call_guest(rdram, ctx, alLink, item, node);
            break;
        }
        delta = qv::sub32(delta, next_delta);
    }
    qv::al::set_int_mask(rdram, ctx, mask);
}

// (queue, event to fill) -> the delta of the event taken: its time after the
// event taken before it. An empty queue gives type -1 and 0.
QV_GUEST_FUNCTION(0x802D6DB0, alEvtqNextEvent) {
    const uint32_t queue = ctx->u32(qv::reg::a0);
    const uint32_t event = ctx->u32(qv::reg::a1);

    const uint32_t mask = qv::al::set_int_mask(rdram, ctx, qv::al::kMaskInterrupts);
    const uint32_t item = next_of(rdram, alloc_list(queue));
    int32_t delta = 0;
    if (item != 0) {
        qv::call_guest(rdram, ctx, alUnlink, item);
        qv::call_guest(rdram, ctx, alCopy, item + ALEventListItem::evt, event, ALEvent::kSize);
        qv::call_guest(rdram, ctx, alLink, item, free_list(queue));
        delta = qv::read_s32(rdram, item + ALEventListItem::delta);
    } else {
        qv::write_s16(rdram, event + ALEvent::type, qv::al::kNoEvent);
    }
    qv::al::set_int_mask(rdram, ctx, mask);
    qv::return_s32(ctx, delta);
}

// (queue): every pending item goes back to the free list.
QV_GUEST_FUNCTION(0x802D6C1C, alEvtqFlush) {
    const uint32_t queue = ctx->u32(qv::reg::a0);

    const uint32_t mask = qv::al::set_int_mask(rdram, ctx, qv::al::kMaskInterrupts);
    uint32_t item = next_of(rdram, alloc_list(queue));
    while (item != 0) {
        const uint32_t next = next_of(rdram, item);
        qv::call_guest(rdram, ctx, alUnlink, item);
        qv::call_guest(rdram, ctx, alLink, item, free_list(queue));
        item = next;
    }
    qv::al::set_int_mask(rdram, ctx, mask);
}

// (queue, type): every pending item of that type goes back to the free list;
// its delta moves to the item behind it, so later events keep their times.
QV_GUEST_FUNCTION(0x802D6B70, alEvtqFlushType) {
    const uint32_t queue = ctx->u32(qv::reg::a0);
    const int16_t type = static_cast<int16_t>(ctx->u32(qv::reg::a1));

    const uint32_t mask = qv::al::set_int_mask(rdram, ctx, qv::al::kMaskInterrupts);
    uint32_t item = next_of(rdram, alloc_list(queue));
    while (item != 0) {
        const uint32_t next = next_of(rdram, item);
        if (qv::read_s16(rdram, item + ALEventListItem::evt + ALEvent::type) == type) {
            if (next != 0) {
                const int32_t moved = qv::read_s32(rdram, item + ALEventListItem::delta);
                const int32_t later = qv::read_s32(rdram, next + ALEventListItem::delta);
                qv::write_s32(rdram, next + ALEventListItem::delta, qv::add32(later, moved));
            }
            qv::call_guest(rdram, ctx, alUnlink, item);
            qv::call_guest(rdram, ctx, alLink, item, free_list(queue));
        }
        item = next;
    }
    qv::al::set_int_mask(rdram, ctx, mask);
}
