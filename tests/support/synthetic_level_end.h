// What the synthetic image gives the end of the first level, won or lost:
// the windows, their options and texts, the level kind's window bytes, the
// rank panel's pictures and the result screen's formats. All made by the
// tests' own writers at the game's addresses.
//
// A level of kind 4 (destroy buildings) that is won:
//
//   - as the objective is met the result window (kSyntheticResultWindow,
//     "LEVEL COMPLETE") opens and closes by itself; the level then fades to
//     the result state (0, 0x8000000);
//   - there the level kind's result window (kSyntheticLevelEndWindow, of the
//     front-end options) shows the level's name, the run's time and four
//     choices, counted from the last: back to the level select, the level
//     again (the replay state), the vehicle selection, the save-slot screen.
//     A first result puts the cursor on the level select. Beside it the rank
//     panel shows the rank earned and the next one with its time.
//
// A level of kind 4 that is lost when the timer runs out:
//
//   - the time-up window (kSyntheticTimeUpWindow, "TIME UP") opens and closes
//     by itself; the level then fades to the replay state (0, 0x40), where,
//     a little later, the level kind's window in play (kSyntheticRetryWindow)
//     offers to try again (the level's start, (0, 0x2000)) or to quit (the
//     level select).
//
// After a first result the slot's story steps on to step 4, whose scene
// (the state (0x8000, 0)) shows the story window (kSyntheticStoryWindow) with
// one line, the next level the story names (kSyntheticStoryFormat), closing
// by itself; the level select follows.
//
// The rank pictures are 64 x 64 squares, one colour per rank
// (kSyntheticRankRgb), a black rim and a clear border; colours are 0xRRGGBB
// with each channel 0 or 255.
#pragma once

#include <cstdint>
#include <optional>

#include "tests/support/rom_item_store.h"

namespace qv::test {

inline constexpr uint32_t kSyntheticResultWindow = 5;
inline constexpr uint32_t kSyntheticTimeUpWindow = 14;
inline constexpr uint32_t kSyntheticLevelEndWindow = 4;
inline constexpr uint32_t kSyntheticRetryWindow = 7;
inline constexpr uint32_t kSyntheticStoryWindow = 26;  // step 4's: 22 + the step

// The main options of the two windows of play and of the retry window.
inline constexpr uint32_t kSyntheticResultOption = 38, kSyntheticTimeUpOption = 39;
inline constexpr uint32_t kSyntheticTryAgainOption = 33, kSyntheticQuitOption = 34;
// The front-end options of the result screen's window: the level's name, the time line, then
// the choices from the save-slot screen to the level select.
inline constexpr uint32_t kSyntheticLevelNameOption = 27, kSyntheticResultTimeOption = 28;
inline constexpr uint32_t kSyntheticSaveOption = 29, kSyntheticVehicleOption = 30;
inline constexpr uint32_t kSyntheticReplayOption = 31, kSyntheticLevelSelectOption = 32;
// The story window's line, whose text the step's scene points at what it prints.
inline constexpr uint32_t kSyntheticStoryOption = 82;

inline constexpr const char* kSyntheticResultText = "LEVEL COMPLETE";
inline constexpr const char* kSyntheticTimeUpText = "TIME UP";
inline constexpr const char* kSyntheticTryAgainText = "TRY AGAIN";
inline constexpr const char* kSyntheticQuitText = "QUIT";
inline constexpr const char* kSyntheticSaveText = "SAVE";
inline constexpr const char* kSyntheticVehicleText = "CHOOSE VEHICLE";
inline constexpr const char* kSyntheticReplayText = "PLAY AGAIN";
inline constexpr const char* kSyntheticLevelSelectText = "LEVEL SELECT";
// The result screen's time line: the format the tally prints the run's time with.
inline constexpr const char* kSyntheticResultTimeFormat = "TIME %s";
// Step 4's line: the format it prints the named level's caption with.
inline constexpr const char* kSyntheticStoryFormat = "NEXT: %s";

// Seconds the two windows of play stay open before they close by themselves.
inline constexpr uint16_t kSyntheticLevelEndWindowSeconds = 3;

// The rank pictures' colours by rank: 0 stands for no rank (5), then ranks 1 to 4.
inline constexpr uint32_t kSyntheticRankRgb[5] = {0xFF0000, 0xFF00FF, 0xFFFFFF, 0xFFFF00, 0x00FFFF};

// The code segment's data: the windows, the main options and their texts,
// the level kind's window bytes, the result's waiting times and step 4's format.
void write_synthetic_level_end_code_data(uint8_t* rdram);
// The front-end segment's data: the result screen's options and texts, the
// time line's format, the rank pictures' item lists and the story window's line.
void write_synthetic_level_end_segment(uint8_t* rdram);
// The ROM items of the rank pictures: the four colour tables, the band
// shared by the four of them, and the fifth picture's bands; none for any
// other item.
std::optional<RomItem> synthetic_level_end_item(uint32_t item);

}  // namespace qv::test
