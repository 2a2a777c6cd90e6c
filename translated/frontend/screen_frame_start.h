// The start of the frame of a front-end screen that builds its whole display
// list itself: the list built by the previous call goes to the scheduler, the
// frame index flips, and the new list opens with the segments, the two
// start-up lists, a cleared depth buffer and this frame's colour image.
#pragma once

#include <cstdint>

#include "core/guest/guest_toolkit.h"

namespace screen_frame_start {

// Hands the list in the frame buffer of gFrameIndex (gDisplayListLength
// commands) to the scheduler as a graphics task that swaps the frame buffer
// after it, then flips gFrameIndex.
void submit_previous_list(uint8_t* rdram, GuestCpuContext* ctx);

// Appends the eleven set-up commands for frame buffer `buffer` at `cursor`;
// returns the advanced cursor.
uint32_t push_set_up(uint8_t* rdram, GuestCpuContext* ctx, uint32_t cursor, uint32_t buffer);

}  // namespace screen_frame_start
