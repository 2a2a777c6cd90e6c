#include "renderer/gpu/presentation_trace.h"

#include <chrono>
#include <cmath>
#include <mutex>

#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "core/events/trace_switch.h"

namespace qv {
namespace {

TraceSwitchOnce render_switch("QV_TRACE_RENDER");
TraceSwitchOnce selection_switch("QV_TRACE_SELECTION");

struct RenderTraceCounters {
    uint64_t interval_start = 0;  // steady-clock ns of the first event, then of the last report
    bool started = false;
    uint64_t successful_present_submissions = 0;
    uint64_t failed_present_submissions = 0;
    uint64_t completed_renders = 0;
    uint64_t fractional_renders = 0;
    uint64_t mapped_transforms = 0;
    uint64_t observed_transforms = 0;
    uint64_t weight_quarter = 0;
    uint64_t weight_half = 0;
    uint64_t weight_three_quarter = 0;
    double seconds = 0.0;                 // only in a snapshot
    double present_submission_fps = 0.0;  // only in a snapshot
    uint64_t deadline_skips = 0;
    uint64_t new_workload_skips = 0;
    uint64_t presentation_skips = 0;
    uint64_t reduction_skips = 0;
};

std::mutex counters_mutex;
RenderTraceCounters counters;

uint64_t steady_nanoseconds() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// Under the mutex: the first event starts the interval.
void start_interval(uint64_t now) {
    if (counters.started) return;
    counters.interval_start = now;
    counters.started = true;
}

bool near_weight(float weight, float bucket) { return std::fabs(weight - bucket) <= 1e-5f; }

unsigned long long ull(uint64_t value) { return static_cast<unsigned long long>(value); }

}  // namespace

bool render_trace_enabled() { return render_switch.enabled(); }

bool selection_trace_enabled() { return selection_switch.enabled(); }

void trace_render_completed(bool interpolated, float weight, uint32_t matched, uint32_t observed) {
    if (!render_trace_enabled()) return;
    const uint64_t now = steady_nanoseconds();
    std::lock_guard lock(counters_mutex);
    start_interval(now);
    counters.completed_renders += 1;
    counters.mapped_transforms += matched;
    counters.observed_transforms += observed;
    if (!interpolated || !std::isfinite(weight) || !(weight > 0.0f && weight < 1.0f)) return;
    counters.fractional_renders += 1;
    if (near_weight(weight, 0.25f)) counters.weight_quarter += 1;
    if (near_weight(weight, 0.5f)) counters.weight_half += 1;
    if (near_weight(weight, 0.75f)) counters.weight_three_quarter += 1;
}

void trace_present_submission(bool success) {
    if (!render_trace_enabled()) return;
    const uint64_t now = steady_nanoseconds();
    std::lock_guard lock(counters_mutex);
    start_interval(now);
    (success ? counters.successful_present_submissions : counters.failed_present_submissions) += 1;
}

void trace_render_skip(uint32_t kind, uint32_t count) {
    if (!render_trace_enabled()) return;
    const uint64_t now = steady_nanoseconds();
    std::lock_guard lock(counters_mutex);
    start_interval(now);
    switch (kind) {
        case kRenderSkipDeadline:
            counters.deadline_skips += count;
            break;
        case kRenderSkipNewWorkload:
            counters.new_workload_skips += count;
            break;
        case kRenderSkipPresentation:
            counters.presentation_skips += count;
            break;
        case kRenderSkipReduction:
            counters.reduction_skips += count;
            break;
        default:
            break;
    }
}

void report_render_trace(uint64_t vi) {
    if (!render_trace_enabled()) return;
    const uint64_t now = steady_nanoseconds();
    RenderTraceCounters s;
    {
        std::lock_guard lock(counters_mutex);
        s = counters;
        counters = {};
        counters.interval_start = s.interval_start;
        counters.started = s.started;
        if (s.started && now > s.interval_start) {
            s.seconds = static_cast<double>(now - s.interval_start) / 1e9;
            if (s.seconds > 0.0) {
                s.present_submission_fps = static_cast<double>(s.successful_present_submissions) / s.seconds;
            }
            counters.interval_start = now;
        }
    }
    write_event_line(format_text(
        "{\"event\":\"kiln_actual_frames\",\"vi\":%llu,\"seconds\":%.6f,\"successful_present_submissions\":%llu,"
        "\"failed_present_submissions\":%llu,\"present_submission_fps\":%.3f,\"completed_renders\":%llu,"
        "\"fractional_renders\":%llu,\"mapped_transforms\":%llu,\"observed_transforms\":%llu,"
        "\"weight_quarter\":%llu,\"weight_half\":%llu,\"weight_three_quarter\":%llu,\"deadline_skips\":%llu,"
        "\"new_workload_skips\":%llu,\"presentation_skips\":%llu,\"reduction_skips\":%llu}\n",
        ull(vi), s.seconds, ull(s.successful_present_submissions), ull(s.failed_present_submissions),
        s.present_submission_fps, ull(s.completed_renders), ull(s.fractional_renders), ull(s.mapped_transforms),
        ull(s.observed_transforms), ull(s.weight_quarter), ull(s.weight_half), ull(s.weight_three_quarter),
        ull(s.deadline_skips), ull(s.new_workload_skips), ull(s.presentation_skips), ull(s.reduction_skips)));
}

void trace_present_selection(uint32_t vi_framebuffer, uint32_t selected_framebuffer, int32_t selected_frames,
                             int32_t batch_count, int32_t available, bool interpolation_enabled,
                             int32_t modified_framebuffers, bool modified_match) {
    if (!selection_trace_enabled()) return;
    write_event_line(format_text(
        "{\"event\":\"kiln_present_selection\",\"vi\":%llu,\"vi_framebuffer\":%u,\"selected_framebuffer\":%u,"
        "\"selected_frames\":%d,\"batch_count\":%d,\"available\":%d,\"interpolation_enabled\":%s,"
        "\"modified_framebuffers\":%d,\"modified_match\":%s}\n",
        ull(vi_count.load()), vi_framebuffer, selected_framebuffer, selected_frames, batch_count, available,
        json_boolean(interpolation_enabled), modified_framebuffers, json_boolean(modified_match)));
}

}  // namespace qv
