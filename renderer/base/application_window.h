// The window the renderer presents into: either the owner's SDL window,
// adopted, or one the wrapper creates. It measures the display's refresh
// rate, reports window moves to the present thread and, while the listener
// asks for it (developer mode), lets the listener see SDL events first
// through an event filter chained in front of the one already installed.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <string>

namespace Kiln {

// The native window of this platform: an SDL window.
using NativeWindow = SDL_Window*;

// A display frequency as the refresh rate the renderer paces to: doubled for
// interlaced modes, and rates one below a multiple of ten rounded up
// (59 -> 60, 119 -> 120).
uint32_t roundRefreshRate(uint32_t frequency, bool interlaced);

class ApplicationWindow {
public:
    class Listener {
    public:
        virtual bool wantsInputFilter() = 0;
        // True when the listener consumed the event.
        virtual bool filterSdlEvent(SDL_Event* event) = 0;
        virtual ~Listener() = default;
    };

    ApplicationWindow() = default;
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;
    // Puts back the event filter that was installed before this one.
    ~ApplicationWindow();

    // Adopts the owner's window.
    void setup(NativeWindow window, Listener* listener, uint32_t threadId);
    // Creates a resizable 1280x720 window centred on the primary display;
    // false (after a line on stderr) when SDL cannot create it.
    bool setup(const std::string& title, Listener* listener);

    void measureRefreshRate();
    uint32_t refreshRate() const { return refreshRate_.load(); }
    // True when the window's top-left corner moved since the last call (always the first time).
    bool updateWindowPosition();
    // Installs the event filter once the listener wants it and an SDL window exists.
    void installInputFilterIfWanted();

    NativeWindow windowHandle = nullptr;
    Listener* listener = nullptr;
    int32_t lastLeft = INT_MAX;
    int32_t lastTop = INT_MAX;
    SDL_Window* sdlWindow = nullptr;
    SDL_EventFilter previousEventFilter = nullptr;
    void* previousEventFilterData = nullptr;
    bool eventFilterInstalled = false;

private:
    static int SDLCALL eventFilter(void* userdata, SDL_Event* event);
    void adoptSdlWindowIfFiltering();

    std::atomic<uint32_t> refreshRate_{0};
    bool ownsWindow_ = false;
};

}  // namespace Kiln
