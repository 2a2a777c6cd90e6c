// The port's patch of the frame-setup list the game builds for its offscreen
// 64-pixel-wide image: a scissor is inserted so that the image's fill covers
// all of it. Called by game code after it built the list.
#pragma once

#include <cstdint>

namespace qv {

// Returns the list's command count after the patch: 27 when the 26-command
// list at list_address is the expected one and was patched, else
// command_count unchanged.
uint32_t patch_screen_setup_display_list(uint8_t* rdram, uint32_t memory_size, uint32_t list_address,
                                         uint32_t command_count);

}  // namespace qv
