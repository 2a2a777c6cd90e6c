#include "tests/support/level_select_road.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/input/logical_action.h"
#include "tests/support/driving_road.h"
#include "tests/support/run_program.h"
#include "tests/support/x_keyboard.h"

namespace qv::test {

namespace {

using namespace std::chrono_literals;

constexpr GameStatePair kLevelSelect{0, 0x4000}, kVehicleSelection{0, 0x20000000}, kLevelStart{0, 0x2000},
    kPlay{0, 0x4};

GameStatePair current(const RunningProgram& program) { return current_state(program.err()); }

uint32_t channel(uint32_t rgb, int shift) { return rgb >> shift & 0xFF; }

bool state_within(const RunningProgram& program, GameStatePair state, std::chrono::milliseconds limit) {
    return wait_until(program, [&](const std::string&) { return current(program) == state; }, limit);
}

// The models of the vehicle selection: type 1's magenta and type 2's cyan
// boxes, shaded by their faces, kept apart by which channels lead.
double share_where(const WindowImage& picture, const std::function<bool(uint32_t)>& is) {
    if (picture.pixels.empty()) return 0.0;
    size_t count = 0;
    for (uint32_t pixel : picture.pixels) count += is(pixel) ? 1 : 0;
    return static_cast<double>(count) / static_cast<double>(picture.pixels.size());
}
bool magenta(uint32_t p) { return channel(p, 16) > 100 && channel(p, 0) > 100 && channel(p, 8) < 60; }
bool cyan(uint32_t p) { return channel(p, 8) > 100 && channel(p, 0) > 100 && channel(p, 16) < 60; }

}  // namespace

Sighting view_at_rest(const RunningProgram& program, const std::string& display, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<WindowImage> first = grab_window(program.pid(), display);
    auto still_since = std::chrono::steady_clock::now();
    size_t from = program.err().size();
    Sighting last{first, false};
    while (program.running() && current(program) == kLevelSelect && std::chrono::steady_clock::now() < deadline) {
        usleep(500000);
        std::optional<WindowImage> now = grab_window(program.pid(), display);
        if (!now || !first || globe_view(*now).globe <= 0.05 || changed_share(*first, *now) >= 0.01) {
            first = now;
            still_since = std::chrono::steady_clock::now();
            from = program.err().size();
        } else if (std::chrono::steady_clock::now() - still_since >= 2s &&
                   presents_in(program.err().substr(from)) >= 3) {
            return {std::move(now), true};
        }
        if (now) last.picture = std::move(now);
    }
    return last;
}

LevelSelectTrace level_select_trace(const std::string& err) {
    LevelSelectTrace trace;
    const std::string event = last_event(err, "level_select");
    trace.seen = std::sscanf(event.c_str(),
                             "{\"event\":\"level_select\",\"state\":%d,\"level\":%d,\"moving\":%d,\"panel_alpha\":%d",
                             &trace.state, &trace.level, &trace.moving, &trace.panel_alpha) == 4;
    return trace;
}

namespace {

constexpr int kChoose = 1, kLeave = 2, kOpaque = 255;

bool no_window_shown(const std::string& err) {
    const WindowState shown = window_state(err);
    return !shown.seen || shown.window == -1 || shown.state == "closed";
}

// The cursor at rest in the choose state, as the trace tells it now.
bool choosing_at_rest(const std::string& err) {
    if (current_state(err) != kLevelSelect) return false;
    const LevelSelectTrace trace = level_select_trace(err);
    return trace.seen && trace.state == kChoose && trace.moving == 0;
}

}  // namespace

InputGate level_select_stick_gate() {
    return {"the level select choosing, its cursor at rest, panel opaque and no window shown",
            [](const std::string& err) {
                return choosing_at_rest(err) && level_select_trace(err).panel_alpha == kOpaque && no_window_shown(err);
            }};
}

InputGate level_select_choice_gate() {
    return {"the level select choosing with its cursor at rest", choosing_at_rest};
}

GatedPress move_cursor(const RunningProgram& program, XKeyboard& keyboard, const std::string& display, int action) {
    const LevelSelectTrace before = level_select_trace(program.err());
    GatedPress press = press_when_open(program, keyboard, action, level_select_stick_gate(), [&](const std::string& since) {
        const LevelSelectTrace now = level_select_trace(since);
        return now.seen && (now.moving != 0 || now.level != before.level);
    }, 1min);
    if (!press.taken) return press;
    // The travel: the cursor at rest on another level, the caption panel
    // faded in again; then the view's turn towards it come to rest.
    const bool arrived = wait_until(program, [&](const std::string& err) {
        const LevelSelectTrace now = level_select_trace(err);
        return now.moving == 0 && now.level != before.level && now.panel_alpha == kOpaque;
    }, 3min);
    if (!arrived || !samples_pass(program, 2) || !view_at_rest(program, display, 3min).shown) {
        press.taken = false;
        press.trouble = arrived ? "the view did not come to rest after the cursor's move"
                                : "the cursor's move did not end on another level";
    }
    return press;
}

std::function<bool(const std::string& since)> level_chosen(int level) {
    return [level](const std::string& since) {
        const LevelSelectTrace trace = level_select_trace(since);
        if (trace.seen && trace.state == kLeave) return true;
        for (const GameplaySample& s : gameplay_samples(since)) {
            if (s.level != level || GameStatePair{s.state_hi, s.state_lo} != kLevelSelect) return true;
        }
        return false;
    };
}

GatedPress choose_level(const RunningProgram& program, XKeyboard& keyboard, int level) {
    return press_when_open(program, keyboard, kActionConfirm, level_select_choice_gate(), level_chosen(level), 1min);
}

VehicleSelectionTrace vehicle_selection_trace(const std::string& err) {
    VehicleSelectionTrace trace;
    const std::string event = last_event(err, "vehicle_selection");
    char confirm[8] = {};
    trace.seen = std::sscanf(event.c_str(), "{\"event\":\"vehicle_selection\",\"cursor\":%d,\"confirm\":%5[a-z]",
                             &trace.cursor, confirm) == 2;
    trace.confirm = trace.seen && std::string_view(confirm) == "true";
    return trace;
}

InputGate vehicle_stick_gate() {
    return {"the vehicle selection", [](const std::string& err) {
                return current_state(err) == kVehicleSelection && vehicle_selection_trace(err).seen;
            }};
}

InputGate vehicle_choice_gate() {
    return {"the vehicle selection testing its confirm", [](const std::string& err) {
                return current_state(err) == kVehicleSelection && vehicle_selection_trace(err).confirm;
            }};
}

GlobeView globe_view(const WindowImage& picture) {
    GlobeView view;
    if (picture.pixels.empty()) return view;
    const double pixels = static_cast<double>(picture.pixels.size());
    double red_x = 0.0, cursor_x = 0.0;
    size_t globe = 0, cursor = 0, red = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = picture.pixels[static_cast<size_t>(y * picture.width + x)];
            const uint32_t r = channel(p, 16), g = channel(p, 8), b = channel(p, 0);
            if (r < 60 && (g > 60 || b > 60)) ++globe;
            if (r > 200 && g > 200 && b < 80) {
                ++cursor;
                cursor_x += x;
            }
            if (r > 200 && g < 60 && b < 60) {
                ++red;
                red_x += x;
            }
        }
    }
    view.globe = static_cast<double>(globe) / pixels;
    view.cursor = static_cast<double>(cursor) / pixels;
    if (cursor > 0) view.cursor_x = cursor_x / static_cast<double>(cursor) / picture.width;
    view.intro_marker = static_cast<double>(red) / pixels;
    if (red > 0) view.intro_marker_x = red_x / static_cast<double>(red) / picture.width;
    return view;
}

