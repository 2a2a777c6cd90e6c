// The road's leg from the level select to play, driven through the X server
// as a player drives it: at the level select (0, 0x4000) the stick, pushed
// right twice, moves the cursor from the start level along the globe's paths
// to the intro level and on to the first level (tests/support/
// synthetic_level_select.h), A chooses it; the vehicle selection (0, 0x20000000)
// shows its two models, the stick moves to the second and back, A chooses
// type 1; the level starts (0, 0x2000), its briefing and count-in run by the clock, and
// play (0, 4) follows. The screens' pictures are kept in the output folder
// ("level_select.png", "level_select_intro.png", "level_select_first.png",
// "vehicle_selection.png", "vehicle_selection_second.png", "level_start.png",
// "play.png"). The program runs with QV_TRACE_GAMEPLAY set (the states come
// from its "guest_state" events).
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/whole_game_run.h"
#include "tests/support/x_window.h"

namespace qv::test {

class RunningProgram;
class XKeyboard;

// What a level-select picture shows: the globe's two colours, the cursor
// marker and the intro level's red marker (their shares, and where they lie
// across the picture: 0 left edge, 1 right edge; negative when not seen).
struct GlobeView {
    double globe = 0.0;
    double cursor = 0.0;
    double cursor_x = -1.0;
    double intro_marker = 0.0;
    double intro_marker_x = -1.0;
};
GlobeView globe_view(const WindowImage& picture);

// The level select's view at rest: the globe shown and the picture still
// (under 1% of it changed beyond the dither, the quad field's dots still
// move) for two seconds in which the program presented at least three
// frames, so that a slow frame rate does not pass for a still view. The last
// picture read, shown when the view came to rest within the limit.
Sighting view_at_rest(const RunningProgram& program, const std::string& display, std::chrono::milliseconds limit);

// A stick move at the level select, from the view at rest: the key held until
// the program has it, the game has sampled twice since (a game frame began
// with it down) and ten frames were presented, which the game's stick test
// takes on the first; then the travel waited out until the view is at rest
// again. The trace does not show the cursor: the press is made again only
// when the program never had it. Which level the cursor reached is told by
// the pictures or later by the level chosen (the trace's level).
bool move_cursor(const RunningProgram& program, XKeyboard& keyboard, const std::string& display, int action);

// A choice at the level select taken, on the trace since the press: the
// game's level (the samples' "level") set to another than `level`, the one
// current before the press, or another state than the level select's.
std::function<bool(const std::string& since)> level_chosen(int level);

struct LevelSelectRoad {
    std::vector<GameStatePair> states;  // from the level select on, each change once
    bool globe_shown = false;           // the globe, the cursor and the intro level's marker
    bool moved_to_intro = false;        // the stick pushed right: the cursor on the intro level
    bool moved_to_first = false;        // pushed right again: on the first level
    bool vehicles_shown = false;        // the vehicle selection's first model, then its second
    bool second_vehicle_shown = false;
    bool level_started = false;         // (0, 0x2000)
    bool playing = false;               // (0, 4)
};

// From the program's arrival at the level select to play; stops early (with
// what it saw) when a state does not come within its time.
LevelSelectRoad drive_level_select_road(const RunningProgram& program, const std::string& display,
                                        XKeyboard& keyboard, const std::filesystem::path& folder);

}  // namespace qv::test
