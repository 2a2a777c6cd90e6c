// The road from the main menu to a new game as a player takes it: START GAME
// on the port's main menu, the first slot row of the game's window 10, the
// name wheel for an empty slot, the name saved, the new game's sequence.
// Keys go through the X server; the pictures of the screens are kept.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/whole_game_run.h"

namespace qv::test {

class RunningProgram;
class XKeyboard;

// The name the road enters on the wheel, and the name wheel's characters in
// the image: the stick turns the dial one character at a time from the first.
inline constexpr const char* kSlotRoadName = "ABC";

// The texts of the options of `window` that the last request of it in the
// text traced ("guest_window_texts"); empty when there is none.
std::vector<std::string> requested_window_texts(const std::string& err, int window);

// The texts the slot ticker was given for `slot` ("slot_ticker"), in order.
std::vector<std::string> ticker_texts(const std::string& err, unsigned slot);

// From the main menu (0, 0x10000) with the port's menu showing: Confirm on
// START GAME, until the game's window 10 shows; its picture is kept in
// `folder` under `picture`. True when it showed.
bool open_slot_menu(RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                    const std::filesystem::path& folder, const char* picture);

struct SlotRoad {
    size_t from = 0;                    // where in the program's stderr the road began
    bool slot_menu_shown = false;       // the game's window 10 with the slot rows
    bool name_wheel_shown = false;      // window 11 with the name entered
    bool new_game_shown = false;        // the first picture after the save's fade
    std::vector<GameStatePair> states;  // from the main menu on, each once in a row
    std::string trouble;                // why a press of the road was not taken, when one was not
};

// From the main menu (0, 0x10000) with the port's menu showing: the slot
// menu opened as above ("slot_menu.png"), Confirm on the first slot row, the name typed on the wheel
// (stick right one character, A picks, START accepts), then the sequence the
// save starts, until `last` is reached or the limit passes. Pictures in
// `folder`: "name_wheel.png", "new_game.png", "road_end.png".
SlotRoad run_slot_road(RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                       const std::filesystem::path& folder, GameStatePair last,
                       std::chrono::milliseconds limit = std::chrono::minutes(10));

}  // namespace qv::test
