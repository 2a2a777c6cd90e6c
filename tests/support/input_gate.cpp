#include "tests/support/input_gate.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

#include "host/input/logical_action.h"
#include "tests/support/run_program.h"
#include "tests/support/whole_game_run.h"
#include "tests/support/x_keyboard.h"

namespace qv::test {

WindowState window_state(const std::string& err) {
    WindowState shown;
    const std::string event = last_event(err, "guest_window_state");
    char state[16] = {};
    shown.seen = std::sscanf(event.c_str(),
                             "{\"event\":\"guest_window_state\",\"window\":%d,\"state\":\"%15[a-z0-9]\",\"cursor\":%d",
                             &shown.window, state, &shown.cursor) == 3;
    if (shown.seen) shown.state = state;
    return shown;
}

InputGate window_gate(int window, std::optional<int> cursor) {
    std::string name = "window " + std::to_string(window) + " open";
    if (cursor) name += " with its cursor on option " + std::to_string(*cursor);
    return {name, [window, cursor](const std::string& err) {
                const WindowState shown = window_state(err);
                return shown.seen && shown.window == window && shown.state == "open" &&
                       (!cursor || shown.cursor == *cursor);
            }};
}

GatedVerdict gated_verdict(const std::string& err, size_t from, size_t up, int action, const InputGate& gate,
                           const std::function<bool(const std::string& since)>& taken, unsigned answer) {
    from = std::min(from, err.size());
    if (taken(err.substr(from))) return GatedVerdict::taken;
    const size_t had = press_at(err, from, action);
    if (had == std::string::npos) return GatedVerdict::unseen;
    if (!gate.open(err.substr(0, had))) return GatedVerdict::shut;
    if (up == std::string::npos || samples_from(err, std::min(up, err.size())) < answer) return GatedVerdict::pending;
    return gate.open(err) ? GatedVerdict::ignored : GatedVerdict::closed;
}

bool wait_for_gate(const RunningProgram& program, const InputGate& gate, std::chrono::milliseconds limit) {
    return wait_until(program, gate.open, limit);
}

bool samples_pass(const RunningProgram& program, unsigned count, std::chrono::milliseconds limit) {
    const size_t from = program.err().size();
    return wait_until(program, [&](const std::string& err) { return samples_from(err, std::min(from, err.size())) >= count; },
                      limit);
}

GatedPress press_when_open(const RunningProgram& program, XKeyboard& keyboard, int action, const InputGate& gate,
                           const std::function<bool(const std::string& since)>& taken, std::chrono::milliseconds limit,
                           unsigned answer) {
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + limit;
    const auto left = [&] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now()));
    };
    const std::string key_name(action_portable_name(action));
    constexpr auto kPatience = std::chrono::seconds(10);
    const KeySymbol key = default_action_key(action);
    GatedPress press;
    for (;;) {
        if (!wait_for_gate(program, gate, left())) {
            press.trouble = program.running() ? gate.name + " did not come within the limit"
                                              : "the program ended before " + gate.name;
            return press;
        }
        const size_t from = program.err().size();
        keyboard.press(key);
        // Down until taken, or until the program had it and the game sampled
        // twice since; up again when the program did not have it in time or
        // had it with the gate shut.
        const auto pressed_at = steady_clock::now();
        GatedVerdict verdict = GatedVerdict::pending;
        wait_until(program, [&](const std::string& err) {
            verdict = gated_verdict(err, from, std::string::npos, action, gate, taken, answer);
            switch (verdict) {
                case GatedVerdict::taken:
                case GatedVerdict::shut:
                    return true;
                case GatedVerdict::unseen:
                    return steady_clock::now() - pressed_at >= kPatience;
                default:
                    return samples_from(err, press_at(err, from, action)) >= 2;
            }
        }, left());
        keyboard.release(key);
        const size_t up = program.err().size();
        wait_until(program, [&](const std::string& err) {
            verdict = gated_verdict(err, from, up, action, gate, taken, answer);
            return verdict != GatedVerdict::pending;
        }, left());
        press.verdict = verdict;
        switch (verdict) {
            case GatedVerdict::taken:
                press.taken = true;
                return press;
            case GatedVerdict::unseen:
                if (!program.running() || left().count() == 0) {
                    press.trouble = "the program never had the " + key_name + " key";
                    return press;
                }
                // Up long enough to be seen up, then again.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                continue;
            case GatedVerdict::shut:
                press.trouble = "the program had the " + key_name + " key before " + gate.name;
                return press;
            case GatedVerdict::ignored:
                press.trouble = "the program had the " + key_name + " key with " + gate.name +
                                ", and the game did not act on it";
                return press;
            case GatedVerdict::closed:
                press.trouble = "the program had the " + key_name + " key with " + gate.name +
                                ", which ended before the game acted on it";
                return press;
            case GatedVerdict::pending:
                press.trouble = "no answer to the " + key_name + " key within the limit";
                return press;
        }
    }
}

}  // namespace qv::test
