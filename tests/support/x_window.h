// A started program's window on the X server, as a person sees it: found by
// the process id its _NET_WM_PID property names, then its size, some of its
// pixels or its whole picture (0xRRGGBB), the picture kept as a PNG, and the
// window closed as a window manager closes it.
//
// `display` names the X server (":N", an XServer's); empty, the test's own
// DISPLAY. The window keeps its own contents from the first read on (backing
// store "Always"): windows of tests running beside this one on the same
// server may cover it, and a covered part would read as the window on top.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qv::test {

class RunningProgram;

// The X id of the process's top-level window, once it has one.
std::optional<unsigned long> find_window(pid_t pid, const std::string& display = {});

// The window's size and the colours of the given pixels, in their order.
struct WindowRead {
    std::pair<int, int> size{0, 0};
    std::vector<uint32_t> pixels;
};
std::optional<WindowRead> read_window(pid_t pid, const std::vector<std::pair<int, int>>& points = {},
                                      const std::string& display = {});

// The window's size once the program shows it; {0, 0} when it ended first.
std::pair<int, int> wait_for_window(const RunningProgram& program, const std::string& display = {});

// The whole window's pixels, row by row.
struct WindowImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
std::optional<WindowImage> grab_window(pid_t pid, const std::string& display = {});

// Resizes the process's window to width x height, as a player does by
// dragging its corner (the tests' X servers run no window manager, so the
// server resizes it at once); true once the window has that size. The program
// sees the change as any resize and fits its picture to the new size.
bool resize_window(pid_t pid, int width, int height, const std::string& display = {});

// Each channel of the two colours within `tolerance` of the other's.
bool colours_within(uint32_t shown, uint32_t expected, int tolerance);

// Each channel within a small step of the expected colour's (the window's
// pixels come through a scaling pass).
bool near_colour(uint32_t shown, uint32_t expected);

// The share of the picture's pixels near the colour.
double share_of(const WindowImage& image, uint32_t rgb);

// The share of pixels that differ between two pictures of one size by more
// than `tolerance` in a colour channel (1 for pictures of different sizes).
// The renderer's colour dither moves a shaded pixel by a step or two from
// one frame to the next; that is no change of the view.
double changed_share(const WindowImage& a, const WindowImage& b, int tolerance = 8);

// Keeps the picture as an RGB PNG; a test failure when it cannot.
void write_png(const std::filesystem::path& path, const WindowImage& image);

// Closes the process's window as a window manager does when the player
// clicks its close button: a WM_DELETE_WINDOW message of the WM_PROTOCOLS
// client message, sent to the window through the X server, which asks the
// program to close it. False, with nothing sent, when there is no such
// window or it does not take part in that protocol (its WM_PROTOCOLS
// property does not list WM_DELETE_WINDOW: a window manager would then end
// the client instead).
bool close_window(pid_t pid, const std::string& display = {});

}  // namespace qv::test
