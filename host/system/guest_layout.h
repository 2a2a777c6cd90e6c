// Guest memory at start-up: the two executable segments and the boot words.
#pragma once

#include <cstdint>
#include <span>

namespace qv {

inline constexpr uint32_t kCodeSegmentAddress = 0x802447C0;
inline constexpr uint32_t kFrontendSegmentAddress = 0x801E7000;
// The front end lies below the code; neither segment may reach past its own bound.
inline constexpr uint32_t kCodeSegmentLimit = 0x80800000 - kCodeSegmentAddress;  // 0x5BB840
inline constexpr uint32_t kFrontendSegmentLimit = kCodeSegmentAddress - kFrontendSegmentAddress;
inline constexpr uint32_t kGameThreadStack = 0x801E6FF0;

// Copies both segments byte by byte and writes the five boot words. A segment
// beyond its bound is the fatal event "load_bounds" before any of its bytes is copied.
void load_guest_segments(uint8_t* rdram, std::span<const uint8_t> code, std::span<const uint8_t> frontend);

}  // namespace qv
