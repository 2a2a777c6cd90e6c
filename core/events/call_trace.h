// The capped call trace of the thread bridges.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr uint32_t kCallTraceLimit = 300;  // prints while the new count is below this

// Counts one bridge call; prints {"event":"call","vram":"0x%08X"} for the first 299.
void trace_call(uint32_t value);

}  // namespace qv