LevelSelectRoad drive_level_select_road(const RunningProgram& program, const std::string& display,
                                        XKeyboard& keyboard, const std::filesystem::path& folder) {
    LevelSelectRoad road;
    const auto record_states = [&] {
        road.states.clear();
        bool seen = false;
        for (const GameStatePair& state : reported_states(program.err())) {
            if (state == kLevelSelect) seen = true;
            if (seen && (road.states.empty() || road.states.back() != state)) road.states.push_back(state);
        }
    };
    const auto finish = [&] {
        record_states();
        return road;
    };
    if (!state_within(program, kLevelSelect, 10min)) return finish();

    // The globe zoomed in on the start level: the cursor on it, the intro
    // level's marker to its right.
    const auto on_start = [](const WindowImage& p) {
        const GlobeView v = globe_view(p);
        return v.globe > 0.05 && v.cursor > 0.0005 && v.cursor_x > 0.45 && v.cursor_x < 0.55 &&
               v.intro_marker > 0.0002 && v.intro_marker_x > 0.6;
    };
    Sighting sighting = picture_until(program, display, on_start, 2min);
    if (sighting.picture) write_png(folder / "level_select.png", *sighting.picture);
    road.globe_shown = sighting.shown;
    if (!road.globe_shown) return finish();

    // Right: the cursor travels to the intro level and the view turns with
    // it, so that the cursor rests in the middle on the intro level's marker
    // (on two cores the travel takes longer than half a minute).
    const auto on_intro = [&](const WindowImage& p) {
        const GlobeView v = globe_view(p);
        return v.cursor > 0.0005 && v.cursor_x > 0.45 && v.cursor_x < 0.55 && v.intro_marker > 0.0001 &&
               v.intro_marker_x > 0.45 && v.intro_marker_x < 0.55;
    };
    const GatedPress moved = move_cursor(program, keyboard, display, kActionMoveRight);
    if (!moved.taken) road.trouble = "the stick right at the start level: " + moved.trouble;
    sighting = picture_until(program, display, on_intro, 10s);
    if (sighting.picture) write_png(folder / "level_select_intro.png", *sighting.picture);
    road.moved_to_intro = moved.taken && sighting.shown;
    if (!road.moved_to_intro) return finish();

    // Right again: on to the first level, the intro level's marker now to its left.
    const auto on_first = [](const WindowImage& p) {
        const GlobeView v = globe_view(p);
        return v.cursor > 0.0005 && v.cursor_x > 0.45 && v.cursor_x < 0.55 && v.intro_marker > 0.0001 &&
               v.intro_marker_x < 0.4;
    };
    const GatedPress moved_on = move_cursor(program, keyboard, display, kActionMoveRight);
    if (!moved_on.taken) road.trouble = "the stick right at the intro level: " + moved_on.trouble;
    sighting = picture_until(program, display, on_first, 10s);
    if (sighting.picture) write_png(folder / "level_select_first.png", *sighting.picture);
    road.moved_to_first = moved_on.taken && sighting.shown;
    if (!road.moved_to_first) return finish();

    // A chooses it (the trace's level becomes the first level's): the globe
    // zooms out and the vehicle selection follows.
    const std::vector<GameplaySample> before = gameplay_samples(program.err());
    const GatedPress chosen = choose_level(program, keyboard, before.empty() ? -1 : before.back().level);
    if (!chosen.taken) {
        road.trouble = "A at the first level: " + chosen.trouble;
        return finish();
    }
    if (!state_within(program, kVehicleSelection, 2min)) return finish();
    const auto first_model = [](const WindowImage& p) { return share_where(p, magenta) > 0.01; };
    sighting = picture_until(program, display, first_model, 1min);
    if (sighting.picture) write_png(folder / "vehicle_selection.png", *sighting.picture);
    road.vehicles_shown = sighting.shown;
    if (!road.vehicles_shown) return finish();

    // The stick to the second model and back; A chooses the first (type 1).
    // A press turns the stand to the next entry (the trace's cursor) while
    // the camera follows; under a slow frame the turn takes seconds.
    const auto second_model = [](const WindowImage& p) {
        return share_where(p, cyan) > 0.01 && share_where(p, cyan) > share_where(p, magenta);
    };
    const auto first_again = [&](const WindowImage& p) { return !second_model(p) && first_model(p); };
    const auto entry_is = [](int cursor) {
        return [cursor](const std::string& since) {
            const VehicleSelectionTrace trace = vehicle_selection_trace(since);
            return trace.seen && trace.cursor == cursor;
        };
    };
    const GatedPress turned = press_when_open(program, keyboard, kActionMoveRight, vehicle_stick_gate(), entry_is(1), 1min);
    if (!turned.taken) road.trouble = "the stick right at the vehicle selection: " + turned.trouble;
    sighting = picture_until(program, display, second_model, 3min);
    if (sighting.picture) write_png(folder / "vehicle_selection_second.png", *sighting.picture);
    road.second_vehicle_shown = turned.taken && sighting.shown;
    if (!turned.taken) return finish();
    const GatedPress turned_back = press_when_open(program, keyboard, kActionMoveLeft, vehicle_stick_gate(), entry_is(0), 1min);
    if (!turned_back.taken) {
        road.trouble = "the stick left at the vehicle selection: " + turned_back.trouble;
        return finish();
    }
    if (!picture_until(program, display, first_again, 3min).shown) return finish();
    const GatedPress vehicle =
        press_when_open(program, keyboard, kActionConfirm, vehicle_choice_gate(), left_state(kVehicleSelection), 1min);
    if (!vehicle.taken) {
        road.trouble = "A at the vehicle selection: " + vehicle.trouble;
        return finish();
    }

    // The level starts; the briefing and the count-in run by the clock, then play.
    road.level_started = state_within(program, kLevelStart, 2min);
    if (!road.level_started) return finish();
    // The level fades in under the briefing and the count-in: the picture
    // is read until the level shows or play begins (on the software device
    // the level's first frames take seconds each, so it may stay black).
    const auto drawn = [](const WindowImage& shown) {
        return share_where(shown, [](uint32_t p) { return (p & 0xFFFFFF) != 0; }) > 0.2;
    };
    std::optional<WindowImage> picture;
    for (const auto until = std::chrono::steady_clock::now() + 1min;
         current(program) == kLevelStart && std::chrono::steady_clock::now() < until; usleep(200000)) {
        if (std::optional<WindowImage> shown = grab_window(program.pid(), display)) {
            picture = std::move(shown);
            if (drawn(*picture)) break;
        }
    }
    if (picture) write_png(folder / "level_start.png", *picture);
    road.playing = state_within(program, kPlay, 1min);
    if (road.playing) {
        sighting = picture_until(program, display, drawn, 2min);
        if (sighting.picture) write_png(folder / "play.png", *sighting.picture);
    }
    return finish();
}

}  // namespace qv::test
