#include "renderer/gpu/frame_cost_trace.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "renderer/app/application.h"
#include "renderer/gpu/workload_queue.h"
#include "tests/support/frame_road.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/software_vulkan.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

// The event names the section and its id with its fields in order, the
// clock's start and the costs since it; the costs are the clock's own.
TEST(FrameCostTrace, TheEventCarriesTheSectionIdFieldsStartAndCosts) {
    Kiln::ThreadCostClock clock;
    clock.start();
    testing::internal::CaptureStderr();
    trace_frame_cost("display_list", "workload", 42, clock, ",\"commands\":7");
    trace_frame_cost("workload", "workload", 43, clock);
    const std::string err = testing::internal::GetCapturedStderr();
    const Kiln::ThreadCost after = clock.elapsed();

    unsigned long long id = 0, commands = 0;
    long long start = 0, wall = 0, cpu = 0, next_start = 0, next_wall = 0, next_cpu = 0;
    ASSERT_EQ(std::sscanf(err.c_str(),
                          "{\"event\":\"frame_cost\",\"section\":\"display_list\",\"workload\":%llu,\"commands\":%llu,"
                          "\"start_ns\":%lld,\"wall_ns\":%lld,\"cpu_ns\":%lld}\n"
                          "{\"event\":\"frame_cost\",\"section\":\"workload\",\"workload\":43,\"start_ns\":%lld,"
                          "\"wall_ns\":%lld,\"cpu_ns\":%lld}\n",
                          &id, &commands, &start, &wall, &cpu, &next_start, &next_wall, &next_cpu),
              8)
        << err;
    EXPECT_EQ(id, 42u);
    EXPECT_EQ(commands, 7u);
    EXPECT_EQ(start, clock.startNs());
    EXPECT_EQ(next_start, clock.startNs());
    EXPECT_LE(cpu, wall);
    EXPECT_LE(wall, next_wall);
    EXPECT_LE(next_wall, after.wallNs);
    EXPECT_LE(next_cpu, after.cpuNs);
    EXPECT_EQ(err.back(), '\n');
}

class FrameCostTraceRoadTest : public test::GuestTest {};

// On the software device: with the trace on, the State's full sync and the
// workload thread report each frame once, under the id of the workload the
// full sync handed over; with it off, nothing is reported.
TEST_F(FrameCostTraceRoadTest, TheFullSyncAndTheWorkloadThreadReportEachFrameUnderItsWorkloadId) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(test::use_software_vulkan());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window =
        SDL_CreateWindow("frame cost", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 240, SDL_WINDOW_VULKAN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    std::vector<uint64_t> traced;
    std::string err;
    {
        test::TempDir folder;
        Kiln::FakeConsole console;
        test::FrameRoad road(rdram());
        std::unique_ptr<Kiln::Application> app = road.makeApplication(console, window, folder.path(), 0);
        ASSERT_EQ(app->setup(0), 0);
        road.install(*app);
        Kiln::WorkloadQueue& queue = *app->workloadQueue;
        const auto frame = [&](int index) {
            road.writeTriangleFrame(test::kRoadFramebuffers[index % 2]);
            road.sendTask(*app);
            queue.waitForWorkloadId(app->state->workloadCounter);
            queue.waitForIdle();
        };
        testing::internal::CaptureStderr();
        frame(0);
        setenv(kFrameCostTraceVariable, "1", 1);
        for (int index = 1; index <= 3; ++index) {
            frame(index);
            traced.push_back(app->state->workloadCounter);
        }
        unsetenv(kFrameCostTraceVariable);
        frame(4);
        err = testing::internal::GetCapturedStderr();
        app->end();
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);

    std::vector<std::string> seen;
    const std::regex event(
        "\\{\"event\":\"frame_cost\",\"section\":\"(state|workload)\",\"workload\":([0-9]+),"
        "\"start_ns\":[0-9]+,\"wall_ns\":([0-9]+),\"cpu_ns\":([0-9]+)\\}");
    for (auto at = std::sregex_iterator(err.begin(), err.end(), event); at != std::sregex_iterator(); ++at) {
        seen.push_back((*at)[1].str() + " " + (*at)[2].str());
        EXPECT_LE(std::stoll((*at)[4].str()), std::stoll((*at)[3].str())) << at->str();
    }
    std::vector<std::string> expected;
    for (const uint64_t id : traced) {
        expected.push_back("state " + std::to_string(id));
        expected.push_back("workload " + std::to_string(id));
    }
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected) << err;
}

}  // namespace
}  // namespace qv
