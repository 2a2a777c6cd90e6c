// Keys pressed as a player presses them: key events that the X server's XTEST
// extension makes as if its keyboard had sent them, which the server delivers
// to the window holding the input focus, and SDL in the program from there to
// the bindings and the controller state.
//
// A program sees the focus a moment after the server moved it (SDL takes a
// focus change only once it has lasted a little), and a key already down then
// counts as held from before: the program ignores it until it is let go.
// `press_until` presses again until the program shows that it took the key.
#pragma once

#include <SDL2/SDL_scancode.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qv::test {

class XConnection;

// An X keysym (Return is 0xFF0D, the letter z 0x7A).
using KeySymbol = uint32_t;

// The keysym of the key SDL calls by the scancode's name ("Return", "Z"; SDL's
// "Left Shift" is X's "Shift_L"); throws std::invalid_argument when X names
// no key so.
KeySymbol keysym_of(SDL_Scancode scancode);

// The keysym of the action's first key in the program's default controls
// (host/input/controls.h: confirm Z, start Return, move left Left, ...).
KeySymbol default_action_key(int action);

class XKeyboard {
public:
    // Connects to the X server `display` names (":N"; empty, the test's own
    // DISPLAY); throws std::runtime_error when it cannot or the server has no
    // XTEST.
    explicit XKeyboard(const std::string& display = {});
    // Lets go of every key still down.
    ~XKeyboard();
    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    // Gives the process's top-level window the input focus once the window
    // shows, and waits until the server reports the focus there
    // (XGetInputFocus); false when that did not happen within the limit.
    bool focus(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(60));

    // Presses or lets go of the key. With a window focused, the focus is
    // given back to it first when something else took it. Throw
    // std::invalid_argument when no key of the server has the keysym.
    void press(KeySymbol key);
    void release(KeySymbol key);
    // Presses the key, keeps it down for the time, lets it go.
    void hold(KeySymbol key, std::chrono::milliseconds time);
    // Each key in turn: held for `hold`, then up for `gap`.
    void type(const std::vector<KeySymbol>& keys, std::chrono::milliseconds hold, std::chrono::milliseconds gap);
    // Presses the key and keeps it down until `taken` holds; a press the
    // program has not shown within `retry` is let go (for a quarter of
    // `retry`) and made again. True, with the key down, once `taken` held;
    // false, with the key up, when the limit passed first.
    bool press_until(KeySymbol key, const std::function<bool()>& taken,
                     std::chrono::milliseconds limit = std::chrono::seconds(60),
                     std::chrono::milliseconds retry = std::chrono::seconds(2));

private:
    void send(KeySymbol key, bool down);
    bool focused() const;

    std::string display_name_;
    std::unique_ptr<XConnection> connection_;
    std::optional<unsigned long> window_;
    std::set<KeySymbol> down_;
};

}  // namespace qv::test
