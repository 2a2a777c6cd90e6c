// The whole program from start-up to shutdown: the fixture programs (the
// synthetic image; a boot entry that returns at once, or the real boot) in a
// real window on the software Vulkan device with the validation layer, SDL's
// dummy audio.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixture_frame_boot.h"
#include "tests/support/run_program.h"
#include "tests/support/whole_game_run.h"
#include "tests/support/x_window.h"

namespace qv {
namespace {

using test::near_colour;
using test::read_window;
using test::wait_for_window;
using test::WindowRead;

// How long a program may take to end once asked to: the renderer's own limit
// and room for a sanitized program on a loaded machine.
constexpr std::chrono::seconds kEndLimit{60};

enum class Ending { window_close, termination_signal };

struct Ended {
    test::ProgramResult result;
    bool in_time = false;  // the program ended by itself within kEndLimit
};

class ProgramRunTest : public test::WholeGameRun {
protected:
    // The program asked to end as a person (the window manager's close) or
    // the system (SIGTERM) asks it; one that is still running after the
    // limit is killed.
    static Ended end_program(test::RunningProgram& program, Ending ending) {
        if (ending == Ending::window_close) {
            EXPECT_TRUE(test::close_window(program.pid())) << "the window takes no close message";
        } else {
            kill(program.pid(), SIGTERM);
        }
        Ended ended;
        test::wait_until(program, [](const std::string&) { return false; }, kEndLimit);
        ended.in_time = !program.running();
        if (!ended.in_time) kill(program.pid(), SIGKILL);
        ended.result = program.finish();
        return ended;
    }
    // The shutdown's summary, then the renderer shut down in order before the
    // process ended, with the exit code that says whether a graphics task ran.
    static void expect_shutdown_summary(const test::ProgramResult& result, int exit_code = 72) {
        EXPECT_EQ(result.exit_code, exit_code) << result.err;
        const size_t probe_end = position(result.err, "{\"event\":\"probe_end\",\"vi\":");
        const size_t summary = position(result.err, "{\"event\":\"audio_summary\",\"hz\":");
        const size_t renderer = position(result.err, "{\"event\":\"renderer_shutdown\",\"result\":\"ended\",");
        EXPECT_LT(probe_end, summary);
        EXPECT_LT(summary, renderer);
        expect_validated(result);
    }
    // The frame boot's program, at the console's own 320x240 in a 960x720
    // window; its time limit only bounds a run that never shows its picture.
    test::RunningProgram start_frame_boot() const {
        return test::RunningProgram(
            test::fixture_frames_program_path(),
            arguments({"--original-aspect", "--scale", "1", "--refresh", "0", "--seconds", "240"}), environment());
    }
    // Waits for the frame boot's picture on the window: its triangle at the
    // centre, its fill near the top-left corner. None when the program ended first.
    static std::optional<WindowRead> wait_for_frame_boot_picture(const test::RunningProgram& program) {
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
        return shown;
    }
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
    const Ended ended = end_program(program, Ending::termination_signal);
    EXPECT_TRUE(ended.in_time) << ended.result.err;
    EXPECT_NE(ended.result.err.find("\"wide_requested\":false"), std::string::npos) << ended.result.err;
    expect_shutdown_summary(ended.result);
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
    test::RunningProgram program = start_frame_boot();
    ASSERT_TRUE(program.wait_for_err("gfx begin seq=1 ")) << program.err();
    const std::optional<WindowRead> shown = wait_for_frame_boot_picture(program);
    const std::string metrics_line = "{\"event\":\"kiln_metrics\",\"width\":320,\"height\":240,";
    EXPECT_TRUE(program.wait_for_err(metrics_line));
    const Ended ended = end_program(program, Ending::termination_signal);
    const test::ProgramResult& result = ended.result;
    EXPECT_TRUE(ended.in_time) << result.err;
    ASSERT_TRUE(shown && shown->pixels.size() == 2) << result.err;
    EXPECT_EQ(shown->size, std::pair(960, 720));
    EXPECT_PRED2(near_colour, shown->pixels[0], test::kFrameBootTriangleRgb) << std::hex << shown->pixels[0];
    EXPECT_PRED2(near_colour, shown->pixels[1], test::kFrameBootFillRgb) << std::hex << shown->pixels[1];

    const size_t begin = position(result.err, "gfx begin seq=1 ucode=80130000 list=80132000\n");
    EXPECT_LT(begin, position(result.err, metrics_line));
    expect_shutdown_summary(result, 0);
}

// The window's close while the frame boot draws every retrace ends the
// program by itself, the renderer shut down in order on the way.
TEST_F(ProgramRunTest, TheWindowsCloseEndsADrawingProgramWithTheRendererShutDown) {
    test::RunningProgram program = start_frame_boot();
    ASSERT_TRUE(program.wait_for_err("gfx begin seq=1 ")) << program.err();
    const std::optional<WindowRead> shown = wait_for_frame_boot_picture(program);
    ASSERT_TRUE(shown && shown->pixels.size() == 2) << program.err();
    const Ended ended = end_program(program, Ending::window_close);
    EXPECT_TRUE(ended.in_time) << ended.result.err;
    expect_shutdown_summary(ended.result, 0);
}

}  // namespace
}  // namespace qv
