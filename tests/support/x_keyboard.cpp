#include "tests/support/x_keyboard.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <thread>
#include <utility>

#include "host/input/controls.h"
#include "tests/support/x_window.h"

// After the others: Xlib's macros (None, Bool, ...) would break them.
#include <X11/Xlib.h>

#include "tests/support/x_library.h"

namespace qv::test {
namespace {

constexpr auto kPollStep = std::chrono::milliseconds(20);

// SDL's names of the modifier keys ("Left Ctrl") as X names them ("Control_L").
std::optional<std::string> modifier_name(const std::string& name) {
    for (const auto& [side, suffix] : {std::pair{"Left ", "_L"}, std::pair{"Right ", "_R"}}) {
        const std::string prefix = side;
        if (name.rfind(prefix, 0) != 0) continue;
        std::string key = name.substr(prefix.size());
        if (key == "Ctrl") key = "Control";
        if (key == "GUI") key = "Super";
        return key + suffix;
    }
    return std::nullopt;
}

}  // namespace

KeySymbol keysym_of(SDL_Scancode scancode) {
    const XLibrary& x = x_library();
    const std::string name = SDL_GetScancodeName(scancode);
    if (x.stringToKeysym == nullptr || name.empty()) {
        throw std::invalid_argument("no X key for SDL scancode " + std::to_string(scancode));
    }
    // X spells most keys as SDL does ("Return", "Z", "Left"), some in lower case ("space").
    std::vector<std::string> names = {name};
    if (std::optional<std::string> modifier = modifier_name(name)) names.push_back(*modifier);
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names.push_back(lower);
    for (const std::string& candidate : names) {
        if (const KeySym key = x.stringToKeysym(candidate.c_str()); key != NoSymbol) return static_cast<KeySymbol>(key);
    }
    throw std::invalid_argument("no X key is named \"" + name + "\"");
}

KeySymbol default_action_key(int action) {
    const std::vector<InputBinding> keys = device_bindings(make_default_controls(), action, kDeviceKeyboard);
    if (keys.empty()) throw std::invalid_argument("no default key for action " + std::to_string(action));
    return keysym_of(static_cast<SDL_Scancode>(keys.front().code));
}

XKeyboard::XKeyboard(const std::string& display)
    : display_name_(display), connection_(std::make_unique<XConnection>(display)) {
    const XLibrary& x = x_library();
    if (!x.complete) throw std::runtime_error("XKeyboard: libX11 or libXtst is missing (scripts/setup.sh)");
    if (!*connection_) throw std::runtime_error("XKeyboard: cannot open display \"" + display + "\"");
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!x.testQueryExtension(connection_->get(), &event_base, &error_base, &major, &minor)) {
        throw std::runtime_error("XKeyboard: the X server has no XTEST extension");
    }
}

XKeyboard::~XKeyboard() {
    while (!down_.empty()) release(*down_.begin());
}

bool XKeyboard::focused() const {
    Window focus = 0;
    int revert = 0;
    x_library().getInputFocus(connection_->get(), &focus, &revert);
    return window_ && focus == *window_;
}

bool XKeyboard::focus(pid_t pid, std::chrono::milliseconds limit) {
    const XLibrary& x = x_library();
    Display* display = connection_->get();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        if (const std::optional<unsigned long> window = find_window(pid, display_name_)) {
            XWindowAttributes attributes{};
            if (x.getWindowAttributes(display, *window, &attributes) != 0 && attributes.map_state == IsViewable) {
                window_ = *window;
                x.setInputFocus(display, *window, RevertToParent, CurrentTime);
                x.sync(display, False);
                if (focused()) return true;
            }
        }
        std::this_thread::sleep_for(kPollStep);
    } while (std::chrono::steady_clock::now() < deadline);
    window_.reset();
    return false;
}

void XKeyboard::send(KeySymbol key, bool down) {
    const XLibrary& x = x_library();
    Display* display = connection_->get();
    const KeyCode code = x.keysymToKeycode(display, key);
    if (code == 0) throw std::invalid_argument("XKeyboard: no key of the X server has keysym " + std::to_string(key));
    if (window_ && !focused()) {
        x.setInputFocus(display, *window_, RevertToParent, CurrentTime);
    }
    x.testFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    x.sync(display, False);
    if (down) {
        down_.insert(key);
    } else {
        down_.erase(key);
    }
}

void XKeyboard::press(KeySymbol key) { send(key, true); }

void XKeyboard::release(KeySymbol key) { send(key, false); }

void XKeyboard::hold(KeySymbol key, std::chrono::milliseconds time) {
    press(key);
    std::this_thread::sleep_for(time);
    release(key);
}

void XKeyboard::type(const std::vector<KeySymbol>& keys, std::chrono::milliseconds hold_time,
                     std::chrono::milliseconds gap) {
    for (KeySymbol key : keys) {
        hold(key, hold_time);
        std::this_thread::sleep_for(gap);
    }
}

bool XKeyboard::press_until(KeySymbol key, const std::function<bool()>& taken, std::chrono::milliseconds limit,
                            std::chrono::milliseconds retry) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        press(key);
        const auto again = std::min(deadline, std::chrono::steady_clock::now() + retry);
        while (std::chrono::steady_clock::now() < again) {
            if (taken()) return true;
            std::this_thread::sleep_for(kPollStep);
        }
        // Up long enough for the program to see it up, so that the next press counts.
        release(key);
        std::this_thread::sleep_for(retry / 4);
    }
    return false;
}

}  // namespace qv::test
