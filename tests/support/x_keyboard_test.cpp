#include "tests/support/x_keyboard.h"

#include <SDL2/SDL_keyboard.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "host/input/logical_action.h"
#include "tests/support/x_server.h"

// Compiled alone: Xlib's macros would break the next file of a unity batch.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tests/support/x_library.h"

namespace x_keyboard_test {

using namespace std::chrono_literals;
using qv::test::default_action_key;
using qv::test::keysym_of;
using qv::test::KeySymbol;
using qv::test::x_library;
using qv::test::XConnection;
using qv::test::XKeyboard;
using qv::test::XServer;

// SDL's key names as X's keysyms.
TEST(XKeyboardTest, ScancodesNameTheirXKeys) {
    const struct {
        SDL_Scancode scancode;
        KeySymbol keysym;
    } cases[] = {
        {SDL_SCANCODE_Z, 0x5A},         {SDL_SCANCODE_RETURN, 0xFF0D}, {SDL_SCANCODE_ESCAPE, 0xFF1B},
        {SDL_SCANCODE_LEFT, 0xFF51},    {SDL_SCANCODE_SPACE, 0x20},    {SDL_SCANCODE_LSHIFT, 0xFFE1},
        {SDL_SCANCODE_RCTRL, 0xFFE4},   {SDL_SCANCODE_LGUI, 0xFFEB},   {SDL_SCANCODE_F1, 0xFFBE},
        {SDL_SCANCODE_TAB, 0xFF09},
    };
    for (const auto& c : cases) EXPECT_EQ(keysym_of(c.scancode), c.keysym) << SDL_GetScancodeName(c.scancode);
    EXPECT_THROW(keysym_of(SDL_SCANCODE_UNKNOWN), std::invalid_argument);
}

// Every action's default key is a key of the server, each a key of its own.
TEST(XKeyboardTest, TheDefaultControlsKeysAreKeysOfTheServer) {
    const XServer server;
    const XConnection connection(server.display());
    ASSERT_TRUE(connection);
    std::set<unsigned> keycodes;
    for (int action = 0; action < qv::kLogicalActionCount; ++action) {
        const unsigned keycode = x_library().keysymToKeycode(connection.get(), default_action_key(action));
        EXPECT_NE(keycode, 0u) << qv::action_portable_name(action);
        keycodes.insert(keycode);
    }
    EXPECT_EQ(keycodes.size(), static_cast<size_t>(qv::kLogicalActionCount));
}

// Two top-level windows as programs show them, one named by this process's id.
class XKeyboardFocusTest : public ::testing::Test {
protected:
    XKeyboardFocusTest() : connection(server.display()) {}

    void SetUp() override {
        const qv::test::XLibrary& x = x_library();
        ASSERT_TRUE(x.complete && connection);
        own = window(static_cast<unsigned long>(getpid()));
        other = window(static_cast<unsigned long>(getpid()) + 1);
        show(other);
    }

    void show(Window window) {
        x_library().mapWindow(connection.get(), window);
        x_library().sync(connection.get(), False);
    }

    Window window(unsigned long pid) {
        const qv::test::XLibrary& x = x_library();
        Display* display = connection.get();
        const Window made = x.createSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
        const Atom pid_atom = x.internAtom(display, "_NET_WM_PID", False);
        x.changeProperty(display, made, pid_atom, XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*>(&pid), 1);
        x.selectInput(display, made, KeyPressMask | KeyReleaseMask);
        return made;
    }

    void focus_other() {
        x_library().setInputFocus(connection.get(), other, RevertToParent, CurrentTime);
        x_library().sync(connection.get(), False);
    }

    Window focused() {
        Window focus = 0;
        int revert = 0;
        x_library().getInputFocus(connection.get(), &focus, &revert);
        return focus;
    }

    using KeyEvents = std::vector<std::pair<unsigned, bool>>;  // (keycode, pressed)

