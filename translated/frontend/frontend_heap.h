// Bytes at gHeapTop for the front end: the one way front-end code takes room
// on the game heap. The heap grows up toward the program's own segments, so a
// top that would pass the segment a routine runs from ends the program
// instead of overwriting its code or data.
#pragma once

#include <cstdint>

#include "translated/game/game_heap.h"

namespace frontend_heap {

// The highest top a routine may leave: the front-end segment's routines keep
// their data at its start (kFrontEndSegment), the others run from the code
// segment (kCodeSegment of the game heap).
inline constexpr uint32_t kFrontEndSegment = 0x801E7000;

// Takes `bytes` at gHeapTop for `allocation` and advances the top past them;
// returns the address taken. A top that would pass `limit` prints one
// "heap_allocation" event naming the allocation, then ends the program with
// the fatal event "heap_bounds" at that top.
uint32_t take(uint8_t* rdram, uint32_t bytes, const char* allocation, uint32_t limit);

}  // namespace frontend_heap
