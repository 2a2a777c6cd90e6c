// The current damage-box hit list's append (hit_lists.cpp), for callers that
// make its reads and writes of guest memory themselves.
#pragma once

#include <cstdint>

namespace qv::vehicles {

// Appends `id` to the current list unless it is there, as func_802BCCD4 does
// (with the "hit_list_full" event when the list is full). No register changes.
void append_to_hit_list(uint8_t* rdram, uint32_t id);

// Whether func_802BCCD4 and the search it calls run their own bodies.
bool hit_list_append_runs_own_bodies();

}  // namespace qv::vehicles
