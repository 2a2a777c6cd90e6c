#include "renderer/base/application_window.h"

#include <cstdio>
#include "renderer/base/log.h"

namespace Kiln {

uint32_t roundRefreshRate(uint32_t frequency, bool interlaced) {
    uint32_t rate = interlaced ? frequency * 2 : frequency;
    if (rate % 10 == 9) rate += 1;
    return rate;
}

ApplicationWindow::~ApplicationWindow() {
    if (eventFilterInstalled) {
        // Put the previous filter back, but only while ours is the one SDL
        // calls: a filter installed after ours stays in place.
        SDL_EventFilter current = nullptr;
        void* currentData = nullptr;
        if (SDL_GetEventFilter(&current, &currentData) == SDL_TRUE && current == &ApplicationWindow::eventFilter &&
            currentData == this) {
            SDL_SetEventFilter(previousEventFilter, previousEventFilterData);
        }
        eventFilterInstalled = false;
    }
    if (ownsWindow_ && windowHandle != nullptr) SDL_DestroyWindow(windowHandle);
}

void ApplicationWindow::adoptSdlWindowIfFiltering() {
    if (listener == nullptr || !listener->wantsInputFilter() || sdlWindow != nullptr) return;
    // The window presented into is an SDL window here, so it is the one whose
    // events are filtered; there is no other message path to hook.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) sdlWindow = windowHandle;
}

void ApplicationWindow::setup(NativeWindow window, Listener* windowListener, uint32_t /*threadId*/) {
    listener = windowListener;
    windowHandle = window;
    adoptSdlWindowIfFiltering();
}

bool ApplicationWindow::setup(const std::string& title, Listener* windowListener) {
    constexpr int kWidth = 1280;
    constexpr int kHeight = 720;
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(0), SDL_WINDOWPOS_CENTERED_DISPLAY(0), kWidth,
                         kHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        Kiln::logMessage("SDL_CreateWindow failed: %s\n", SDL_GetError());
        return false;
    }
    ownsWindow_ = true;
    windowHandle = window;
    listener = windowListener;
    adoptSdlWindowIfFiltering();
    return true;
}

void ApplicationWindow::measureRefreshRate() {
    const int display = SDL_GetWindowDisplayIndex(windowHandle);
    if (display < 0) {
        Kiln::logMessage("GetMonitorInfo failed.\n");
        return;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0) {
        Kiln::logMessage("EnumDisplaySettings failed.\n");
        return;
    }
    // SDL reports progressive rates only; 0 means the rate is unknown.
    const uint32_t frequency = mode.refresh_rate > 0 ? static_cast<uint32_t>(mode.refresh_rate) : 0;
    refreshRate_.store(roundRefreshRate(frequency, false));
}

bool ApplicationWindow::updateWindowPosition() {
    int left = 0;
    int top = 0;
    SDL_GetWindowPosition(windowHandle, &left, &top);
    if (left == lastLeft && top == lastTop) return false;
    lastLeft = left;
    lastTop = top;
    return true;
}

void ApplicationWindow::installInputFilterIfWanted() {
    if (listener == nullptr || !listener->wantsInputFilter() || eventFilterInstalled || sdlWindow == nullptr) return;
    previousEventFilter = nullptr;
    previousEventFilterData = nullptr;
    if (SDL_GetEventFilter(&previousEventFilter, &previousEventFilterData) != SDL_TRUE) {
        previousEventFilter = nullptr;
        previousEventFilterData = nullptr;
    }
    SDL_SetEventFilter(&ApplicationWindow::eventFilter, this);
    eventFilterInstalled = true;
}

int SDLCALL ApplicationWindow::eventFilter(void* userdata, SDL_Event* event) {
    auto* window = static_cast<ApplicationWindow*>(userdata);
    if (window->listener->filterSdlEvent(event)) return 0;
    if (window->previousEventFilter != nullptr) {
        return window->previousEventFilter(window->previousEventFilterData, event);
    }
    return 1;
}

}  // namespace Kiln
