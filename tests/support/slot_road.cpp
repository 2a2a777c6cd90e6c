#include "tests/support/slot_road.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string_view>

#include "host/input/logical_action.h"
#include "tests/support/run_program.h"
#include "tests/support/synthetic_frontend.h"
#include "tests/support/x_keyboard.h"
#include "tests/support/x_window.h"

namespace qv::test {
namespace {

constexpr GameStatePair kNewGame{0x1000, 0};
constexpr int kSlotWindow = 10, kNameWindow = 11;

// The window the last "guest_state" event names as the shown one.
int current_window(const std::string& err) {
    const size_t at = err.rfind("{\"event\":\"guest_state\",");
    if (at == std::string::npos) return -1;
    const size_t field = err.find("\"window\":", at);
    int window = -1;
    if (field == std::string::npos || std::sscanf(err.c_str() + field, "\"window\":%d", &window) != 1) return -1;
    return window;
}

// The controller state the last "input" event reports.
struct Pad {
    unsigned buttons = 0;
    double stick_x = 0.0;
};
Pad traced_pad(const std::string& err) {
    const std::string event = last_event(err, "input");
    Pad pad;
    if (!event.empty()) std::sscanf(event.c_str(), "{\"event\":\"input\",\"buttons\":%u,\"stick_x\":%lf", &pad.buttons, &pad.stick_x);
    return pad;
}

class Road {
public:
    Road(RunningProgram& program, XKeyboard& keyboard, const std::string& display, const std::filesystem::path& folder)
        : program_(program), keyboard_(keyboard), display_(display), folder_(folder) {}

    // Waits for `frames` more frames presented.
    void frames(unsigned count) {
        const size_t mark = program_.err().size();
        wait_until(program_, [&](const std::string& err) { return presents_in(err.substr(mark)) >= count; },
                   std::chrono::minutes(2));
    }

    // Presses the action's key until the controller state shows it, then lets
    // it go until the controller is at rest again.
    bool tap(int action) {
        const KeySymbol key = default_action_key(action);
        const uint16_t bit = action_console_bit(action);
        const auto held = [&] {
            const Pad pad = traced_pad(program_.err());
            if (action == kActionMoveRight) return pad.stick_x > 0.5;
            return (pad.buttons & bit) != 0;
        };
        const bool taken = keyboard_.press_until(key, held, std::chrono::seconds(60), std::chrono::seconds(2));
        keyboard_.release(key);
        wait_until(program_, [&](const std::string& err) {
            const Pad pad = traced_pad(err);
            return pad.buttons == 0 && pad.stick_x == 0.0;
        });
        return taken;
    }

    // Reads the window until `shown` holds for its picture or `until` passes;
    // the last picture read is kept under the name.
    bool picture(const char* name, const std::function<bool(const WindowImage&)>& shown,
                 std::chrono::milliseconds until = std::chrono::minutes(2)) {
        const auto deadline = std::chrono::steady_clock::now() + until;
        std::optional<WindowImage> image;
        bool seen = false;
        while (!seen && program_.running() && std::chrono::steady_clock::now() < deadline) {
            image = grab_window(program_.pid(), display_);
            seen = image && shown(*image);
            if (!seen) usleep(200000);
        }
        if (image) write_png(folder_ / name, *image);
        return seen;
    }

    RunningProgram& program_;
    XKeyboard& keyboard_;
    const std::string& display_;
    std::filesystem::path folder_;
};

bool shows_window(const WindowImage& image) { return share_of(image, kSyntheticWindowRgb) >= 0.02; }

}  // namespace

SlotRoad run_slot_road(RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                       const std::filesystem::path& folder, GameStatePair last, std::chrono::milliseconds limit) {
    SlotRoad road;
    road.from = program.err().size();
    Road r(program, keyboard, display, folder);
    const auto since = [&](const std::string& err) { return std::string_view(err).substr(road.from); };

    // START GAME, the port's menu's first item, hands the game's window 10 over.
    keyboard.press_until(default_action_key(kActionConfirm), [&] {
        return since(program.err()).find("{\"event\":\"frontend\",\"screen\":\"files\"}") != std::string_view::npos;
    });
    keyboard.release(default_action_key(kActionConfirm));
    wait_until(program, [&](const std::string& err) { return current_window(err) == kSlotWindow; });
    r.frames(30);
    road.slot_menu_shown = r.picture("slot_menu.png", shows_window);

    // The cursor opens on the first slot row: A takes it, and the empty slot
    // leads to the name wheel.
    r.tap(kActionConfirm);
    wait_until(program, [&](const std::string& err) { return current_window(err) == kNameWindow; },
               std::chrono::minutes(3));
    r.frames(30);

    // The name: the dial's first character, then one step right for each next.
    for (const char* c = kSlotRoadName; *c != '\0'; ++c) {
        if (c != kSlotRoadName) {
            r.tap(kActionMoveRight);
            r.frames(40);
        }
        r.tap(kActionConfirm);
        r.frames(40);
    }
    road.name_wheel_shown = r.picture("name_wheel.png", shows_window);
    r.tap(kActionStart);

    // The save, its fade and the new game's sequence.
    if (wait_until(program, [&](const std::string& err) { return current_state(err) == kNewGame; },
                   std::chrono::minutes(3))) {
        r.frames(30);
        road.new_game_shown = r.picture("new_game.png", [](const WindowImage&) { return true; });
    }
    wait_until(program, [&](const std::string& err) { return current_state(err) == last; }, limit);
    r.picture("road_end.png", [](const WindowImage&) { return true; });

    for (const GameStatePair& state : reported_states(program.err().substr(road.from))) {
        if (road.states.empty() || road.states.back() != state) road.states.push_back(state);
    }
    return road;
}

}  // namespace qv::test
