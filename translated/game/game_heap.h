// The game heap: one pointer, gHeapTop, that every allocation advances and
// every mode switch puts back to the base. Nothing is freed in between.
#pragma once

#include <cstdint>

inline constexpr uint32_t kHeapBase = 0x8004B400;
// The heap's upper limit, where the ROM staging buffer begins.
inline constexpr uint32_t kHeapLimit = 0x8021ED00;
// The code segment, which the heap must never reach.
inline constexpr uint32_t kCodeSegment = 0x802447C0;

// Where the game prints the heap top: a top above kHeapLimit prints one
// "heap_over_limit" event per mode; a top above kCodeSegment ends the program
// with the fatal event "heap_bounds".
void check_heap_top(const uint8_t* rdram);

// A new mode begins (the mode switch resets the heap): the next top above the
// limit is reported again.
void reset_heap_report();
