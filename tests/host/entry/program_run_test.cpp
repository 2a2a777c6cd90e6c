// The whole program from start-up to shutdown: the fixture programs (the
// synthetic image; a boot entry that returns at once, or the real boot) in a
// real window on the software Vulkan device with the validation layer, SDL's
// dummy audio.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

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

class ProgramRunTest : public test::WholeGameRun {
protected:
    static void expect_shutdown_summary(const test::ProgramResult& result) {
        EXPECT_EQ(result.exit_code, 72) << result.err;  // no graphics task ran
        const size_t probe_end = position(result.err, "{\"event\":\"probe_end\",\"vi\":");
        const size_t summary = position(result.err, "{\"event\":\"audio_summary\",\"hz\":");
        EXPECT_LT(probe_end, summary);
        expect_validated(result);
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
    kill(program.pid(), SIGTERM);
    const test::ProgramResult result = program.finish();
    EXPECT_NE(result.err.find("\"wide_requested\":false"), std::string::npos) << result.err;
    expect_shutdown_summary(result);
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
    expect_validated(result);
}

}  // namespace
}  // namespace qv
