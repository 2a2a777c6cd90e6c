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

#include "tests/support/input_gate.h"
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

// The level select as its last "level_select" event tells it: its state (0
// arrive, 1 choose, 2 leave), the cursor's level, its move (0 at rest) and
// the caption panel's alpha.
struct LevelSelectTrace {
    bool seen = false;
    int state = -1, level = -1, moving = -1, panel_alpha = -1;
};
LevelSelectTrace level_select_trace(const std::string& err);

// The level select starts a move of its cursor on a push of the stick only in
// its choose state, with the cursor at rest, the caption panel opaque and no
// window shown; it takes a choice in its choose state with the cursor at rest.
InputGate level_select_stick_gate();
InputGate level_select_choice_gate();

// A stick move at the level select once it takes one (level_select_stick_gate):
// the key held until the trace shows the move begun, then the travel waited
// out until the cursor rests on another level with the panel faded in again,
// and the view at rest. Not taken, with the reason, when the game ignored it.
GatedPress move_cursor(const RunningProgram& program, XKeyboard& keyboard, const std::string& display, int action);

// A choice at the level select taken, on the trace since the press: the
// screen leaving, the game's level (the samples' "level") set to another than
// `level`, the one current before the press, or another state than the level
// select's.
std::function<bool(const std::string& since)> level_chosen(int level);

// A choice at the level select, once it takes one, with A.
GatedPress choose_level(const RunningProgram& program, XKeyboard& keyboard, int level);

// The vehicle selection as its last "vehicle_selection" event tells it: the
// selected entry, and whether its confirm step tests the buttons.
struct VehicleSelectionTrace {
    bool seen = false;
    int cursor = -1;
    bool confirm = false;
};
VehicleSelectionTrace vehicle_selection_trace(const std::string& err);

// The vehicle selection turns its stand on a push of the stick in any of its
// frames (until a fade out begins, which only a choice or a cancel starts),
// and takes a choice once its confirm step tests the buttons.
InputGate vehicle_stick_gate();
InputGate vehicle_choice_gate();

struct LevelSelectRoad {
    std::vector<GameStatePair> states;  // from the level select on, each change once
    bool globe_shown = false;           // the globe, the cursor and the intro level's marker
    bool moved_to_intro = false;        // the stick pushed right: the cursor on the intro level
    bool moved_to_first = false;        // pushed right again: on the first level
    bool vehicles_shown = false;        // the vehicle selection's first model, then its second
    bool second_vehicle_shown = false;
    bool level_started = false;         // (0, 0x2000)
    bool playing = false;               // (0, 4)
    std::string trouble;                // why a press of the road was not taken, when one was not
};

// From the program's arrival at the level select to play; stops early (with
// what it saw) when a state does not come within its time.
LevelSelectRoad drive_level_select_road(const RunningProgram& program, const std::string& display,
                                        XKeyboard& keyboard, const std::filesystem::path& folder);

}  // namespace qv::test
