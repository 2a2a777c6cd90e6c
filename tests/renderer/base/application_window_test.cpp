#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "renderer/base/application_window.h"

namespace Kiln {
namespace {

TEST(RefreshRateTest, Rounding) {
    struct Case {
        uint32_t frequency;
        bool interlaced;
        uint32_t rate;
    };
    const Case cases[] = {{59, false, 60}, {30, true, 60}, {144, false, 144}, {119, false, 120}, {239, false, 240},
                          {60, false, 60}, {29, true, 58}, {75, false, 75},   {0, false, 0}};
    for (const Case& test : cases) {
        EXPECT_EQ(roundRefreshRate(test.frequency, test.interlaced), test.rate)
            << test.frequency << (test.interlaced ? "i" : "p");
    }
}

// The listener: consumes user events with code 1 and counts what it saw.
class TestListener : public ApplicationWindow::Listener {
public:
    explicit TestListener(bool wantsFilter) : wantsFilter_(wantsFilter) {}
    bool wantsInputFilter() override { return wantsFilter_; }
    bool filterSdlEvent(SDL_Event* event) override {
        ++seen;
        return event->type == SDL_USEREVENT && event->user.code == 1;
    }
    int seen = 0;

private:
    bool wantsFilter_;
};

// The filter installed before the renderer's: drops user events with code 3.
int previousCalls = 0;
int SDLCALL previousFilter(void* data, SDL_Event* event) {
    ++previousCalls;
    EXPECT_EQ(data, &previousCalls);
    return event->type == SDL_USEREVENT && event->user.code == 3 ? 0 : 1;
}
int SDLCALL laterFilter(void*, SDL_Event*) { return 1; }

class ApplicationWindowTest : public testing::Test {
protected:
    void SetUp() override {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((x11 == nullptr || x11[0] == '\0') && (wayland == nullptr || wayland[0] == '\0')) {
            GTEST_SKIP() << "no display is available (run the tests under xvfb-run)";
        }
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        window_ = SDL_CreateWindow("kiln test", 40, 30, 320, 240, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        previousCalls = 0;
        SDL_SetEventFilter(previousFilter, &previousCalls);
    }
    void TearDown() override {
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
            SDL_SetEventFilter(nullptr, nullptr);
            SDL_Quit();
        }
    }

    static int push(int32_t code) {
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        event.user.code = code;
        return SDL_PushEvent(&event);
    }
    static std::pair<SDL_EventFilter, void*> currentFilter() {
        SDL_EventFilter filter = nullptr;
        void* data = nullptr;
        SDL_GetEventFilter(&filter, &data);
        return {filter, data};
    }

    SDL_Window* window_ = nullptr;
};

TEST_F(ApplicationWindowTest, FilterChainsToThePreviousOneAndIsRemovedWithTheWindow) {
    TestListener listener(true);
    {
        ApplicationWindow window;
        window.setup(window_, &listener, 0);
        EXPECT_EQ(window.sdlWindow, window_);
        EXPECT_EQ(currentFilter().first, &previousFilter);  // installed only at the first screen update

        window.installInputFilterIfWanted();
        EXPECT_TRUE(window.eventFilterInstalled);
        EXPECT_NE(currentFilter().first, &previousFilter);
        EXPECT_EQ(push(1), 0);  // consumed by the listener
        EXPECT_EQ(previousCalls, 0);
        EXPECT_EQ(push(2), 1);  // kept by the previous filter
        EXPECT_EQ(push(3), 0);  // dropped by the previous filter
        EXPECT_EQ(previousCalls, 2);
        EXPECT_EQ(listener.seen, 3);

        // A second installation never chains the filter to itself.
        window.installInputFilterIfWanted();
        EXPECT_EQ(window.previousEventFilter, &previousFilter);
        EXPECT_EQ(push(2), 1);
        EXPECT_EQ(previousCalls, 3);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    EXPECT_EQ(currentFilter(), (std::pair<SDL_EventFilter, void*>{&previousFilter, &previousCalls}));
    EXPECT_EQ(push(2), 1);
    EXPECT_EQ(listener.seen, 4);  // unchanged: the freed window is no longer called
}

TEST_F(ApplicationWindowTest, WithoutAnSdlFilterInstalledBeforeEventsAreKept) {
    SDL_SetEventFilter(nullptr, nullptr);
    TestListener listener(true);
    {
        ApplicationWindow window;
        window.setup(window_, &listener, 0);
        window.installInputFilterIfWanted();
        EXPECT_EQ(push(1), 0);
        EXPECT_EQ(push(3), 1);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    EXPECT_EQ(currentFilter().first, nullptr);
}

TEST_F(ApplicationWindowTest, NoFilterWithoutDeveloperMode) {
    TestListener listener(false);
    ApplicationWindow window;
    window.setup(window_, &listener, 0);
    window.installInputFilterIfWanted();
    EXPECT_EQ(window.sdlWindow, nullptr);
    EXPECT_FALSE(window.eventFilterInstalled);
    EXPECT_EQ(currentFilter().first, &previousFilter);
    EXPECT_EQ(push(1), 1);
    EXPECT_EQ(listener.seen, 0);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(ApplicationWindowTest, AFilterInstalledLaterStaysInPlace) {
    TestListener listener(true);
    {
        ApplicationWindow window;
        window.setup(window_, &listener, 0);
        window.installInputFilterIfWanted();
        SDL_SetEventFilter(laterFilter, nullptr);
    }
    EXPECT_EQ(currentFilter().first, &laterFilter);
}

TEST_F(ApplicationWindowTest, PositionAndRefreshRate) {
    TestListener listener(false);
    ApplicationWindow window;
    window.setup(window_, &listener, 0);
    EXPECT_TRUE(window.updateWindowPosition());  // the first call always reports a move
    EXPECT_FALSE(window.updateWindowPosition());
    window.lastLeft += 5;  // as if the window had been elsewhere before
    EXPECT_TRUE(window.updateWindowPosition());
    EXPECT_FALSE(window.updateWindowPosition());

    SDL_DisplayMode mode{};
    ASSERT_EQ(SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode), 0) << SDL_GetError();
    window.measureRefreshRate();
    EXPECT_EQ(window.refreshRate(), roundRefreshRate(static_cast<uint32_t>(std::max(mode.refresh_rate, 0)), false));
}

TEST_F(ApplicationWindowTest, CreatesItsOwnWindow) {
    TestListener listener(true);
    ApplicationWindow window;
    ASSERT_TRUE(window.setup("kiln own window", &listener));
    ASSERT_NE(window.windowHandle, nullptr);
    EXPECT_EQ(window.sdlWindow, window.windowHandle);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window.windowHandle, &width, &height);
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(height, 720);
    EXPECT_NE(SDL_GetWindowFlags(window.windowHandle) & SDL_WINDOW_RESIZABLE, 0u);
}

}  // namespace
}  // namespace Kiln
