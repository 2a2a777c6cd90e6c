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

#include <stb_image_write.h>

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

// The whole window's pixels (0xRRGGBB), row by row.
struct WindowImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

std::optional<WindowImage> grab_window(pid_t pid) {
    const Xlib& x = xlib();
    if (x.openDisplay == nullptr) return std::nullopt;
    Display* display = x.openDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    std::optional<WindowImage> grabbed;
    XWindowAttributes attributes{};
    if (const std::optional<Window> window = window_of(display, pid);
        window && x.getWindowAttributes(display, *window, &attributes) != 0) {
        if (XImage* image =
                x.getImage(display, *window, 0, 0, static_cast<unsigned>(attributes.width),
                           static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)) {
            WindowImage read{attributes.width, attributes.height, {}};
            read.pixels.reserve(static_cast<size_t>(read.width) * static_cast<size_t>(read.height));
            for (int py = 0; py < read.height; ++py) {
                for (int px = 0; px < read.width; ++px) {
                    read.pixels.push_back(static_cast<uint32_t>(XGetPixel(image, px, py)) & 0xFFFFFF);
                }
            }
            XDestroyImage(image);
            grabbed = std::move(read);
        }
    }
    x.closeDisplay(display);
    return grabbed;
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

// The share of the window's pixels near the colour.
double share_of(const WindowImage& image, uint32_t rgb) {
    if (image.pixels.empty()) return 0.0;
    const auto near = std::count_if(image.pixels.begin(), image.pixels.end(),
                                    [&](uint32_t pixel) { return near_colour(pixel, rgb); });
    return static_cast<double>(near) / static_cast<double>(image.pixels.size());
}

// The 16-bit stereo samples of the audio capture and its rate.
struct Capture {
    uint32_t rate = 0;
    std::vector<int16_t> left;
};

Capture read_capture(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = test::read_test_file(path);
    Capture capture;
    auto le32 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    constexpr size_t kHeader = 44;
    if (bytes.size() < kHeader) return capture;
    capture.rate = le32(24);
    const size_t data = std::min<size_t>(le32(40), bytes.size() - kHeader);
    for (size_t at = kHeader; at + 4 <= kHeader + data; at += 4) {
        capture.left.push_back(static_cast<int16_t>(bytes[at] | bytes[at + 1] << 8));
    }
    return capture;
}

// The loudest stretch's tone: its peak, and its frequency from the rising
// zero crossings of the 0.25 s around the loudest sample.
struct Tone {
    int peak = 0;
    double hz = 0.0;
};

Tone tone_of(const Capture& capture) {
    Tone tone;
    size_t loudest = 0;
    for (size_t i = 0; i < capture.left.size(); ++i) {
        if (std::abs(capture.left[i]) > tone.peak) {
            tone.peak = std::abs(capture.left[i]);
            loudest = i;
        }
    }
    if (tone.peak == 0 || capture.rate == 0) return tone;
    const size_t span = capture.rate / 4;
    const size_t begin = loudest > span / 2 ? loudest - span / 2 : 0;
    const size_t end = std::min(capture.left.size(), begin + span);
    double mean = 0.0;
    for (size_t i = begin; i < end; ++i) mean += capture.left[i];
    mean /= static_cast<double>(end - begin);
    size_t first = 0, last = 0, crossings = 0;
    for (size_t i = begin + 1; i < end; ++i) {
        if (capture.left[i - 1] < mean && capture.left[i] >= mean) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings > 1) {
        tone.hz = static_cast<double>(crossings - 1) * capture.rate / static_cast<double>(last - first);
    }
    return tone;
}

// Presents of the "kiln_actual_frames" lines in the text.
unsigned presents_in(const std::string& text) {
    unsigned presents = 0;
    const std::string field = "\"successful_present_submissions\":";
    for (size_t p = text.find(field); p != std::string::npos; p = text.find(field, p + 1)) {
        unsigned n = 0;
        if (std::sscanf(text.c_str() + p + field.size(), "%u", &n) == 1) presents += n;
    }
    return presents;
}

// The real boot on the synthetic image and its game data, on the software
// device. The first frame waits for the uber pipelines and every frame is
// drawn by lavapipe on the sanitized build, so these runs take minutes; the
// run's own limit only bounds a run that never gets there. A run that ends on
// its own must end at code not built yet. The window's picture at each state
// and the audio capture are kept in the test's output folder
// (IntroScreensRunTest below the working directory) for a person to look at.
class IntroScreensRunTest : public ProgramRunTest {
protected:
    using State = std::pair<uint32_t, uint32_t>;

    // A state of the road and what the window shows in it: colours the image
    // put there, each on at least the given share of the window.
    struct Stop {
        State state;
        const char* name;
        std::vector<std::pair<uint32_t, double>> colours;
    };

    std::filesystem::path output_folder() const {
        const std::filesystem::path folder = std::filesystem::current_path() / "IntroScreensRunTest";
        std::filesystem::create_directories(folder);
        return folder;
    }
};

// The boot, the audio start-up and the mode switch read their data from the
// image; the game loop runs the first intro screen (0, 0x10) with resource
// pack 1's model turning and its two images over the background that fades to
// grey, then the second (0, 0x20) with pack 2's, 250 frames each, with their
// sound cues from
// the effects bank, and then enters the state that follows them,
// (0x4000000, 0), whose entry work goes on to the attract demo's state
// (0, 0x2): it loads the controller display, the demo bank, the banner and
// the demo's level (level 3), starts the level with the driver restored from
// the demo's snapshot and plays the demo's frames, which reach the window.
TEST_F(IntroScreensRunTest, TheRealBootRunsBothIntroScreensAndTheAttractDemoAfterThem) {
    const std::vector<Stop> stops = {
        {{0, 0x10}, "intro_1", {{test::kSyntheticIntroBackgroundRgb, 0.3}, {test::kSyntheticPackModelRgb[0], 0.002}}},
        {{0, 0x20}, "intro_2", {{test::kSyntheticPackModelRgb[1], 0.002}}},
        {{0, 0x2}, "demo", {}},
    };
    constexpr unsigned kDemoPresents = 20;
    const std::filesystem::path folder = output_folder();
    const std::filesystem::path wav = folder / "audio.wav";
    std::map<std::string, std::string> env = environment();
    env["QV_TRACE_GAMEPLAY"] = "1";
    env["QV_TRACE_RENDER"] = "1";
    test::RunningProgram program(test::fixture_game_program_path(),
                                 arguments({"--original-aspect", "--scale", "1", "--refresh", "0", "--seconds",
                                            "1200", "--capture-audio", wav.string()}),
                                 env);
    // At each stop, in order, the window is read until it shows the stop's
    // colours or the game moved on; the picture that showed them (else the
    // last one read) is kept.
    size_t stop = 0;
    std::vector<bool> shown(stops.size(), false);
    size_t demo_from = std::string::npos;
    while (program.running() && stop < stops.size()) {
        const std::vector<State> states = reported_states(program.err());
        if (std::find(states.begin(), states.end(), stops[stop].state) == states.end()) {
            usleep(200000);
            continue;
        }
        const bool last = stop + 1 == stops.size();
        if (last) demo_from = program.err().size();
        std::optional<WindowImage> picture;
        while (program.running() && reported_states(program.err()).back() == stops[stop].state) {
            if (!shown[stop]) {
                picture = grab_window(program.pid());
                shown[stop] = picture && std::all_of(stops[stop].colours.begin(), stops[stop].colours.end(),
                                                     [&](const auto& c) { return share_of(*picture, c.first) >= c.second; });
                if (shown[stop]) write_png(folder / (std::string(stops[stop].name) + ".png"), *picture);
            }
            if (last && shown[stop] && presents_in(program.err().substr(demo_from)) >= kDemoPresents) break;
            usleep(500000);
        }
        if (picture && !shown[stop]) write_png(folder / (std::string(stops[stop].name) + ".png"), *picture);
        ++stop;
    }
    if (program.running()) kill(program.pid(), SIGTERM);
    const test::ProgramResult result = program.finish();
    std::printf("pictures and audio in %s\n", folder.c_str());

    const size_t idle = position(result.err, "{\"event\":\"guest_thread\",\"entry\":\"0x80244870\"}\n");
    const size_t main = position(result.err, "{\"event\":\"guest_thread\",\"entry\":\"0x80244930\"}\n");
    EXPECT_LT(idle, main);
    if (const size_t fatal = result.err.find("{\"event\":\"fatal\""); fatal != std::string::npos) {
        EXPECT_EQ(result.err.find("{\"event\":\"fatal\",\"symbol\":\"not_built:"), fatal) << result.err;
    }
    std::vector<State> order;
    for (const State& state : reported_states(result.err)) {
        if (order.empty() || order.back() != state) order.push_back(state);
    }
    auto at = order.begin();
    for (const Stop& s : stops) {
        at = std::find(at, order.end(), s.state);
        EXPECT_NE(at, order.end()) << s.name << " not reached in order:\n" << result.err;
    }
    for (size_t i = 0; i < stops.size(); ++i) EXPECT_TRUE(shown[i]) << stops[i].name << " not shown";

    // Frames reached the window while the demo played.
    ASSERT_NE(demo_from, std::string::npos);
    EXPECT_GE(presents_in(result.err.substr(demo_from)), kDemoPresents);

    // The intro screens' sound cues play the effects bank's tone.
    const Tone tone = tone_of(read_capture(wav));
    EXPECT_GT(tone.peak, 4000);
    EXPECT_NEAR(tone.hz, test::kSyntheticToneHz, test::kSyntheticToneHz * 0.03);
}

}  // namespace
}  // namespace qv
