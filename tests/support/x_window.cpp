#include "tests/support/x_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "tests/support/run_program.h"

#include <stb_image_write.h>

// After the others: Xlib's macros (None, Bool, ...) would break them.
#include <X11/Xatom.h>

#include "tests/support/x_library.h"

namespace qv::test {
namespace {

std::optional<Window> window_of(Display* display, pid_t pid) {
    const XLibrary& x = x_library();
    std::optional<Window> found;
    const Atom pid_atom = x.internAtom(display, "_NET_WM_PID", True);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (pid_atom != 0 && x.queryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (x.getWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                    &after, &data) == Success &&
                data != nullptr) {
                if (items == 1 && format == 32 &&
                    *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid)) {
                    found = children[i];
                }
                x.free(data);
            }
        }
        if (children != nullptr) x.free(children);
    }
    return found;
}

// The process's window and its attributes; from then on it keeps its own contents.
std::optional<std::pair<Window, XWindowAttributes>> shown_window(Display* display, pid_t pid) {
    const XLibrary& x = x_library();
    const std::optional<Window> window = window_of(display, pid);
    XWindowAttributes attributes{};
    if (!window || x.getWindowAttributes(display, *window, &attributes) == 0) return std::nullopt;
    if (attributes.backing_store != Always) {
        XSetWindowAttributes keep{};
        keep.backing_store = Always;
        x.changeWindowAttributes(display, *window, CWBackingStore, &keep);
    }
    return std::pair(*window, attributes);
}

// Whether the window's WM_PROTOCOLS property lists the atom.
bool takes_protocol(Display* display, Window window, Atom protocols, Atom protocol) {
    const XLibrary& x = x_library();
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool listed = false;
    if (x.getWindowProperty(display, window, protocols, 0, 32, False, XA_ATOM, &type, &format, &items, &after,
                            &data) == Success &&
        data != nullptr) {
        const auto* atoms = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; format == 32 && i < items && !listed; ++i) listed = atoms[i] == protocol;
        x.free(data);
    }
    return listed;
}

}  // namespace

std::optional<unsigned long> find_window(pid_t pid, const std::string& display) {
    const XConnection connection(display);
    if (!connection) return std::nullopt;
    return window_of(connection.get(), pid);
}

std::optional<WindowRead> read_window(pid_t pid, const std::vector<std::pair<int, int>>& points,
                                      const std::string& display) {
    const XConnection connection(display);
    if (!connection) return std::nullopt;
    const auto window = shown_window(connection.get(), pid);
    if (!window) return std::nullopt;
    const auto& [id, attributes] = *window;
    WindowRead read{{attributes.width, attributes.height}, {}};
    for (const auto& [px, py] : points) {
        XImage* image = x_library().getImage(connection.get(), id, px, py, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) return std::nullopt;
        read.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF);
        XDestroyImage(image);
    }
    return read;
}

std::pair<int, int> wait_for_window(const RunningProgram& program, const std::string& display) {
    for (;;) {
        if (std::optional<WindowRead> read = read_window(program.pid(), {}, display)) return read->size;
        if (!program.running()) return {0, 0};
        usleep(10000);
    }
}

