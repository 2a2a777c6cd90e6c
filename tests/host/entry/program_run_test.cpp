// The whole program from start-up to shutdown: the fixture programs (the
// synthetic image; a boot entry that returns at once, or the real boot) in a
// real window on the software Vulkan device with the validation layer, SDL's
// dummy audio.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/synthetic_rom.h"
#include "tests/support/temp_dir.h"

// Xlib's macros (None, Bool, ...) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qv {
namespace {

// Xlib as SDL loads it; the test takes only the calls that find a window.
struct Xlib {
    decltype(&XOpenDisplay) openDisplay = nullptr;
    decltype(&XCloseDisplay) closeDisplay = nullptr;
    decltype(&XQueryTree) queryTree = nullptr;
    decltype(&XInternAtom) internAtom = nullptr;
    decltype(&XGetWindowProperty) getWindowProperty = nullptr;
    decltype(&XGetWindowAttributes) getWindowAttributes = nullptr;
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
        free = reinterpret_cast<decltype(free)>(dlsym(library, "XFree"));
    }
};

// The size of the top-level window the process owns, once it has one.
std::optional<std::pair<int, int>> window_size_of(pid_t pid) {
    static const Xlib x;
    if (x.openDisplay == nullptr) return std::nullopt;
    Display* display = x.openDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    std::optional<std::pair<int, int>> size;
    const Atom pid_atom = x.internAtom(display, "_NET_WM_PID", True);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (pid_atom != 0 && x.queryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && !size; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (x.getWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                    &after, &data) == Success &&
                data != nullptr) {
                const bool ours = items == 1 && format == 32 &&
                                  *reinterpret_cast<unsigned long*>(data) == static_cast<unsigned long>(pid);
                x.free(data);
                XWindowAttributes attributes{};
                if (ours && x.getWindowAttributes(display, children[i], &attributes) != 0) {
                    size = std::pair(attributes.width, attributes.height);
                }
            }
        }
        if (children != nullptr) x.free(children);
    }
    x.closeDisplay(display);
    return size;
}

std::pair<int, int> wait_for_window(const test::RunningProgram& program) {
    for (;;) {
        if (std::optional<std::pair<int, int>> size = window_size_of(program.pid())) return *size;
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

// The synthetic image holds code but no game data: once the main thread runs, the
// boot goes as far as the translated code and the zeroed data allow, and ends with
// a fatal event (code not built yet, or a guest read the empty data steers out of
// guest memory), never with a crash.
TEST_F(ProgramRunTest, TheRealBootStartsTheIdleAndMainThreadsAndEndsAtAFatalEvent) {
    const test::ProgramResult result =
        test::run_program(test::fixture_game_program_path(), arguments({"--seconds", "10"}), environment());
    EXPECT_EQ(result.exit_code, 71) << result.err;
    const size_t idle = position(result.err, "{\"event\":\"guest_thread\",\"entry\":\"0x80244870\"}\n");
    const size_t main = position(result.err, "{\"event\":\"guest_thread\",\"entry\":\"0x80244930\"}\n");
    const size_t fatal = position(result.err, "{\"event\":\"fatal\",\"symbol\":\"");
    EXPECT_LT(idle, main);
    EXPECT_LT(main, fatal);
}

}  // namespace
}  // namespace qv
