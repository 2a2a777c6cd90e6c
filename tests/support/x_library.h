// Xlib and its XTEST extension as the tests use them: opened at run time
// (libX11.so.6 as SDL opens it, libXtst.so.6), so that no test program links
// them. A source that includes this header includes X11's own, whose macros
// (None, Bool, Status) would break the files after it in a unity batch: such a
// source spells one X11 include itself, so that the batches compile it alone.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <string>

namespace qv::test {

struct XLibrary {
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XSync) sync = nullptr;
    decltype(&XFree) free = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XChangeProperty) changeProperty = nullptr;
    decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype(&XChangeWindowAttributes) changeWindowAttributes = nullptr;
    decltype(&XGetImage) getImage = nullptr;
    decltype(&XCreateSimpleWindow) createSimpleWindow = nullptr;
    decltype(&XDestroyWindow) destroyWindow = nullptr;
    decltype(&XMapWindow) mapWindow = nullptr;
    decltype(&XResizeWindow) resizeWindow = nullptr;
    decltype(&XSelectInput) selectInput = nullptr;
    decltype(&XCheckWindowEvent) checkWindowEvent = nullptr;
    decltype(&XCheckTypedWindowEvent) checkTypedWindowEvent = nullptr;
    decltype(&XSendEvent) sendEvent = nullptr;
    decltype(&XSetInputFocus) setInputFocus = nullptr;
    decltype(&XGetInputFocus) getInputFocus = nullptr;
    decltype(&XStringToKeysym) stringToKeysym = nullptr;
    decltype(&XKeysymToKeycode) keysymToKeycode = nullptr;
    decltype(&XSetErrorHandler) setErrorHandler = nullptr;
    // XTEST: input events made by the server as if a device had sent them.
    decltype(&XTestQueryExtension) testQueryExtension = nullptr;
    decltype(&XTestFakeKeyEvent) testFakeKeyEvent = nullptr;

    // Whether every call above was found.
    bool complete = false;
};

// Loaded once. From then on a failed request (a window that went away between
// two calls, a focus on a window not shown yet) only makes its call report
// failure: Xlib's own handler would end the test process, and the tests share
// their X server with other tests' windows, which come and go at any time.
const XLibrary& x_library();

// A connection to the X server `display` names (":N"; empty, the test's own
// DISPLAY), closed with the object; null when the library or the server is
// missing.
class XConnection {
public:
    explicit XConnection(const std::string& display);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* get() const { return display_; }
    explicit operator bool() const { return display_ != nullptr; }

private:
    Display* display_ = nullptr;
};

}  // namespace qv::test
