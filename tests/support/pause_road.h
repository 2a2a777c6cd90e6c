// The road through a pause as a player takes it: Start pauses the game and
// its pause window shows; the cursor goes down to the options entry, which
// the port names "PC OPTIONS", and A opens the port's PC settings menu over
// the pause screen; there the screen filter and the master volume change;
// back leaves the menu for the pause window, whose RESUME ends the pause and
// play goes on. Keys go through the X server, the pictures come from the
// window.
//
// The program runs the synthetic image (its pause screen:
// tests/support/synthetic_pause_screen.h) with QV_TRACE_GAMEPLAY and
// QV_TRACE_PC_SETTINGS set, its window focused by the keyboard.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/whole_game_run.h"

namespace qv::test {

class XKeyboard;

// What the road sets from the default settings: the screen filter one step
// back from "linear" (the nearest filter, which the whole-game runs draw with
// from the command line), the master volume one step down from 100.
inline constexpr const char* kPauseRoadPresentation = "nearest";
inline constexpr int kPauseRoadVolume = 90;

struct PauseRoad {
    size_t from = 0;                    // where in the program's stderr the road began
    bool paused = false;                // the game paused with its pause window (window 0) up
    bool pause_screen_shown = false;    // the window's picture, then with the options entry highlighted
    bool options_entry_chosen = false;
    bool menu_opened = false;           // the PC settings menu open
    bool presentation_changed = false;  // SCREEN FILTER shows the new filter, saved
    bool volume_changed = false;        // MASTER VOLUME shows the new volume, saved
    bool menu_left = false;             // the menu closed and the pause window back, RESUME highlighted
    bool resumed = false;               // play went on unpaused
    std::vector<GameStatePair> states;  // from the pause on, each once in a row
    std::string trouble;                // why a press of the road was not taken, when one was not
};

// From play (0, 0x4), unpaused. Each press is made once the screen takes it
// (tests/support/input_gate.h): Start in play without the pause window, the
// stick and A in the open pause window with its cursor where the press wants
// it. Pictures in `folder`: "pause.png",
// "pause_pc_options.png", "settings_open.png", "settings_graphics_before.png",
// "settings_graphics_after.png", "settings_audio_before.png",
// "settings_audio_after.png", "pause_after_settings.png", "resumed.png".
// Each step waits at most `limit`; a step that does not happen ends the road
// there. Every key is up when it returns.
PauseRoad run_pause_road(RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                         const std::filesystem::path& folder, std::chrono::milliseconds limit = std::chrono::minutes(3));

}  // namespace qv::test
