// Queries the building and objective routines share: the distance routine
// over two points, whether a structure group (or any of a 0xFF-ended list of
// them) still stands, and how many objective records count.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

namespace qv::vehicles {

// The rounded distance from A to B through the distance routine (t3..s0 in, s1 out).
int32_t world_distance(uint8_t* rdram, GuestCpuContext* ctx, int32_t ax, int32_t ay, int32_t az, int32_t bx, int32_t by,
                       int32_t bz);
bool structure_group_standing(uint8_t* rdram, GuestCpuContext* ctx, uint32_t group);
bool any_group_standing(uint8_t* rdram, GuestCpuContext* ctx, uint32_t groups);
// The objective count, at most the 8 records there are.
uint32_t objective_count(const uint8_t* rdram);

}  // namespace qv::vehicles
