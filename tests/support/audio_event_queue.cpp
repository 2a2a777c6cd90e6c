#include "tests/support/audio_event_queue.h"

#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"

namespace qv::test {

namespace {
constexpr uint32_t kPostAddress = 0x802D6C8C;
using al::ALEvent;
using al::ALEventListItem;
using al::ALEventQueue;
using al::ALLink;
}  // namespace

void make_event_queue(uint8_t* rdram, GuestCpuContext* ctx, uint32_t queue, uint32_t items, int32_t count) {
    call_guest(rdram, ctx, alEvtqNew, queue, items, count);
}

void post_event(uint8_t* rdram, GuestCpuContext* ctx, uint32_t queue, uint32_t event, int16_t type, int32_t delta,
                uint8_t fill) {
    fill_guest(rdram, event, fill, ALEvent::kSize);
    write_s16(rdram, event + ALEvent::type, type);
    call_guest_indirect(rdram, ctx, kPostAddress, queue, event, delta);
}

std::vector<PendingEvent> pending_events(const uint8_t* rdram, uint32_t queue) {
    std::vector<PendingEvent> events;
    for (uint32_t item = read_u32(rdram, queue + ALEventQueue::allocList + ALLink::next); item != 0;
         item = read_u32(rdram, item + ALLink::next)) {
        events.push_back({read_s16(rdram, item + ALEventListItem::evt + ALEvent::type),
                          read_s32(rdram, item + ALEventListItem::delta)});
    }
    return events;
}

int free_items(const uint8_t* rdram, uint32_t queue) {
    int count = 0;
    for (uint32_t item = read_u32(rdram, queue + ALEventQueue::freeList + ALLink::next); item != 0;
         item = read_u32(rdram, item + ALLink::next)) {
        ++count;
    }
    return count;
}

}  // namespace qv::test
