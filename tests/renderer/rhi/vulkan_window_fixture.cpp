#include "tests/renderer/rhi/vulkan_window_fixture.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <thread>
#include <gtest/gtest.h>

#include "renderer/app/application.h"
#include "renderer/rhi/render_interface.h"
#include "tests/support/frame_road.h"
#include "tests/support/temp_dir.h"

// Xlib's macros (None, Bool, ...) would break the headers above.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Xlib is reached through SDL's own loading of it; the test takes the
// calls it needs from the library SDL already opened.
struct Xlib {
    decltype(&XGetImage) getImage = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XChangeWindowAttributes) changeWindowAttributes = nullptr;
    bool load() {
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (library == nullptr) {
            library = dlopen("libX11.so.6", RTLD_NOW);
        }
        if (library == nullptr) {
            return false;
        }
        getImage = reinterpret_cast<decltype(getImage)>(dlsym(library, "XGetImage"));
        sync = reinterpret_cast<decltype(sync)>(dlsym(library, "XSync"));
        changeWindowAttributes =
            reinterpret_cast<decltype(changeWindowAttributes)>(dlsym(library, "XChangeWindowAttributes"));
        return getImage != nullptr && sync != nullptr && changeWindowAttributes != nullptr;
    }
};

}  // namespace

void VulkanWindowTest::openWindow(const char* title, int width, int height) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        GTEST_SKIP() << "no X display is set (run the tests under xvfb-run)";
    }
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    VulkanDeviceTest::SetUp();
    if (HasFatalFailure()) {
        return;
    }
    window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_VULKAN | SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    keepWindowContents(window);
}

void VulkanWindowTest::TearDown() {
    if (window != nullptr) {
        SDL_DestroyWindow(window);
    }
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        VulkanDeviceTest::TearDown();
        SDL_Quit();
    }
}

namespace {

// The window's X display and id through SDL; false (and a test failure) on
// another window system or without Xlib's calls.
bool x11Window(SDL_Window* window, SDL_SysWMinfo& info, Xlib& xlib) {
    SDL_VERSION(&info.version);
    EXPECT_EQ(SDL_GetWindowWMInfo(window, &info), SDL_TRUE) << SDL_GetError();
    EXPECT_EQ(info.subsystem, SDL_SYSWM_X11);
    EXPECT_TRUE(xlib.load());
    return info.subsystem == SDL_SYSWM_X11 && xlib.getImage != nullptr;
}

std::vector<uint32_t> windowPixelsAt(SDL_Window* window, int x, int y, int width, int height) {
    SDL_SysWMinfo info;
    Xlib xlib;
    if (!x11Window(window, info, xlib)) {
        return {};
    }
    xlib.sync(info.info.x11.display, False);
    XImage* image =
        xlib.getImage(info.info.x11.display, info.info.x11.window, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        ADD_FAILURE() << "the window cannot be read";
        return {};
    }
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return pixels;
}

}  // namespace

void keepWindowContents(SDL_Window* window) {
    SDL_SysWMinfo info;
    Xlib xlib;
    if (!x11Window(window, info, xlib)) {
        return;
    }
    XSetWindowAttributes attributes{};
    attributes.backing_store = Always;
    xlib.changeWindowAttributes(info.info.x11.display, info.info.x11.window, CWBackingStore, &attributes);
    xlib.sync(info.info.x11.display, False);
}

uint32_t windowPixel(SDL_Window* window, int x, int y) {
    const std::vector<uint32_t> pixels = windowPixelsAt(window, x, y, 1, 1);
    return pixels.empty() ? 0 : pixels[0];
}

uint32_t waitForWindowPixel(SDL_Window* window, int x, int y, uint32_t rgb, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    uint32_t pixel = windowPixel(window, x, y);
    while (pixel != rgb && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pixel = windowPixel(window, x, y);
    }
    return pixel;
}

std::vector<uint32_t> windowPixels(SDL_Window* window, int width, int height) {
    return windowPixelsAt(window, 0, 0, width, height);
}

CallFramePicture drawCallFrame(uint8_t* rdram, uint32_t list, const char* title, int width, int height) {
    CallFramePicture picture;
    SDL_Window* window =
        SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_VULKAN);
    if (window == nullptr) {
        ADD_FAILURE() << SDL_GetError();
        return picture;
    }
    SDL_ShowWindow(window);
    keepWindowContents(window);
    {
        qv::test::TempDir folder;
        Kiln::FakeConsole console;
        qv::test::FrameRoad road(rdram);
        std::unique_ptr<Kiln::Application> app = road.makeApplication(console, window, folder.path(), 0);
        if (app->setup(0) == 0) {
            road.install(*app);
            road.writeCallFrame(qv::test::kRoadFramebuffers[0], list);
            road.sendTask(*app);
            qv::test::FrameRoad::showFramebuffer(console, qv::test::kRoadFramebuffers[0]);
            for (int update = 0; update < 4; ++update) app->updateScreen();
            qv::test::FrameRoad::waitForPresents(*app);
            waitForWindowPixel(window, 0, 0, qv::test::kRoadFillRgb, std::chrono::seconds(5));
            picture.pixels = windowPixels(window, width, height);
            picture.validationErrors = app->renderInterface->validationErrorCount();
            app->end();
        } else {
            ADD_FAILURE() << "the renderer application was not set up";
        }
    }
    SDL_DestroyWindow(window);
    return picture;
}
