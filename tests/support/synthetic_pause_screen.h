// The pause screen in the synthetic image: the pause window (window 0, which
// Start in play requests) and its two options in the main option table, with
// their texts among the window texts of the code segment's data.
//
//   - option 0 "RESUME" ends the pause when it is confirmed;
//   - option 1, the options entry, whose text the port's title hook points at
//     its own "PC OPTIONS" every frame; confirmed, the port's PC settings menu
//     opens over the pause screen.
//
// The window pauses play when it opens, takes the controller (A confirms, B
// cancels and resumes) and shows its texts in the menus' colours (white, the
// highlighted one green) in the window frame of tests/support/synthetic_frontend.h.
#pragma once

#include <cstdint>

namespace qv::test {

inline constexpr uint32_t kSyntheticPauseWindow = 0;
inline constexpr uint32_t kSyntheticResumeOption = 0, kSyntheticOptionsOption = 1;
inline constexpr const char* kSyntheticResumeText = "RESUME";
// The game's own text of the options entry, before the port replaces it.
inline constexpr const char* kSyntheticOptionsText = "OPTIONS";

// The pause window's record, its options and their texts (code segment data).
void write_synthetic_pause_screen(uint8_t* rdram);

}  // namespace qv::test
