#include "renderer/gpu/frame_cost_trace.h"

#include <string>

#include "core/events/event_text.h"
#include "core/events/trace_switch.h"

namespace qv {

bool frame_cost_trace_enabled() { return trace_enabled(kFrameCostTraceVariable); }

void trace_frame_cost(std::string_view section, std::string_view id_name, uint64_t id,
                      const Kiln::ThreadCostClock& clock, std::string_view fields) {
    trace_frame_cost(section, id_name, id, clock.startNs(), clock.elapsed(), fields);
}

void trace_frame_cost(std::string_view section, std::string_view id_name, uint64_t id, int64_t start_ns,
                      const Kiln::ThreadCost& cost, std::string_view fields) {
    write_event_line(
        format_text("{\"event\":\"frame_cost\",\"section\":\"%s\",\"%s\":%llu%s,\"start_ns\":%lld,"
                    "\"wall_ns\":%lld,\"cpu_ns\":%lld}\n",
                    std::string(section).c_str(), std::string(id_name).c_str(), static_cast<unsigned long long>(id),
                    std::string(fields).c_str(), static_cast<long long>(start_ns), static_cast<long long>(cost.wallNs),
                    static_cast<long long>(cost.cpuNs)));
}

}  // namespace qv
