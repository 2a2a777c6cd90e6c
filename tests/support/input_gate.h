// Presses into the game's screens that take the controller only at times: an
// interactive window while it is open (not while it opens or closes), the
// level select in its choose state with the cursor at rest, the vehicle
// selection once its confirm step tests the buttons. The program's trace says
// when ("guest_window_state", "level_select", "vehicle_selection",
// QV_TRACE_GUEST_WINDOWS): a road presses only then, never after a wait or a
// picture, and a press that the program had while the screen took input and
// that the game did not act on is a failure with its reason, never made again.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace qv::test {

class RunningProgram;
class XKeyboard;

// When a screen takes a press: `open` on the program's trace up to a point
// (its last events there tell the screen's state then); `name` says which
// screen and when, for a failure's reason.
struct InputGate {
    std::string name;
    std::function<bool(const std::string& err)> open;
};

// The shown window as the window routine's last "guest_window_state" event of
// the text tells it: its number (-1 none), state ("closed", "opening",
// "open", "closing") and cursor (the option under it).
struct WindowState {
    bool seen = false;
    int window = -1;
    std::string state;
    int cursor = -1;
};
WindowState window_state(const std::string& err);

// The window open, with its cursor on `cursor` when one is given: an
// interactive window moves its cursor and takes a choice only then.
InputGate window_gate(int window, std::optional<int> cursor = std::nullopt);

// What the trace tells of a gated press of the action's key: `err` the
// program's stderr so far, the key down at `from` and up at `up` in it (npos
// while still down). Taken: `taken` holds on the trace since the press.
// Unseen: no input event since holds the action (the program never had it).
// Shut: the program had it while the gate was shut. Ignored: the program had
// it with the gate open, and the game traced `answer` samples ("guest_state")
// after the key went up without taking it, the gate still open. Closed: as
// ignored, but the gate had shut by then (the screen moved on by itself).
// Else nothing yet.
enum class GatedVerdict { taken, unseen, shut, ignored, closed, pending };
GatedVerdict gated_verdict(const std::string& err, size_t from, size_t up, int action, const InputGate& gate,
                           const std::function<bool(const std::string& since)>& taken, unsigned answer = 4);

// A gated press's outcome: taken, or the verdict and the reason it was not
// (pending: the gate did not open, or the game did not answer, in time).
struct GatedPress {
    bool taken = false;
    GatedVerdict verdict = GatedVerdict::pending;
    std::string trouble;
};

// Waits until the gate is open, then presses the action's key for the game:
// down until `taken` holds on the trace since the press, or until the
// program had it and the game traced two samples since (a frame began with it
// down); then up, and the game's answer waited for. It is made again only
// while the program never had it (no input event with it within ten
// seconds). Every key is up when it returns.
GatedPress press_when_open(const RunningProgram& program, XKeyboard& keyboard, int action, const InputGate& gate,
                           const std::function<bool(const std::string& since)>& taken,
                           std::chrono::milliseconds limit = std::chrono::minutes(2), unsigned answer = 4);

// Waits until the gate is open; false when the program ended or the limit
// passed first.
bool wait_for_gate(const RunningProgram& program, const InputGate& gate,
                   std::chrono::milliseconds limit = std::chrono::minutes(2));

// Waits until the game traced `count` more samples: its frames went on that
// far, so the window shows what the trace told before them. False when the
// program ended or the limit passed first.
bool samples_pass(const RunningProgram& program, unsigned count,
                  std::chrono::milliseconds limit = std::chrono::minutes(2));

}  // namespace qv::test
