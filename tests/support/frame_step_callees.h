// Every callee of the frame step (func_802475D8) with its declared
// arguments, for a CallRecorder.
#pragma once

#include <vector>

#include "tests/support/call_recorder.h"

namespace qv::test {

const std::vector<CallRecorder::Signature>& frame_step_callees();

}  // namespace qv::test
