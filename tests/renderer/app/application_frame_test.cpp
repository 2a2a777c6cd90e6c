// One frame's whole road on the software device in a real window under Xvfb,
// with both presentation traces on: a graphics task with a fill rectangle and
// a shaded triangle goes through the microcode identification, the
// interpreter and the F3D handlers, the State and its uploads, the workload
// thread's frames and the present thread's VI pass onto the screen, then 130
// screen updates follow, the picture alternating between two framebuffers
// every second retrace as a 30 Hz game does, on a 120 Hz target.
//
// The traces read their switches once per process, so the road runs in a
// child process started with them set; it prints what it saw and the parent
// checks the child's output.
#include <SDL2/SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "core/events/event_counters.h"
#include "renderer/app/application.h"
#include "renderer/app/render_interface_factory.h"
#include "renderer/gpu/presentation_trace.h"
#include "renderer/gpu/render_target_manager.h"
#include "renderer/gpu/workload_queue.h"
#include "renderer/rhi/render_interface.h"
#include "tests/renderer/rhi/vulkan_window_fixture.h"
#include "tests/support/frame_road.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/software_vulkan.h"
#include "tests/support/temp_dir.h"

namespace Kiln {
namespace {

using qv::test::FrameRoad;
using qv::test::kRoadFillRgb;
using qv::test::kRoadFramebuffers;

constexpr int kRoadWindowWidth = 640;  // 4:3, twice the picture: no borders
constexpr int kRoadWindowHeight = 480;
constexpr int kRoadUpdates = 130;

class FrameEndToEndTest : public qv::test::GuestTest {
protected:
    // The road, in the child: prints the facts the parent checks.
    void runRoad() {
        setenv("QV_TRACE_RENDER", "1", 1);
        setenv("QV_TRACE_SELECTION", "1", 1);
        if (!qv::test::use_software_vulkan() || SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::_Exit(3);
        SDL_Window* window = SDL_CreateWindow("kiln road", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              kRoadWindowWidth, kRoadWindowHeight, SDL_WINDOW_VULKAN);
        if (window == nullptr) std::_Exit(4);
        SDL_ShowWindow(window);
        keepWindowContents(window);
        {
            qv::test::TempDir folder;
            FakeConsole console;
            FrameRoad road(rdram());
            std::unique_ptr<Application> app = road.makeApplication(console, window, folder.path(), 120);
            if (app->setup(0) != 0) std::_Exit(5);
            road.install(*app);
            for (int update = 0; update < kRoadUpdates; ++update) {
                const uint32_t framebuffer = kRoadFramebuffers[(update / 2) % 2];
                if (update % 2 == 0) {
                    road.writeTriangleFrame(framebuffer);
                    road.sendTask(*app);
                }
                FrameRoad::showFramebuffer(console, framebuffer);
                app->updateScreen();
                // The renderer context's report, every 120 retraces.
                const uint64_t vi = qv::vi_count.fetch_add(1) + 1;
                if (vi % 120 == 0) qv::report_render_trace(vi);
            }
            FrameRoad::waitForPresents(*app);
            // The picture is on the window once its fill is.
            const uint32_t fill = waitForWindowPixel(window, 40, 40, kRoadFillRgb, std::chrono::seconds(5));
            report(*app, fill, windowPixel(window, 320, 240));
            app->end();
        }
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        std::fflush(stderr);
        std::_Exit(0);
    }

    static void report(Application& app, uint32_t fill, uint32_t shaded) {
        QueueSharedState& shared = *app.sharedQueueState;
        uint32_t width = 0, height = 0;
        {
            std::lock_guard lock(shared.renderTargetManager.mapMutex);
            for (const auto& [hash, target] : shared.renderTargetManager.targetMap) {
                if (target->width * target->height > width * height) {
                    width = target->width;
                    height = target->height;
                }
            }
        }
        auto measured = [](const std::vector<double>& samples) {
            return std::count_if(samples.begin(), samples.end(), [](double sample) { return sample > 0.0; });
        };
        long cpu = 0, gpu = 0;
        {
            std::lock_guard lock(shared.renderTargetMutex);
            cpu = measured(app.workloadQueue->rendererCPUTimer.getSamples());
            gpu = measured(app.workloadQueue->rendererGPUTimer.getSamples());
        }
        std::fprintf(stderr,
                     "road fill=%06X shaded=%06X largest=%ux%u cpu_samples=%ld gpu_samples=%ld validation_errors=%u\n",
                     fill, shaded, width, height, cpu, gpu, app.renderInterface->validationErrorCount());
    }

    ScopedRenderInterfaceFactory factory{qv::test::validated_vulkan_interface};
};

TEST_F(FrameEndToEndTest, ATaskReachesTheScreenAndTheTracesCountItsFrames) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    // Appended, not "(" + ...: GCC 12 at -O3 takes the literal's insert in front for an overflow.
    std::string framebuffers = "(";
    framebuffers += std::to_string(kRoadFramebuffers[0]) + "|" + std::to_string(kRoadFramebuffers[1]) + ")";
    EXPECT_EXIT(runRoad(), testing::ExitedWithCode(0),
                testing::AllOf(
                    // The fill outside the triangle and the triangle's shade on the screen; the largest
                    // target is the 320x240 image at scale 1, and both renderer timers have samples.
                    testing::ContainsRegex("road fill=00FF00 shaded=FF0000 largest=320x240 "
                                           "cpu_samples=[1-9][0-9]* gpu_samples=[1-9][0-9]* validation_errors=0"),
                    // Renders, among them fractional ones of the 30 Hz game on the 120 Hz target, and
                    // successful submissions.
                    testing::ContainsRegex("\"event\":\"kiln_actual_frames\",\"vi\":120,.*"
                                           "\"successful_present_submissions\":[1-9][0-9]*,.*"
                                           "\"completed_renders\":[1-9][0-9]*,\"fractional_renders\":[1-9][0-9]*,"),
                    testing::ContainsRegex("\"event\":\"kiln_present_selection\",\"vi\":[0-9]+,\"vi_framebuffer\":" +
                                           framebuffers + ",")));
}

}  // namespace
}  // namespace Kiln
