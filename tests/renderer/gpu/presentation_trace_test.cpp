// The presentation traces in child processes, each with its own environment:
// the switches are read once per process.
#include "renderer/gpu/presentation_trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/events/event_counters.h"
#include "tests/support/exact_line.h"

namespace qv {
namespace {

// The "kiln_actual_frames" line for this VI with the counts in their order
// (submissions ok and failed, renders, fractional, mapped, observed, the
// three buckets and the four skips) and the timing fields as a pattern.
std::string actual_frames_line(uint64_t vi, const std::string& timing, std::initializer_list<uint64_t> counts) {
    static const char* const names[] = {"successful_present_submissions", "failed_present_submissions",
                                        "completed_renders",             "fractional_renders",
                                        "mapped_transforms",             "observed_transforms",
                                        "weight_quarter",                "weight_half",
                                        "weight_three_quarter",          "deadline_skips",
                                        "new_workload_skips",            "presentation_skips",
                                        "reduction_skips"};
    std::string line = "(^|\n)\\{\"event\":\"kiln_actual_frames\",\"vi\":" + std::to_string(vi) + "," + timing;
    size_t i = 0;
    for (const uint64_t count : counts) {
        line += ",\"" + std::string(names[i]) + "\":" + std::to_string(count);
        if (i == 1) line += ",\"present_submission_fps\":[0-9]+\\.[0-9]{3}";
        ++i;
    }
    return line + "\\}(\n|$)";
}

// Runs the calls in a child whose render and selection switches are as given.
void in_child(bool render, bool selection, const std::function<void()>& calls) {
    if (render) {
        setenv("QV_TRACE_RENDER", "", 1);
    } else {
        unsetenv("QV_TRACE_RENDER");
    }
    if (selection) {
        setenv("QV_TRACE_SELECTION", "0", 1);
    } else {
        unsetenv("QV_TRACE_SELECTION");
    }
    calls();
    std::fflush(stderr);
    std::_Exit(0);
}

TEST(PresentationTraceDeathTest, AReportBeforeAnyEventHasZeroTimeAndCounts) {
    EXPECT_EXIT(in_child(true, false, [] { report_render_trace(120); }), testing::ExitedWithCode(0),
                testing::ContainsRegex(test::exact_line(
                    "{\"event\":\"kiln_actual_frames\",\"vi\":120,\"seconds\":0.000000,"
                    "\"successful_present_submissions\":0,\"failed_present_submissions\":0,"
                    "\"present_submission_fps\":0.000,\"completed_renders\":0,\"fractional_renders\":0,"
                    "\"mapped_transforms\":0,\"observed_transforms\":0,\"weight_quarter\":0,\"weight_half\":0,"
                    "\"weight_three_quarter\":0,\"deadline_skips\":0,\"new_workload_skips\":0,"
                    "\"presentation_skips\":0,\"reduction_skips\":0}")));
}

// Renders by weight, submissions, the four skip kinds and one outside them;
// a second report starts from zero.
TEST(PresentationTraceDeathTest, CountsGoIntoTheirFieldsAndAReportZeroesThem) {
    const std::string timed = "\"seconds\":[0-9]+\\.[0-9]{6}";
    const std::string counts = actual_frames_line(240, timed, {2, 1, 7, 4, 10, 21, 1, 1, 1, 1, 2, 3, 4});
    const std::string zero = actual_frames_line(360, timed, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EXIT(in_child(true, false,
                         [] {
                             trace_render_completed(true, 0.5f, 1, 3);
                             trace_render_completed(true, 1.0f, 2, 3);
                             trace_render_completed(true, 0.0f, 3, 3);
                             trace_render_completed(true, 0.25f, 4, 3);
                             trace_render_completed(true, 0.75f + 5e-6f, 0, 3);
                             trace_render_completed(true, 1.0f / 3.0f, 0, 3);
                             trace_render_completed(false, 0.5f, 0, 3);  // not interpolated
                             trace_present_submission(true);
                             trace_present_submission(true);
                             trace_present_submission(false);
                             for (uint32_t kind = 0; kind < 4; ++kind) trace_render_skip(kind, kind + 1);
                             trace_render_skip(7, 100);
                             report_render_trace(240);
                             report_render_trace(360);
                         }),
                testing::ExitedWithCode(0),
                testing::AllOf(testing::ContainsRegex(counts), testing::ContainsRegex(zero)));
}

// The number after "name": in the child's output (-1 when it is missing).
double numberAfter(const std::string& out, const std::string& name) {
    const size_t at = out.find("\"" + name + "\":");
    return at == std::string::npos ? -1.0 : std::strtod(out.c_str() + at + name.size() + 3, nullptr);
}

// A skip of an unknown kind counts nothing but starts the interval: the report
// after it measures at least the 20 ms slept.
TEST(PresentationTraceDeathTest, AnUnknownSkipKindOnlyStartsTheInterval) {
    const std::string line = actual_frames_line(120, "\"seconds\":[0-9]+\\.[0-9]{6}",
                                                {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EXIT(in_child(true, false,
                         [] {
                             trace_render_skip(7, 5);
                             struct timespec pause{0, 20000000};
                             nanosleep(&pause, nullptr);
                             report_render_trace(120);
                         }),
                testing::ExitedWithCode(0),
                testing::AllOf(testing::ContainsRegex(line), testing::Truly([](const std::string& out) {
                                   return numberAfter(out, "seconds") >= 0.02;
                               })));
}

// The submission rate is the successful submissions over the interval.
TEST(PresentationTraceDeathTest, TheSubmissionRateIsOverTheInterval) {
    EXPECT_EXIT(in_child(true, false,
                         [] {
                             for (int i = 0; i < 10; ++i) trace_present_submission(true);
                             struct timespec pause{0, 100000000};
                             nanosleep(&pause, nullptr);
                             report_render_trace(120);
                         }),
                testing::ExitedWithCode(0), testing::Truly([](const std::string& out) {
                    const double seconds = numberAfter(out, "seconds");
                    const double fps = numberAfter(out, "present_submission_fps");
                    return seconds >= 0.1 && numberAfter(out, "successful_present_submissions") == 10 &&
                           std::fabs(fps - 10.0 / seconds) <= 0.001 + 1e-4 * fps;
                }));
}

TEST(PresentationTraceDeathTest, WithTheVariablesUnsetNothingIsPrinted) {
    EXPECT_EXIT(in_child(false, false,
                         [] {
                             trace_render_completed(true, 0.5f, 1, 1);
                             trace_present_submission(true);
                             trace_render_skip(0, 1);
                             report_render_trace(120);
                             trace_present_selection(1, 2, 3, 4, 5, true, 6, false);
                             std::fputs("end\n", stderr);
                         }),
                testing::ExitedWithCode(0), testing::StrEq("end\n"));
}

TEST(PresentationTraceDeathTest, TheSelectionLineIsExact) {
    EXPECT_EXIT(in_child(false, true,
                         [] {
                             vi_count.store(4242);
                             trace_present_selection(0x1DA800, 0x1FA000, 2, 2, 1, true, 3, false);
                             trace_present_selection(0x1DA800, 0x1DA800, 1, 0, 0, false, 0, true);
                             report_render_trace(4242);  // the render trace is off
                         }),
                testing::ExitedWithCode(0),
                testing::StrEq("{\"event\":\"kiln_present_selection\",\"vi\":4242,\"vi_framebuffer\":1943552,"
                               "\"selected_framebuffer\":2072576,\"selected_frames\":2,\"batch_count\":2,"
                               "\"available\":1,\"interpolation_enabled\":true,\"modified_framebuffers\":3,"
                               "\"modified_match\":false}\n"
                               "{\"event\":\"kiln_present_selection\",\"vi\":4242,\"vi_framebuffer\":1943552,"
                               "\"selected_framebuffer\":1943552,\"selected_frames\":1,\"batch_count\":0,"
                               "\"available\":0,\"interpolation_enabled\":false,\"modified_framebuffers\":0,"
                               "\"modified_match\":true}\n"));
}

}  // namespace
}  // namespace qv
