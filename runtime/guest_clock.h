// The guest clock: a 46.875 MHz count since the runtime's start instant, and
// the virtual-to-physical address rule.
#pragma once

#include <chrono>
#include <cstdint>

#include "runtime/runtime_state.h"

namespace guestos {

inline constexpr uint64_t kCountsPerMillisecond = 46875;

// The count after a time since start: whole microseconds, times 46875 / 1000.
uint64_t count_after(std::chrono::nanoseconds since_start);

// Nanoseconds from a time since start until the count reaches `count`; negative when it has passed.
int64_t nanoseconds_until_count(uint64_t count, std::chrono::nanoseconds since_start);

uint64_t get_count();
uint64_t get_time();
std::chrono::nanoseconds time_since_start();
Clock::time_point start_time();

// Addresses in the two unmapped segments (0x80000000 to 0xBFFFFFFF) lose
// their top three bits; any other address is unchanged.
uint32_t virtual_to_physical(uint32_t address);

}  // namespace guestos
