#include "tests/support/slot_road.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/input/logical_action.h"
#include "tests/support/input_gate.h"
#include "tests/support/run_program.h"
#include "tests/support/synthetic_frontend.h"
#include "tests/support/synthetic_level.h"
#include "tests/support/x_keyboard.h"
#include "tests/support/x_window.h"

namespace qv::test {
namespace {

constexpr GameStatePair kMainMenu{0, 0x10000}, kNewGame{0x1000, 0};
constexpr int kSlotWindow = 10, kNameWindow = 11;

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

    // Presses the action's key for the wheel once the gate is open, until the
    // trace since the press shows that the game took it, then waits until the
    // controller is at rest again. A press that was not taken ends the road,
    // its reason in `trouble`.
    bool press(int action, const InputGate& gate, const std::function<bool(const std::string& since)>& taken) {
        const GatedPress press = press_when_open(program_, keyboard_, action, gate, taken, std::chrono::seconds(90));
        wait_until(program_, [&](const std::string& err) {
            const Pad pad = traced_pad(err);
            return pad.buttons == 0 && pad.stick_x == 0.0;
        });
        if (!press.taken && trouble.empty()) trouble = press.trouble;
        return press.taken;
    }

    // Turns the dial until the character at `index` is under the selector,
    // one push at a time, each let go once the selection moved: every push
    // must move it one character towards `index` (a push that went further
    // or the wrong way ends the turn). The dial turns in every frame of the
    // open wheel.
    bool turn_to(int index) {
        int now = settled_selection();
        for (int pushes = 0; pushes < 12 && program_.running(); ++pushes) {
            if (now == index) return true;
            const int step = now < index ? 1 : -1;
            if (!press(step > 0 ? kActionMoveRight : kActionMoveLeft, window_gate(kNameWindow),
                       [&](const std::string& since) {
                           const int traced = traced_wheel(since).index;
                           return traced >= 0 && traced != now;
                       })) {
                return false;
            }
            const int after = settled_selection();
            if (after != now + step) {
                trouble = "a push of the stick turned the dial from " + std::to_string(now) + " to " +
                          std::to_string(after);
                return false;
            }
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
    std::string trouble;  // the first press that was not taken, and why
};

// The open name wheel takes A and START while no character is flying.
InputGate wheel_keys() {
    const InputGate open = window_gate(kNameWindow);
    return {open.name + " with no character flying",
            [open](const std::string& err) { return open.open(err) && !traced_wheel(err).flying; }};
}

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
    // The window's picture once it is open and the game has drawn it so.
    if (!wait_for_gate(program, window_gate(kSlotWindow), std::chrono::minutes(5)) || !samples_pass(program, 2)) {
        return false;
    }
    Road road(program, keyboard, display, folder);
    return road.picture(picture, shows_window);
}

SlotRoad run_slot_road(RunningProgram& program, XKeyboard& keyboard, const std::string& display,
                       const std::filesystem::path& folder, GameStatePair last, std::chrono::milliseconds limit) {
    SlotRoad road;
    road.from = program.err().size();
    Road r(program, keyboard, display, folder);

    road.slot_menu_shown = open_slot_menu(program, keyboard, display, folder, "slot_menu.png");

    // The cursor opens on the first slot row: A takes it once the window is
    // open, and the empty slot leads to the name wheel.
    if (road.slot_menu_shown) {
        const GatedPress slot = press_when_open(program, keyboard, kActionConfirm, window_gate(kSlotWindow),
                                                left_state(kMainMenu));
        if (!slot.taken) r.trouble = "A on the first slot row: " + slot.trouble;
    }

    // The name: each character turned to and picked with A; it flies to the
    // name and is in it once it landed.
    const std::string_view dial = kSyntheticDial;
    int length = 0;
    if (r.trouble.empty() && wait_for_gate(program, window_gate(kNameWindow), std::chrono::minutes(3))) {
        for (const char* c = kSlotRoadName; *c != '\0'; ++c, ++length) {
            if (!r.turn_to(static_cast<int>(dial.find(*c)))) break;
            if (!r.press(kActionConfirm, wheel_keys(), [&](const std::string& since) {
                    const Wheel wheel = traced_wheel(since);
                    return wheel.flying || wheel.length > length;
                })) {
                break;
            }
            wait_until(program, [&](const std::string& err) {
                const Wheel wheel = traced_wheel(err);
                return !wheel.flying && wheel.length > length;
            });
        }
    } else if (r.trouble.empty()) {
        r.trouble = "the name wheel's window did not open";
    }
    if (r.trouble.empty()) {
        samples_pass(program, 2);  // the last one drawn in its place
        road.name_wheel_shown = r.picture("name_wheel.png", shows_window);
        // START accepts the name: the wheel's window is closed at once.
        r.press(kActionStart, wheel_keys(), [](const std::string& since) {
            return since.find("{\"event\":\"guest_window\",\"draw\":false,\"demand\":16384,") != std::string::npos;
        });
    }

    // The save, its fade and the new game's sequence.
    if (r.trouble.empty() && wait_until(program, [&](const std::string& err) { return current_state(err) == kNewGame; },
                                        std::chrono::minutes(3))) {
        // The sequence plays the level of the screen data it loads: its ground.
        road.new_game_shown = r.picture("new_game.png", [](const WindowImage& image) {
            return share_of(image, kSyntheticGroundRgb[0]) >= 0.1 && share_of(image, kSyntheticGroundRgb[1]) >= 0.1;
        });
    }
    if (r.trouble.empty() && wait_until(program, [&](const std::string& err) { return current_state(err) == last; }, limit)) {
        samples_pass(program, 4);
    }
    r.picture("road_end.png", [](const WindowImage&) { return true; });  // what the last state shows
    road.trouble = r.trouble;

    for (const GameStatePair& state : reported_states(program.err().substr(road.from))) {
        if (road.states.empty() || road.states.back() != state) road.states.push_back(state);
    }
    return road;
}

}  // namespace qv::test
