#include "tests/support/slot_road.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/input/logical_action.h"
#include "tests/support/run_program.h"
#include "tests/support/synthetic_frontend.h"
#include "tests/support/synthetic_level.h"
#include "tests/support/x_keyboard.h"
#include "tests/support/x_window.h"

namespace qv::test {
namespace {

constexpr GameStatePair kMainMenu{0, 0x10000}, kNewGame{0x1000, 0};
constexpr int kSlotWindow = 10, kNameWindow = 11;

// The window the last "guest_state" event names as the shown one (read
// within the event's line: a later line's "window" is another event's).
int current_window(const std::string& err) {
    const size_t at = err.rfind("{\"event\":\"guest_state\",");
    if (at == std::string::npos) return -1;
    const std::string line = line_from(err, at);
    const size_t field = line.find("\"window\":");
    int window = -1;
    if (field == std::string::npos || std::sscanf(line.c_str() + field, "\"window\":%d", &window) != 1) return -1;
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

// The name wheel as its last "name_wheel" event reports it.
struct Wheel {
    int index = -1, length = -1;
    bool flying = false;
};
Wheel traced_wheel(const std::string& err) {
    const std::string event = last_event(err, "name_wheel");
    Wheel wheel;
    char flying[8] = {};
    if (!event.empty() && std::sscanf(event.c_str(), "{\"event\":\"name_wheel\",\"index\":%d,\"length\":%d,\"flying\":%5[a-z]",
                                      &wheel.index, &wheel.length, flying) == 3) {
        wheel.flying = std::string_view(flying) == "true";
    }
    return wheel;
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

    // Presses the action's key for the game until the trace since the press
    // shows that it took it, then waits until the controller is at rest again.
    bool press(int action, const std::function<bool(const std::string& since)>& taken) {
        const bool seen = press_for_game(program_, keyboard_, action, taken, std::chrono::seconds(90));
        wait_until(program_, [&](const std::string& err) {
            const Pad pad = traced_pad(err);
            return pad.buttons == 0 && pad.stick_x == 0.0;
        });
        return seen;
    }

    // Turns the dial until the character at `index` is under the selector,
    // one push at a time, each let go once the selection moved: every push
    // must move it one character towards `index` (a push that went further
    // or the wrong way ends the turn).
    bool turn_to(int index) {
        int now = settled_selection();
        for (int pushes = 0; pushes < 12 && program_.running(); ++pushes) {
            if (now == index) return true;
            const int step = now < index ? 1 : -1;
            press(step > 0 ? kActionMoveRight : kActionMoveLeft, [&](const std::string& since) {
                const int traced = traced_wheel(since).index;
                return traced >= 0 && traced != now;
            });
            const int after = settled_selection();
            if (after != now + step) return false;
            now = after;
        }
        return false;
    }

    // The dial settles once the stick is let go: the selection that then
    // holds for half a second.
    int settled_selection() {
        int index = traced_wheel(program_.err()).index;
        auto still = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (program_.running() && std::chrono::steady_clock::now() < still && std::chrono::steady_clock::now() < limit) {
            usleep(50000);
            if (const int now = traced_wheel(program_.err()).index; now != index) {
                index = now;
                still = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            }
        }
        return index;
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

std::vector<std::string> requested_window_texts(const std::string& err, int window) {
    const std::string event = "{\"event\":\"guest_window_texts\",\"window\":" + std::to_string(window) + ",\"texts\":[";
    const size_t at = err.rfind(event);
    std::vector<std::string> texts;
    if (at == std::string::npos) return texts;
    // The texts are JSON strings: a backslash escapes the character after it.
    for (size_t i = at + event.size(); i < err.size() && err[i] == '"';) {
        std::string text;
        for (++i; i < err.size() && err[i] != '"'; ++i) {
            if (err[i] == '\\' && i + 1 < err.size()) ++i;
            text.push_back(err[i]);
        }
        texts.push_back(text);
        i += err.compare(i, 2, "\",") == 0 ? 2 : 1;
    }
    return texts;
}

std::vector<std::string> ticker_texts(const std::string& err, unsigned slot) {
    const std::string event = "{\"event\":\"slot_ticker\",";
    std::vector<std::string> texts;
    for (size_t at = err.find(event); at != std::string::npos; at = err.find(event, at + 1)) {
        const size_t end = err.find('\n', at);
        const nlohmann::json line = nlohmann::json::parse(err.substr(at, end == std::string::npos ? end : end - at),
                                                          nullptr, false);
        if (!line.is_discarded() && line.value("slot", -1) == static_cast<int>(slot)) {
            texts.push_back(line.value("text", std::string()));
        }
    }
    return texts;
}

bool open_slot_menu(RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                    const std::filesystem::path& folder, const char* picture) {
    // START GAME, the port's menu's first item, hands the game's window 10
    // over: the menu traces the screen a tap leads to.
    const size_t from = program.err().size();
    if (!tap_for_menu(program, keyboard, default_action_key(kActionConfirm), "frontend", [&](const std::string& err) {
            return err.find("{\"event\":\"frontend\",\"screen\":\"files\"}", from) != std::string::npos;
        }, std::chrono::minutes(1))) {
        return false;
    }
    if (!wait_until(program, [&](const std::string& err) { return current_window(err) == kSlotWindow; })) return false;
    Road road(program, keyboard, display, folder);
    road.frames(30);
    return road.picture(picture, shows_window);
}

SlotRoad run_slot_road(RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                       const std::filesystem::path& folder, GameStatePair last, std::chrono::milliseconds limit) {
    SlotRoad road;
    road.from = program.err().size();
    Road r(program, keyboard, display, folder);

    road.slot_menu_shown = open_slot_menu(program, keyboard, display, folder, "slot_menu.png");

    // The cursor opens on the first slot row: A takes it, and the empty slot
    // leads to the name wheel. (The window may still be opening again for
    // the port's request: a press it ignored is made again.)
    press_for_game(program, keyboard, kActionConfirm, left_state(kMainMenu), std::chrono::minutes(2));
    wait_until(program, [&](const std::string& err) { return current_window(err) == kNameWindow; },
               std::chrono::minutes(3));
    r.frames(30);

    // The name: each character turned to and picked with A; it flies to the
    // name and is in it once it landed.
    const std::string_view dial = kSyntheticDial;
    int length = 0;
    for (const char* c = kSlotRoadName; *c != '\0'; ++c, ++length) {
        if (!r.turn_to(static_cast<int>(dial.find(*c)))) break;
        r.press(kActionConfirm, [&](const std::string& since) {
            const Wheel wheel = traced_wheel(since);
            return wheel.flying || wheel.length > length;
        });
        wait_until(program, [&](const std::string& err) {
            const Wheel wheel = traced_wheel(err);
            return !wheel.flying && wheel.length > length;
        });
    }
    r.frames(20);  // the last one seen in its place
    road.name_wheel_shown = r.picture("name_wheel.png", shows_window);
    // START accepts the name: the wheel's window is closed at once.
    r.press(kActionStart, [](const std::string& since) {
        return since.find("{\"event\":\"guest_window\",\"draw\":false,\"demand\":16384,") != std::string::npos;
    });

    // The save, its fade and the new game's sequence.
    if (wait_until(program, [&](const std::string& err) { return current_state(err) == kNewGame; },
                   std::chrono::minutes(3))) {
        r.frames(30);
        // The sequence plays the level of the screen data it loads: its ground.
        road.new_game_shown = r.picture("new_game.png", [](const WindowImage& image) {
            return share_of(image, kSyntheticGroundRgb[0]) >= 0.1 && share_of(image, kSyntheticGroundRgb[1]) >= 0.1;
        });
    }
    if (wait_until(program, [&](const std::string& err) { return current_state(err) == last; }, limit)) r.frames(30);
    r.picture("road_end.png", [](const WindowImage&) { return true; });  // what the last state shows

    for (const GameStatePair& state : reported_states(program.err().substr(road.from))) {
        if (road.states.empty() || road.states.back() != state) road.states.push_back(state);
    }
    return road;
}

}  // namespace qv::test
