#include "tests/support/level_select_road.h"

#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "host/input/logical_action.h"
#include "tests/support/run_program.h"
#include "tests/support/x_keyboard.h"

namespace qv::test {

namespace {

using namespace std::chrono_literals;

constexpr GameStatePair kLevelSelect{0, 0x4000}, kVehicleSelection{0, 0x20000000}, kLevelStart{0, 0x2000},
    kPlay{0, 0x4};

GameStatePair current(const RunningProgram& program) {
    const std::vector<GameStatePair> states = reported_states(program.err());
    return states.empty() ? GameStatePair{} : states.back();
}

uint32_t channel(uint32_t rgb, int shift) { return rgb >> shift & 0xFF; }

// The picture, grabbed until `shows` holds or the time passes; the last one grabbed.
std::optional<WindowImage> picture_until(const RunningProgram& program, const std::string& display,
                                         const std::function<bool(const WindowImage&)>& shows,
                                         std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<WindowImage> picture;
    while (program.running() && std::chrono::steady_clock::now() < deadline) {
        picture = grab_window(program.pid(), display);
        if (picture && shows(*picture)) return picture;
        usleep(100000);
    }
    return picture;
}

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
    std::optional<WindowImage> picture = picture_until(program, display, on_start, 2min);
    if (picture) write_png(folder / "level_select.png", *picture);
    road.globe_shown = picture && on_start(*picture);
    if (!road.globe_shown) return finish();

    // Right: the cursor travels to the intro level and the view turns with
    // it, so that the cursor rests in the middle on the intro level's marker.
    const auto on_intro = [&](const WindowImage& p) {
        const GlobeView v = globe_view(p);
        return v.cursor > 0.0005 && v.cursor_x > 0.45 && v.cursor_x < 0.55 && v.intro_marker > 0.0001 &&
               v.intro_marker_x > 0.45 && v.intro_marker_x < 0.55;
    };
    const KeySymbol right = default_action_key(kActionMoveRight), left = default_action_key(kActionMoveLeft);
    // A move has started once the cursor leaves the middle (the view turns
    // ahead of it); the key is pressed again until the game takes it.
    const auto moving = [&] {
        const std::optional<WindowImage> p = grab_window(program.pid(), display);
        const GlobeView v = p ? globe_view(*p) : GlobeView{};
        return v.cursor_x >= 0.0 && (v.cursor_x < 0.42 || v.cursor_x > 0.58);
    };
    keyboard.press_until(right, moving, 1min, 1s);
    keyboard.release(right);
    // The cursor follows the view by frames: on two cores its travel takes
    // longer than half a minute.
    picture = picture_until(program, display, on_intro, 3min);
    usleep(1000000);  // the move's end, then the panel's fade-in
    if (picture) picture = grab_window(program.pid(), display);
    if (picture) write_png(folder / "level_select_intro.png", *picture);
    road.moved_to_intro = picture && on_intro(*picture);
    if (!road.moved_to_intro) return finish();

    // Right again: on to the first level, the intro level's marker now to its left.
    const auto on_first = [](const WindowImage& p) {
        const GlobeView v = globe_view(p);
        return v.cursor > 0.0005 && v.cursor_x > 0.45 && v.cursor_x < 0.55 && v.intro_marker > 0.0001 &&
               v.intro_marker_x < 0.4;
    };
    keyboard.press_until(right, moving, 1min, 1s);
    keyboard.release(right);
    picture = picture_until(program, display, on_first, 3min);
    usleep(1000000);
    if (picture) picture = grab_window(program.pid(), display);
    if (picture) write_png(folder / "level_select_first.png", *picture);
    road.moved_to_first = picture && on_first(*picture);
    if (!road.moved_to_first) return finish();

    // A chooses it: the globe zooms out and the vehicle selection follows.
    const KeySymbol confirm = default_action_key(kActionConfirm);
    keyboard.press_until(confirm, [&] { return current(program) != kLevelSelect; }, 1min, 400ms);
    keyboard.release(confirm);
    if (!state_within(program, kVehicleSelection, 2min)) return finish();
    const auto first_model = [](const WindowImage& p) { return share_where(p, magenta) > 0.01; };
    picture = picture_until(program, display, first_model, 1min);
    if (picture) write_png(folder / "vehicle_selection.png", *picture);
    road.vehicles_shown = picture && first_model(*picture);
    if (!road.vehicles_shown) return finish();

    // The stick to the second model and back; A chooses the first (type 1).
    const auto second_model = [](const WindowImage& p) {
        return share_where(p, cyan) > 0.01 && share_where(p, cyan) > share_where(p, magenta);
    };
    const auto shows = [&](const std::function<bool(const WindowImage&)>& what) {
        return [&, what] {
            const std::optional<WindowImage> p = grab_window(program.pid(), display);
            return p && what(*p);
        };
    };
    const auto first_again = [&](const WindowImage& p) { return !second_model(p) && first_model(p); };
    // A press turns the stand while the camera follows; under a slow frame the
    // turn takes seconds, and a second press would turn it on past the model.
    keyboard.press_until(right, shows(second_model), 1min, 5s);
    keyboard.release(right);
    usleep(1500000);  // the camera closes in on it
    picture = picture_until(program, display, second_model, 3min);
    if (picture) write_png(folder / "vehicle_selection_second.png", *picture);
    road.second_vehicle_shown = picture && second_model(*picture);
    keyboard.press_until(left, shows(first_again), 1min, 5s);
    keyboard.release(left);
    usleep(1500000);
    keyboard.press_until(confirm, [&] { return current(program) != kVehicleSelection; }, 1min, 400ms);
    keyboard.release(confirm);

    // The level starts; the briefing and the count-in run by the clock, then play.
    road.level_started = state_within(program, kLevelStart, 2min);
    if (!road.level_started) return finish();
    // The level fades in under the briefing and the count-in: the picture
    // is read until the level shows or play begins (on the software device
    // the level's first frames take seconds each, so it may stay black).
    const auto drawn = [](const WindowImage& shown) {
        return share_where(shown, [](uint32_t p) { return (p & 0xFFFFFF) != 0; }) > 0.2;
    };
    picture.reset();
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
        picture = picture_until(program, display, drawn, 2min);
        if (picture) write_png(folder / "play.png", *picture);
    }
    return finish();
}

}  // namespace qv::test
