// An X server of the test's own: Xvfb with one 1280x1024 screen at 24 bits and
// no window manager, ended with the object. A run whose keys must reach its
// program alone shows its window there: the tests otherwise share one server,
// where every SDL window takes the input focus when it shows (without a window
// manager SDL sets it itself), so keys sent there reach whichever program
// showed last, and a key meant for one test could steer another.
#pragma once

#include <sys/types.h>

#include <string>

namespace qv::test {

class XServer {
public:
    // Starts the server and waits until it takes connections; throws
    // std::runtime_error when it cannot be started.
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // The display name (":N") for DISPLAY and the window and key helpers.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace qv::test
