// The whole program from start-up to shutdown: the fixture programs (the
// synthetic image; a boot entry that returns at once, or the real boot) in a
// real window on the software Vulkan device with the validation layer, SDL's
// dummy audio.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixture_frame_boot.h"
#include "tests/support/run_program.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_dir.h"

// Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace qv {
namespace {

// Xlib as SDL loads it; the test takes only the calls that find a window, keep
// its contents and read its pixels.
struct Xlib {
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
    decltype(&XGetImage) getImage = nullptr;
    decltype(&XChangeWindowAttributes) changeWindowAttributes = nullptr;
    decltype(&XFree) free = nullptr;

    Xlib() {
        void* library = dlopen("libX11.so.6", RTLD_NOW);
        if (library == nullptr) return;
        openDisplay = reinterpret_cast<decltype(openDisplay)>(dlsym(library, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<decltype(closeDisplay)>(dlsym(library, "XCloseDisplay"));
        queryTree = reinterpret_cast<decltype(queryTree)>(dlsym(library, "XQueryTree"));
        internAtom = reinterpret_cast<decltype(internAtom)>(dlsym(library, "XInternAtom"));
        getWindowProperty = reinterpret_cast<decltype(getWindowProperty)>(dlsym(library, "XGetWindowProperty"));
        getWindowAttributes = reinterpret_cast<decltype(getWindowAttributes)>(dlsym(library, "XGetWindowAttributes"));
        getImage = reinterpret_cast<decltype(getImage)>(dlsym(library, "XGetImage"));
        changeWindowAttributes =
            reinterpret_cast<decltype(changeWindowAttributes)>(dlsym(library, "XChangeWindowAttributes"));
        free = reinterpret_cast<decltype(free)>(dlsym(library, "XFree"));
    }
};

const Xlib& xlib() {
    static const Xlib x;
    return x;
}

// The top-level window the process owns, once it has one.
std::optional<Window> window_of(Display* display, pid_t pid) {
    const Xlib& x = xlib();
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

// What the process's window tells: its size, or the colour (0xRRGGBB) of the given pixels.
// The window keeps its own contents from the first read on (backing store
// "Always"): windows of tests running beside this one on the same X server
// may cover it, and a covered part would read as the window on top.
struct WindowRead {
    std::pair<int, int> size{0, 0};
    std::vector<uint32_t> pixels;
};

std::optional<WindowRead> read_window(pid_t pid, const std::vector<std::pair<int, int>>& points = {}) {
    const Xlib& x = xlib();
    if (x.openDisplay == nullptr) return std::nullopt;
    Display* display = x.openDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    std::optional<WindowRead> read;
    XWindowAttributes attributes{};
    if (const std::optional<Window> window = window_of(display, pid);
        window && x.getWindowAttributes(display, *window, &attributes) != 0) {
        read = WindowRead{{attributes.width, attributes.height}, {}};
        if (attributes.backing_store != Always && x.changeWindowAttributes != nullptr) {
            XSetWindowAttributes keep{};
            keep.backing_store = Always;
            x.changeWindowAttributes(display, *window, CWBackingStore, &keep);
        }
        for (const auto& [px, py] : points) {
            XImage* image = x.getImage(display, *window, px, py, 1, 1, AllPlanes, ZPixmap);
            if (image == nullptr) {
                read.reset();
                break;
            }
            read->pixels.push_back(static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF);
            XDestroyImage(image);
        }
    }
    x.closeDisplay(display);
    return read;
}

std::pair<int, int> wait_for_window(const test::RunningProgram& program) {
    for (;;) {
        if (std::optional<WindowRead> read = read_window(program.pid())) return read->size;
        if (!program.running()) return {0, 0};
        usleep(10000);
    }
}

class ProgramRunTest : public ::testing::Test {
protected:
    ProgramRunTest() { test::write_test_file(inputs / "game.z64", test::make_synthetic_rom()); }

    std::map<std::string, std::string> environment() const {
        return {{"QUARVAK_DATA_DIR", data.path().string()},
                {"XDG_DATA_HOME", user.path().string()},
                {"SDL_AUDIODRIVER", "dummy"},
                {"VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json"},
                {"VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation"}};
    }
    std::vector<std::string> arguments(std::vector<std::string> more) const {
        std::vector<std::string> args = {"--rom", (inputs / "game.z64").string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    static size_t position(const std::string& text, const std::string& what) {
        const size_t found = text.find(what);
        EXPECT_NE(found, std::string::npos) << what << " missing in:\n" << text;
        return found;
    }

    static void expect_shutdown_summary(const test::ProgramResult& result) {
        EXPECT_EQ(result.exit_code, 72) << result.err;  // no graphics task ran
        const size_t probe_end = position(result.err, "{\"event\":\"probe_end\",\"vi\":");
        const size_t summary = position(result.err, "{\"event\":\"audio_summary\",\"hz\":");
        EXPECT_LT(probe_end, summary);
        EXPECT_EQ(result.out.find("Validation Error"), std::string::npos) << result.out;
        EXPECT_EQ(result.err.find("Validation Error"), std::string::npos) << result.err;
    }

    test::TempDir inputs;
    test::TempDir data;
    test::TempDir user;
};

TEST_F(ProgramRunTest, StartsTheRendererAndTheGameAndEndsAtTheTimeLimit) {
    // The metrics report needs 120 retraces; six seconds leave room for a
    // loaded machine whose retraces run late.
    test::RunningProgram program(test::fixture_program_path(), arguments({"--seconds", "6"}), environment());
    ASSERT_TRUE(program.wait_for_err("\"event\":\"native_entry\"")) << program.err();
    EXPECT_EQ(wait_for_window(program), std::pair(1280, 720));
    const test::ProgramResult result = program.finish();

    const size_t ready = position(result.err, "{\"event\":\"kiln_device_ready\",\"gpu\":\"llvmpipe");
    const size_t entry = position(result.err,
                                  "{\"event\":\"native_entry\",\"entry\":\"0x802447C0\",\"scale\":3.0,\"wide_"
                                  "requested\":true,\"refresh_requested\":120}\n");
    const size_t progress = position(result.err, "{\"event\":\"progress\",\"vi\":");
    const size_t metrics =
        position(result.err,
                 "{\"event\":\"kiln_metrics\",\"width\":0,\"height\":0,\"target_rate\":0,"
                 "\"original_rate\":0,\"interpolated_count_snapshot\":0,\"presented_snapshot\":0}\n");
    EXPECT_LT(ready, entry);
    EXPECT_LT(entry, progress);
    EXPECT_LT(progress, metrics);
    position(result.err, "{\"event\":\"kiln_render_cost\",\"vi\":");
    EXPECT_NE(result.out.find("Device Name: llvmpipe"), std::string::npos) << result.out;
    expect_shutdown_summary(result);
    // The renderer's user folder is made, but its configuration file is not used.
    EXPECT_TRUE(std::filesystem::is_directory(user / "quarvak-feasibility"));
    EXPECT_FALSE(std::filesystem::exists(user / "quarvak-feasibility" / "kiln.json"));
}

TEST_F(ProgramRunTest, TheOriginalAspectWindowEndsOnATerminationSignal) {
    test::RunningProgram program(test::fixture_program_path(), arguments({"--original-aspect"}), environment());
    ASSERT_TRUE(program.wait_for_err("\"event\":\"progress\"")) << program.err();
    EXPECT_EQ(wait_for_window(program), std::pair(960, 720));
    kill(program.pid(), SIGTERM);
    const test::ProgramResult result = program.finish();
    EXPECT_NE(result.err.find("\"wide_requested\":false"), std::string::npos) << result.err;
    expect_shutdown_summary(result);
}

// Each channel within a small step of the expected colour's (the window's
// pixels come through a scaling pass).
bool near_colour(uint32_t shown, uint32_t expected) {
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>((shown >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > 8) return false;
    }
    return true;
}

// The first visible frame end to end: the frame program's F3D list goes
// through the SP task bridges to the renderer, its image through the VI
// bridges to the window, at the console's own 320x240. The first full sync
// waits for the uber pipelines, which lavapipe builds in seconds on the
// sanitized build, and in minutes on a machine busy with other work. The
// test leaves as soon as the picture is on the window; the run's own limit
// only bounds a run that never shows it, so it is generous, and the run is
// ended with a termination signal once everything was seen.
TEST_F(ProgramRunTest, TheFrameBootsPictureReachesTheWindow) {
    test::RunningProgram program(test::fixture_frames_program_path(),
                                 arguments({"--original-aspect", "--scale", "1", "--refresh", "0", "--seconds", "240"}),
                                 environment());
    ASSERT_TRUE(program.wait_for_err("gfx begin seq=1 ")) << program.err();
    // The window's centre lies inside the triangle, a point near its top-left
    // corner on the fill.
    const std::vector<std::pair<int, int>> points = {{480, 360}, {24, 24}};
    std::optional<WindowRead> shown;
    while (program.running()) {
        shown = read_window(program.pid(), points);
        if (shown && shown->pixels.size() == 2 && near_colour(shown->pixels[0], test::kFrameBootTriangleRgb) &&
            near_colour(shown->pixels[1], test::kFrameBootFillRgb)) {
            break;
        }
        usleep(20000);
    }
    const std::string metrics_line = "{\"event\":\"kiln_metrics\",\"width\":320,\"height\":240,";
    EXPECT_TRUE(program.wait_for_err(metrics_line));
    kill(program.pid(), SIGTERM);
    const test::ProgramResult result = program.finish();
    ASSERT_TRUE(shown && shown->pixels.size() == 2) << result.err;
    EXPECT_EQ(shown->size, std::pair(960, 720));
    EXPECT_PRED2(near_colour, shown->pixels[0], test::kFrameBootTriangleRgb) << std::hex << shown->pixels[0];
    EXPECT_PRED2(near_colour, shown->pixels[1], test::kFrameBootFillRgb) << std::hex << shown->pixels[1];

    EXPECT_EQ(result.exit_code, 0) << result.err;
    const size_t begin = position(result.err, "gfx begin seq=1 ucode=80130000 list=80132000\n");
    EXPECT_LT(begin, position(result.err, metrics_line));
    EXPECT_EQ(result.err.find("\"event\":\"fatal\""), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("Validation Error"), std::string::npos) << result.out;
    EXPECT_EQ(result.err.find("Validation Error"), std::string::npos) << result.err;
}

// The game states the "guest_state" events report, in order (a line may carry
// another thread's unfinished print before the event).
std::vector<std::pair<uint32_t, uint32_t>> reported_states(const std::string& err) {
    std::vector<std::pair<uint32_t, uint32_t>> states;
    const std::string event = "{\"event\":\"guest_state\",";
    for (size_t at = err.find(event); at != std::string::npos; at = err.find(event, at + 1)) {
        const size_t hi = err.find("\"state_hi\":", at);
        unsigned state_hi = 0, state_lo = 0;
        if (hi == std::string::npos ||
            std::sscanf(err.c_str() + hi, "\"state_hi\":%u,\"state_lo\":%u", &state_hi, &state_lo) != 2) {
            ADD_FAILURE() << "unreadable guest_state event at " << at;
            continue;
        }
        states.emplace_back(state_hi, state_lo);
    }
    return states;
}

// Whether the states run through (0, 0x10), then (0, 0x20), then the attract
// demo's state (0, 0x2).
bool reaches_the_demo(const std::vector<std::pair<uint32_t, uint32_t>>& states) {
    const std::pair<uint32_t, uint32_t> first{0, 0x10}, second{0, 0x20}, demo{0, 0x2};
    const auto at_first = std::find(states.begin(), states.end(), first);
    const auto at_second = std::find(at_first, states.end(), second);
    return std::find(at_second, states.end(), demo) != states.end();
}

// The real boot on the synthetic image and its game data, on the software
// device. The first frame waits for the uber pipelines and every frame is
// drawn by lavapipe on the sanitized build, so these runs take minutes; the
// run's own limit only bounds a run that never gets there. A run that ends on
// its own must end at code not built yet.
class IntroScreensRunTest : public ProgramRunTest {
protected:
    // Where the image's game data ends: a few frames into the demo the cell
    // visibility test submits its graphics task with the microcode variant
    // that writes its output to memory, which the image does not carry.
    static constexpr const char* kEndOfImage =
        "{\"event\":\"fatal\",\"symbol\":\"unsupported_graphics_ucode\",\"address\":\"0x802E77B0\"";

    using States = std::vector<std::pair<uint32_t, uint32_t>>;

    // Runs the game program until `reached` holds for the reported states,
    // then ends it with a termination signal.
    test::ProgramResult run_until(bool (*reached)(const States&)) {
        std::map<std::string, std::string> env = environment();
        env["QV_TRACE_GAMEPLAY"] = "1";
        test::RunningProgram program(
            test::fixture_game_program_path(),
            arguments({"--original-aspect", "--scale", "1", "--refresh", "0", "--seconds", "900"}), env);
        while (program.running() && !reached(reported_states(program.err()))) usleep(200000);
        if (program.running()) kill(program.pid(), SIGTERM);
        test::ProgramResult result = program.finish();

        const size_t idle = position(result.err, "{\"event\":\"guest_thread\",\"entry\":\"0x80244870\"}\n");
        const size_t main = position(result.err, "{\"event\":\"guest_thread\",\"entry\":\"0x80244930\"}\n");
        EXPECT_LT(idle, main);
        if (const size_t fatal = result.err.find("{\"event\":\"fatal\""); fatal != std::string::npos) {
            const bool not_built = result.err.find("{\"event\":\"fatal\",\"symbol\":\"not_built:") == fatal;
            const bool end_of_image = result.err.find(kEndOfImage) == fatal &&
                                      reached(reported_states(result.err.substr(0, fatal)));
            EXPECT_TRUE(not_built || end_of_image) << result.err;
        }
        return result;
    }
};

// The boot, the audio start-up and the mode switch read their data from the
// image; the game loop runs the first intro screen (0, 0x10) with resource
// pack 1 and its two images, then the second (0, 0x20) with pack 2, 250
// frames each, and then enters the state that follows them, (0x4000000, 0),
// whose entry work goes on to the attract demo's state (0, 0x2): it loads the
// controller display, the demo bank, the banner and the demo's level (level
// 3), starts the level with the driver restored from the demo's snapshot and
// plays the demo's frames until the image's data ends.
TEST_F(IntroScreensRunTest, TheRealBootRunsBothIntroScreensAndTheAttractDemoAfterThem) {
    const test::ProgramResult result = run_until(reaches_the_demo);
    EXPECT_TRUE(reaches_the_demo(reported_states(result.err))) << result.err;
}

}  // namespace
}  // namespace qv
