#include "tests/support/x_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/x_server.h"

// Compiled alone: Xlib's macros would break the next file of a unity batch.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tests/support/x_library.h"

namespace x_window_test {

using qv::test::x_library;
using qv::test::XConnection;

// The window manager's close reaches a window that takes part in the
// protocol as the client message a program's toolkit waits for, and nothing
// reaches one that does not (a window manager ends such a client instead).
TEST(XWindowTest, CloseSendsTheDeleteMessageOnlyToAWindowThatListsIt) {
    const qv::test::XLibrary& x = x_library();
    ASSERT_TRUE(x.complete);
    const qv::test::XServer server;
    const XConnection connection(server.display());
    ASSERT_TRUE(connection);
    Display* display = connection.get();
    const Atom protocols = x.internAtom(display, "WM_PROTOCOLS", False);
    const Atom delete_window = x.internAtom(display, "WM_DELETE_WINDOW", False);
    const Atom take_focus = x.internAtom(display, "WM_TAKE_FOCUS", False);

    struct Case {
        const char* name;
        std::vector<Atom> listed;  // empty: no WM_PROTOCOLS property
        bool closes;
    };
    const Case cases[] = {
        {"delete listed after another protocol", {take_focus, delete_window}, true},
        {"only another protocol", {take_focus}, false},
        {"no protocols", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Window window = x.createSimpleWindow(display, DefaultRootWindow(display), 0, 0, 32, 32, 0, 0, 0);
        const unsigned long pid = static_cast<unsigned long>(getpid());
        x.changeProperty(display, window, x.internAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                         PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        if (!c.listed.empty()) {
            x.changeProperty(display, window, protocols, XA_ATOM, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*>(c.listed.data()), static_cast<int>(c.listed.size()));
        }
        x.mapWindow(display, window);
        x.sync(display, False);

        EXPECT_EQ(qv::test::close_window(getpid(), server.display()), c.closes);
        XEvent event{};
        bool got = false;
        for (int i = 0; i < 50 && !got; ++i) {
            x.sync(display, False);
            got = x.checkTypedWindowEvent(display, window, ClientMessage, &event) != 0;
            if (!got && c.closes) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(got, c.closes);
        if (got) {
            EXPECT_EQ(event.xclient.message_type, protocols);
            EXPECT_EQ(event.xclient.format, 32);
            EXPECT_EQ(static_cast<Atom>(event.xclient.data.l[0]), delete_window);
        }
        x.destroyWindow(display, window);
        x.sync(display, False);
    }
    // With no window of the process left, nothing is closed.
    EXPECT_FALSE(qv::test::close_window(getpid(), server.display()));
}

// A window resized as a player drags its corner has the new size at once,
// and its whole picture reads back pixel for pixel at that size: here its
// background, which the server paints over every pixel the resize uncovers.
TEST(XWindowTest, AResizedWindowReadsBackWholeAtItsNewSize) {
    const qv::test::XLibrary& x = x_library();
    ASSERT_TRUE(x.complete);
    const qv::test::XServer server;
    const XConnection connection(server.display());
    ASSERT_TRUE(connection);
    Display* display = connection.get();
    constexpr unsigned long kBackground = 0x12A4C8;
    const Window window =
        x.createSimpleWindow(display, DefaultRootWindow(display), 0, 0, 32, 24, 0, 0, kBackground);
    const unsigned long pid = static_cast<unsigned long>(getpid());
    x.changeProperty(display, window, x.internAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*>(&pid), 1);
    x.mapWindow(display, window);
    x.sync(display, False);
    for (const auto& [width, height] : {std::pair{64, 48}, std::pair{20, 10}}) {
        SCOPED_TRACE(width);
        ASSERT_TRUE(qv::test::resize_window(getpid(), width, height, server.display()));
        std::optional<qv::test::WindowImage> picture;
        for (int i = 0; i < 50; ++i) {
            picture = qv::test::grab_window(getpid(), server.display());
            if (picture && qv::test::share_of(*picture, kBackground) == 1.0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width, width);
        EXPECT_EQ(picture->height, height);
        ASSERT_EQ(picture->pixels.size(), static_cast<size_t>(width * height));
        EXPECT_EQ(std::count(picture->pixels.begin(), picture->pixels.end(), kBackground), width * height);
    }
    x.destroyWindow(display, window);
    x.sync(display, False);
    EXPECT_FALSE(qv::test::resize_window(getpid(), 10, 10, server.display())) << "no window of the process is left";
}

}  // namespace x_window_test

namespace x_window_test {

// A colour's share counts the pixels within 8 of it on each channel, the
// channel above the pixel's colour bits ignored.
TEST(XWindowTest, ShareOfCountsThePixelsWithinEightOfTheColourOnEveryChannel) {
    constexpr uint32_t kColour = 0x80C010;
    const qv::test::WindowImage image{
        5, 2,
        {0x80C010, 0xFF80C010, 0x88B818, 0x89C010, 0x80B710, 0x801019, 0x000000, 0x78C808, 0x80C008, 0x7FBFFF}};
    // In: the colour, it with the top byte set, every channel 8 above or 8
    // below; out: 9 away on one channel, a channel far off, black.
    EXPECT_DOUBLE_EQ(qv::test::share_of(image, kColour), 5.0 / 10.0);
    EXPECT_DOUBLE_EQ(qv::test::share_of(image, 0x000000), 1.0 / 10.0);
    EXPECT_DOUBLE_EQ(qv::test::share_of(qv::test::WindowImage{}, kColour), 0.0);
}

// The colour dither moves shaded pixels by a step or two from frame to frame:
// that is no change. A square of the checkerboard turned from green to blue
// is, and pictures of different sizes are wholly different.
TEST(XWindowTest, ChangedShareCountsPixelsMovedBeyondTheDither) {
    qv::test::WindowImage before;
    before.width = 100;
    before.height = 10;
    before.pixels.assign(1000, 0xFF00FE00);
    qv::test::WindowImage after = before;
    for (size_t i = 0; i < after.pixels.size(); i += 2) after.pixels[i] = 0xFF01FC01;  // dithered
    EXPECT_EQ(qv::test::changed_share(before, after), 0.0);
    for (size_t i = 0; i < 50; ++i) after.pixels[i] = 0xFF0000FE;  // blue over green
    EXPECT_DOUBLE_EQ(qv::test::changed_share(before, after), 0.05);
    EXPECT_DOUBLE_EQ(qv::test::changed_share(before, after, 255), 0.0);
    after.pixels.resize(900);
    EXPECT_EQ(qv::test::changed_share(before, after), 1.0);
}

}  // namespace x_window_test
