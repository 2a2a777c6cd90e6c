// Two optional trace families of the presentation pipeline, each switched on
// by the presence of its environment variable (read once per process):
// QV_TRACE_RENDER counts rendered frames, swap-chain submissions and skipped
// interpolation frames, reported by the renderer context every 120 VIs as
// "kiln_actual_frames"; QV_TRACE_SELECTION prints "kiln_present_selection"
// for every present request that shows a framebuffer at the VI origin.
#pragma once

#include <cstdint>

namespace qv {

bool render_trace_enabled();
bool selection_trace_enabled();

// Why interpolation frames were not rendered or not shown.
enum RenderSkipKind : uint32_t {
    kRenderSkipDeadline = 0,      // a frame would miss the game frame's time budget
    kRenderSkipNewWorkload = 1,   // abandoned because a newer workload is queued
    kRenderSkipPresentation = 2,  // the present thread expected more frames than its batch delivered
    kRenderSkipReduction = 3,     // planned one fewer after waiting for the present thread
};

// One output frame of the workload thread; `weight` is the current weight,
// `matched` and `observed` the matched and all world transforms of the game frame.
void trace_render_completed(bool interpolated, float weight, uint32_t matched, uint32_t observed);
// One swap-chain present of the present thread.
void trace_present_submission(bool success);
// `count` frames skipped for `kind`; other kinds count nothing.
void trace_render_skip(uint32_t kind, uint32_t count);
// Prints the counters since the last report and zeroes them.
void report_render_trace(uint64_t vi);

void trace_present_selection(uint32_t vi_framebuffer, uint32_t selected_framebuffer, int32_t selected_frames,
                             int32_t batch_count, int32_t available, bool interpolation_enabled,
                             int32_t modified_framebuffers, bool modified_match);

}  // namespace qv
