// An optional trace of what each frame's work costs on the thread that does
// it, switched on by the presence of QV_TRACE_FRAME_COST (looked up at each
// piece: a few lookups a frame). Each measured piece prints one "frame_cost" event: its section
// ("frame_step", "frame_draw", "display_list", "state", "workload"), the id
// that ties it to its frame ("frame" for the game thread's pieces,
// "workload" for the renderer's), any further fields, the steady-clock start
// and the wall and thread CPU nanoseconds it took.
#pragma once

#include <cstdint>
#include <string_view>

#include "renderer/base/thread_cost_clock.h"

namespace qv {

inline constexpr char kFrameCostTraceVariable[] = "QV_TRACE_FRAME_COST";

bool frame_cost_trace_enabled();

// The clock's cost up to now; `fields` is empty or ",\"name\":value..." in JSON.
void trace_frame_cost(std::string_view section, std::string_view id_name, uint64_t id,
                      const Kiln::ThreadCostClock& clock, std::string_view fields = {});
// A cost taken before the event's fields were made.
void trace_frame_cost(std::string_view section, std::string_view id_name, uint64_t id, int64_t start_ns,
                      const Kiln::ThreadCost& cost, std::string_view fields = {});

}  // namespace qv
