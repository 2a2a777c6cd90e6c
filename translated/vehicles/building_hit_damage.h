// Helpers of the building hit damage that the point queries share.
#pragma once

#include <cstdint>

namespace qv::vehicles {

// A building strength as a divisor: a strength byte of 0 divides as 1 and
// writes one debug line naming the routine, where the guest would trap.
uint32_t strength_divisor(uint32_t strength, const char* routine);

}  // namespace qv::vehicles
