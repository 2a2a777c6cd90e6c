#include "tests/support/x_library.h"

#include <dlfcn.h>

#include <X11/Xlib.h>

namespace qv::test {
namespace {

int ignore_error(Display*, XErrorEvent*) { return 0; }

template <typename Function>
bool find(void* library, const char* name, Function& function) {
    function = library == nullptr ? nullptr : reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

XLibrary load() {
    XLibrary x;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    bool all = find(xlib, "XOpenDisplay", x.openDisplay);
    all &= find(xlib, "XCloseDisplay", x.closeDisplay);
    all &= find(xlib, "XSync", x.sync);
    all &= find(xlib, "XFree", x.free);
    all &= find(xlib, "XQueryTree", x.queryTree);
    all &= find(xlib, "XInternAtom", x.internAtom);
    all &= find(xlib, "XGetWindowProperty", x.getWindowProperty);
    all &= find(xlib, "XChangeProperty", x.changeProperty);
    all &= find(xlib, "XGetWindowAttributes", x.getWindowAttributes);
    all &= find(xlib, "XChangeWindowAttributes", x.changeWindowAttributes);
    all &= find(xlib, "XGetImage", x.getImage);
    all &= find(xlib, "XCreateSimpleWindow", x.createSimpleWindow);
    all &= find(xlib, "XDestroyWindow", x.destroyWindow);
    all &= find(xlib, "XMapWindow", x.mapWindow);
    all &= find(xlib, "XResizeWindow", x.resizeWindow);
    all &= find(xlib, "XSelectInput", x.selectInput);
    all &= find(xlib, "XCheckWindowEvent", x.checkWindowEvent);
    all &= find(xlib, "XCheckTypedWindowEvent", x.checkTypedWindowEvent);
    all &= find(xlib, "XSendEvent", x.sendEvent);
    all &= find(xlib, "XSetInputFocus", x.setInputFocus);
    all &= find(xlib, "XGetInputFocus", x.getInputFocus);
    all &= find(xlib, "XStringToKeysym", x.stringToKeysym);
    all &= find(xlib, "XKeysymToKeycode", x.keysymToKeycode);
    all &= find(xlib, "XSetErrorHandler", x.setErrorHandler);
    all &= find(xtst, "XTestQueryExtension", x.testQueryExtension);
    all &= find(xtst, "XTestFakeKeyEvent", x.testFakeKeyEvent);
    x.complete = all;
    if (x.setErrorHandler != nullptr) x.setErrorHandler(ignore_error);
    return x;
}

}  // namespace

const XLibrary& x_library() {
    static const XLibrary x = load();
    return x;
}

XConnection::XConnection(const std::string& display) {
    const XLibrary& x = x_library();
    if (x.openDisplay != nullptr) display_ = x.openDisplay(display.empty() ? nullptr : display.c_str());
}

XConnection::~XConnection() {
    if (display_ != nullptr) x_library().closeDisplay(display_);
}

}  // namespace qv::test
