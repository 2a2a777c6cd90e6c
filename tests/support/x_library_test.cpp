#include "tests/support/x_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/x_server.h"
#include "tests/support/x_window.h"

// Compiled alone: Xlib's macros would break the next file of a unity batch.
#include <X11/Xlib.h>

namespace x_library_test {

using qv::test::x_library;
using qv::test::XConnection;
using qv::test::XLibrary;

// A request on a window that another client destroyed meanwhile, as happens to
// the tests' lookups on a shared server, fails and the process goes on: Xlib's
// own handler would end the test program with it.
TEST(XLibraryTest, ARequestOnAWindowGoneMeanwhileFailsWithoutEndingTheProcess) {
    const XLibrary& x = x_library();
    ASSERT_TRUE(x.complete);
    const qv::test::XServer server;
    const XConnection connection(server.display());
    ASSERT_TRUE(connection);
    Display* display = connection.get();
    const Window gone = x.createSimpleWindow(display, DefaultRootWindow(display), 0, 0, 16, 16, 0, 0, 0);
    x.destroyWindow(display, gone);
    x.sync(display, False);

    XWindowAttributes attributes{};
    EXPECT_EQ(x.getWindowAttributes(display, gone, &attributes), 0);
    x.setInputFocus(display, gone, RevertToParent, CurrentTime);
    x.sync(display, False);
    EXPECT_FALSE(qv::test::find_window(getpid(), server.display()));
}

}  // namespace x_library_test