    // The key events the window got so far.
    KeyEvents drain(Window on) {
        KeyEvents events;
        x_library().sync(connection.get(), False);
        XEvent event{};
        while (x_library().checkWindowEvent(connection.get(), on, KeyPressMask | KeyReleaseMask, &event)) {
            events.emplace_back(event.xkey.keycode, event.type == KeyPress);
        }
        return events;
    }

    // The window's key events once `count` came or a while passed.
    KeyEvents key_events(Window on, size_t count) {
        KeyEvents events;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (events.size() < count && std::chrono::steady_clock::now() < deadline) {
            const KeyEvents more = drain(on);
            events.insert(events.end(), more.begin(), more.end());
            if (more.empty()) std::this_thread::sleep_for(10ms);
        }
        return events;
    }

    unsigned keycode(KeySymbol key) { return x_library().keysymToKeycode(connection.get(), key); }

    XServer server;
    XConnection connection;
    Window own = 0;
    Window other = 0;
};

// The focus waits for the window to show, moves from the window that held it,
// and the keys typed reach the focused window in order, pressed and let go.
TEST_F(XKeyboardFocusTest, TheFocusLandsOnTheProcesssWindowOnceShownAndTheKeysReachIt) {
    focus_other();
    XKeyboard keyboard(server.display());
    EXPECT_FALSE(keyboard.focus(getpid(), 200ms));  // not shown yet
    show(own);
    ASSERT_TRUE(keyboard.focus(getpid()));
    EXPECT_EQ(focused(), own);

    const KeySymbol z = keysym_of(SDL_SCANCODE_Z);
    const KeySymbol enter = keysym_of(SDL_SCANCODE_RETURN);
    keyboard.type({z, enter}, 20ms, 20ms);
    EXPECT_EQ(key_events(own, 4),
              (KeyEvents{{keycode(z), true}, {keycode(z), false}, {keycode(enter), true}, {keycode(enter), false}}));
    EXPECT_TRUE(drain(other).empty());
}

// A focus taken away meanwhile is given back before the next key, and a key
// still down when the keyboard goes is let go.
TEST_F(XKeyboardFocusTest, AFocusTakenAwayIsGivenBackAndAKeyLeftDownIsLetGo) {
    show(own);
    const KeySymbol left = keysym_of(SDL_SCANCODE_LEFT);
    {
        XKeyboard keyboard(server.display());
        ASSERT_TRUE(keyboard.focus(getpid()));
        focus_other();
        keyboard.press(left);
        EXPECT_EQ(focused(), own);
    }
    EXPECT_EQ(key_events(own, 2), (KeyEvents{{keycode(left), true}, {keycode(left), false}}));
    EXPECT_TRUE(drain(other).empty());
}

// A press the program has not taken is let go and made again; once taken the
// key stays down. A press never taken ends with the key up.
TEST_F(XKeyboardFocusTest, PressUntilPressesAgainUntilThePressIsTaken) {
    show(own);
    XKeyboard keyboard(server.display());
    ASSERT_TRUE(keyboard.focus(getpid()));
    const KeySymbol x = keysym_of(SDL_SCANCODE_X);
    KeyEvents seen;
    const auto second_press = [&] {
        const KeyEvents more = drain(own);
        seen.insert(seen.end(), more.begin(), more.end());
        return std::count(seen.begin(), seen.end(), std::pair(keycode(x), true)) == 2;
    };
    ASSERT_TRUE(keyboard.press_until(x, second_press, 30s, 200ms));
    EXPECT_EQ(seen, (KeyEvents{{keycode(x), true}, {keycode(x), false}, {keycode(x), true}}));
    keyboard.release(x);
    EXPECT_EQ(key_events(own, 1), (KeyEvents{{keycode(x), false}}));

    const KeySymbol q = keysym_of(SDL_SCANCODE_Q);
    EXPECT_FALSE(keyboard.press_until(q, [] { return false; }, 300ms, 100ms));
    const KeyEvents tries = drain(own);  // every try pressed and let go
    ASSERT_GE(tries.size(), 2u);
    EXPECT_EQ(tries.size() % 2, 0u);
    EXPECT_EQ(tries.back(), std::pair(keycode(q), false));
}

}  // namespace x_keyboard_test
