#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "host/system/frame_cost_sections.h"
#include "renderer/gpu/frame_cost_trace.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"

namespace qv {
namespace {

class FrameCostSectionsTest : public test::GuestTest {
protected:
    struct Event {
        std::string section;
        unsigned long long frame = 0;
        unsigned state_hi = 0, state_lo = 0;
        bool list = false;  // with the step's own field
        long long start_ns = 0, wall_ns = 0, cpu_ns = 0;
    };

    static std::vector<Event> events(const std::string& err) {
        std::vector<Event> read;
        std::istringstream lines(err);
        for (std::string line; std::getline(lines, line);) {
            Event event;
            char section[32] = {};
            int used = 0;
            EXPECT_EQ(std::sscanf(line.c_str(),
                                  "{\"event\":\"frame_cost\",\"section\":\"%31[a-z_]\",\"frame\":%llu,\"state_hi\":%u,"
                                  "\"state_lo\":%u%n",
                                  section, &event.frame, &event.state_hi, &event.state_lo, &used),
                      4)
                << line;
            const std::string rest = line.substr(static_cast<size_t>(used));
            event.list = rest.starts_with(",\"list\":7,");
            EXPECT_EQ(
                std::sscanf(rest.c_str() + (event.list ? 9 : 0), ",\"start_ns\":%lld,\"wall_ns\":%lld,\"cpu_ns\":%lld}",
                            &event.start_ns, &event.wall_ns, &event.cpu_ns),
                3)
                << line;
            event.section = section;
            read.push_back(event);
        }
        return read;
    }
};

// Off unless the trace's variable is set: nothing is wrapped, and the frame
// step and the frame draw run their own bodies again once the sections end.
TEST_F(FrameCostSectionsTest, TheGameThreadSectionsAreArmedOnlyWithTheTraceOn) {
    unsetenv(kFrameCostTraceVariable);
    EXPECT_EQ(arm_frame_cost_sections(), nullptr);
    EXPECT_TRUE(QV_RUNS_OWN_BODY(func_802475D8));
    EXPECT_TRUE(QV_RUNS_OWN_BODY(func_8024C414));

    setenv(kFrameCostTraceVariable, "1", 1);
    std::unique_ptr<FrameCostSections> sections = arm_frame_cost_sections();
    unsetenv(kFrameCostTraceVariable);
    ASSERT_NE(sections, nullptr);
    EXPECT_FALSE(QV_RUNS_OWN_BODY(func_802475D8));
    EXPECT_FALSE(QV_RUNS_OWN_BODY(func_8024C414));
    sections.reset();
    EXPECT_TRUE(QV_RUNS_OWN_BODY(func_802475D8));
    EXPECT_TRUE(QV_RUNS_OWN_BODY(func_8024C414));
}

// A wrapped function still does its work; each call reports its section, the
// frame the counting section started, the game state and its own further
// fields, and a section run inside another lies inside it in time. Here the state bit index stands for
// the frame step and the 64-bit shift it calls once per bit tried for the
// frame draw.
TEST_F(FrameCostSectionsTest, WrappedFunctionsPassThroughAndReportTheirFrameStateAndCost) {
    const FrameCostSections::Section wrapped[] = {
        {"func_8026F92C", "frame_step", true, [](const uint8_t*) { return std::string(",\"list\":7"); }},
        {"__ll_lshift", "frame_draw", false, nullptr}};
    gGameState.set(rdram(), {0, 0x2});
    testing::internal::CaptureStderr();
    std::vector<uint32_t> results;
    {
        FrameCostSections sections(wrapped);
        for (int frame = 0; frame < 2; ++frame) {
            call_guest(rdram(), ctx(), func_8026F92C, 0u, 0x100u);  // bit 8: nine shifts
            results.push_back(result_u32(ctx()));
        }
    }
    call_guest(rdram(), ctx(), func_8026F92C, 0u, 0x1u);  // unwrapped again: no event
    const std::vector<Event> seen = events(testing::internal::GetCapturedStderr());

    EXPECT_EQ(results, (std::vector<uint32_t>{8, 8}));
    ASSERT_EQ(seen.size(), 20u);
    for (size_t i = 0; i < seen.size(); ++i) {
        const Event& event = seen[i];
        const bool step = i % 10 == 9;
        EXPECT_EQ(event.section, step ? "frame_step" : "frame_draw") << i;
        EXPECT_EQ(event.list, step) << i;
        EXPECT_EQ(event.frame, i / 10 + 1) << i;
        EXPECT_EQ(event.state_hi, 0u) << i;
        EXPECT_EQ(event.state_lo, 0x2u) << i;
        EXPECT_GE(event.cpu_ns, 0) << i;
        EXPECT_LE(event.cpu_ns, event.wall_ns) << i;
        if (!step) {
            const Event& around = seen[i / 10 * 10 + 9];
            EXPECT_LE(around.start_ns, event.start_ns) << i;
            EXPECT_LE(event.start_ns + event.wall_ns, around.start_ns + around.wall_ns) << i;
        }
    }
}

}  // namespace
}  // namespace qv
