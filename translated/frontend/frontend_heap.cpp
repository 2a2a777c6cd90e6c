#include "translated/frontend/frontend_heap.h"

#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"

namespace frontend_heap {

uint32_t take(uint8_t* rdram, uint32_t bytes, const char* allocation, uint32_t limit) {
    const uint32_t top = gHeapTop.get(rdram);
    const uint64_t end = uint64_t{top} + bytes;  // no wrap past 0xFFFFFFFF hides an overflow
    if (end > limit) {
        qv::write_event_line(qv::format_text(
            "{\"event\":\"heap_allocation\",\"allocation\":\"%s\",\"heap_top\":\"0x%08X\",\"bytes\":%u,"
            "\"limit\":\"0x%08X\"}\n",
            allocation, top, bytes, limit));
        qv::fatal_event("heap_bounds", static_cast<uint32_t>(end));
    }
    gHeapTop.set(rdram, static_cast<uint32_t>(end));
    return top;
}

}  // namespace frontend_heap
