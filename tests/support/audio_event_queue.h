// Driving the audio library's event queues in tests: a queue over an item
// array, posts of events with a type and message bytes, and the pending
// events read back in order without taking them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/guest/guest_cpu_context.h"

namespace qv::test {

struct PendingEvent {
    int16_t type;
    int32_t delta;  // after the item in front of it
    bool operator==(const PendingEvent&) const = default;
};

// alEvtqNew(queue, items, count).
void make_event_queue(uint8_t* rdram, GuestCpuContext* ctx, uint32_t queue, uint32_t items, int32_t count);

// Writes a 16-byte event of `type` whose message bytes are all `fill` at
// `event`, then posts it through the event-post routine's lookup entry.
void post_event(uint8_t* rdram, GuestCpuContext* ctx, uint32_t queue, uint32_t event, int16_t type, int32_t delta,
                uint8_t fill = 0);

// The pending items from the first, as their types and deltas.
std::vector<PendingEvent> pending_events(const uint8_t* rdram, uint32_t queue);

// The number of items on the free list.
int free_items(const uint8_t* rdram, uint32_t queue);

}  // namespace qv::test
