// Which external messages the runtime keeps for later when their guest queue is full.
#pragma once

namespace qv {

// Keeps timer, SP, SI and DP messages; drops AI, VI and PI ones. Set once before the runtime starts.
void set_runtime_event_mask();

}  // namespace qv
