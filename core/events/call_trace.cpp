#include "core/events/call_trace.h"

#include "core/events/event_counters.h"
#include "core/events/event_text.h"

namespace qv {

void trace_call(uint32_t value) {
    uint32_t count = bridge_call_count.fetch_add(1) + 1;
    if (count < kCallTraceLimit) {
        write_event_line(format_text("{\"event\":\"call\",\"vram\":\"0x%08X\"}\n", value), true);
    }
}

}  // namespace qv
