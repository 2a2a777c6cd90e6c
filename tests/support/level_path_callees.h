// The callees of the routines a level runs through, other than the frame
// step's (frame_step_callees.h): the mode switch (func_80255DC8), the level
// start (func_80256A34) and the frame draw (func_8024C414), each with its
// declared arguments, for a CallRecorder. The routines a test wants to run
// for real (the heap alignment, the display-list builders) are left out.
#pragma once

#include <vector>

#include "tests/support/call_recorder.h"

namespace qv::test {

const std::vector<CallRecorder::Signature>& mode_switch_callees();
const std::vector<CallRecorder::Signature>& level_start_callees();
const std::vector<CallRecorder::Signature>& frame_draw_callees();

}  // namespace qv::test