std::optional<WindowImage> grab_window(pid_t pid, const std::string& display) {
    const XConnection connection(display);
    if (!connection) return std::nullopt;
    const auto window = shown_window(connection.get(), pid);
    if (!window) return std::nullopt;
    const auto& [id, attributes] = *window;
    XImage* image = x_library().getImage(connection.get(), id, 0, 0, static_cast<unsigned>(attributes.width),
                                         static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    WindowImage read{attributes.width, attributes.height, {}};
    read.pixels.resize(static_cast<size_t>(read.width) * static_cast<size_t>(read.height));
    uint32_t* out = read.pixels.data();
    // The server's usual 24-bit visual, four bytes a pixel in this host's
    // order, is copied row by row (the runs read whole windows many times a
    // second, and the test build does not optimise); any other layout pixel
    // by pixel through Xlib.
    const bool packed = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                        image->blue_mask == 0xFF && image->byte_order == LSBFirst &&
                        image->bytes_per_line >= 4 * read.width;
    for (int py = 0; py < read.height; ++py) {
        if (packed) {
            const auto* row = reinterpret_cast<const uint32_t*>(image->data + static_cast<ptrdiff_t>(py) *
                                                                                  image->bytes_per_line);
            for (const uint32_t* const end = row + read.width; row != end; ++row) *out++ = *row & 0xFFFFFF;
            continue;
        }
        for (int px = 0; px < read.width; ++px) *out++ = static_cast<uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFF;
    }
    XDestroyImage(image);
    return read;
}

bool resize_window(pid_t pid, int width, int height, const std::string& display) {
    const XLibrary& x = x_library();
    const XConnection connection(display);
    if (!connection) return false;
    const std::optional<Window> window = window_of(connection.get(), pid);
    if (!window) return false;
    x.resizeWindow(connection.get(), *window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    x.sync(connection.get(), False);
    XWindowAttributes attributes{};
    return x.getWindowAttributes(connection.get(), *window, &attributes) != 0 && attributes.width == width &&
           attributes.height == height;
}

bool colours_within(uint32_t shown, uint32_t expected, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((shown >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

bool near_colour(uint32_t shown, uint32_t expected) { return colours_within(shown, expected, 8); }

double share_of(const WindowImage& image, uint32_t rgb) {
    if (image.pixels.empty()) return 0.0;
    // near_colour's test written out over the channels: the runs read whole
    // windows many times a second, and the test build does not optimise.
    const int red = static_cast<int>(rgb >> 16 & 0xFF), green = static_cast<int>(rgb >> 8 & 0xFF),
              blue = static_cast<int>(rgb & 0xFF);
    const uint32_t* pixel = image.pixels.data();
    const uint32_t* const end = pixel + image.pixels.size();
    size_t near = 0;
    for (; pixel != end; ++pixel) {
        const int r = static_cast<int>(*pixel >> 16 & 0xFF) - red, g = static_cast<int>(*pixel >> 8 & 0xFF) - green,
                  b = static_cast<int>(*pixel & 0xFF) - blue;
        near += r >= -8 && r <= 8 && g >= -8 && g <= 8 && b >= -8 && b <= 8;
    }
    return static_cast<double>(near) / static_cast<double>(image.pixels.size());
}

double changed_share(const WindowImage& a, const WindowImage& b, int tolerance) {
    if (a.pixels.size() != b.pixels.size() || a.pixels.empty()) return 1.0;
    size_t changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) changed += colours_within(a.pixels[i], b.pixels[i], tolerance) ? 0 : 1;
    return static_cast<double>(changed) / static_cast<double>(a.pixels.size());
}

bool close_window(pid_t pid, const std::string& display) {
    const XLibrary& x = x_library();
    const XConnection connection(display);
    if (!connection) return false;
    const std::optional<Window> window = window_of(connection.get(), pid);
    if (!window) return false;
    const Atom protocols = x.internAtom(connection.get(), "WM_PROTOCOLS", False);
    const Atom delete_window = x.internAtom(connection.get(), "WM_DELETE_WINDOW", False);
    if (!takes_protocol(connection.get(), *window, protocols, delete_window)) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = *window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(delete_window);
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = x.sendEvent(connection.get(), *window, False, NoEventMask, &event) != 0;
    x.sync(connection.get(), False);
    return sent;
}

void write_png(const std::filesystem::path& path, const WindowImage& image) {
    std::vector<uint8_t> rgb;
    rgb.reserve(image.pixels.size() * 3);
    for (uint32_t pixel : image.pixels) {
        rgb.push_back(static_cast<uint8_t>(pixel >> 16));
        rgb.push_back(static_cast<uint8_t>(pixel >> 8));
        rgb.push_back(static_cast<uint8_t>(pixel));
    }
    EXPECT_NE(stbi_write_png(path.c_str(), image.width, image.height, 3, rgb.data(), image.width * 3), 0) << path;
}

}  // namespace qv::test
