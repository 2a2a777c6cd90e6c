// An external message: what a host thread posts for a guest message queue.
#pragma once

#include <cstdint>

namespace guestos {

struct QueuedMessage {
    uint32_t queue = 0;  // guest address of the OSMesgQueue; 0 has nowhere to go
    uint32_t message = 0;
    bool jam = false;             // insert at the front
    bool keep_when_full = false;  // retry on a later drain instead of dropping
};

// Event kinds of external messages; bit n of the external event mask belongs to kind n.
enum EventKind : int {
    kEventTimer = 0,
    kEventSp = 1,
    kEventSi = 2,
    kEventAi = 3,
    kEventVi = 4,
    kEventPi = 5,
    kEventDp = 6,
};

}  // namespace guestos
