// Argument counts of the game's formatted prints, for call recorders that
// fake or pass through sprintf: the words a call passes follow from the
// conversions of its format in guest memory.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

namespace qv::test {

// The conversions of the zero-terminated format at `format` ("%%" is none).
int format_conversions(const uint8_t* rdram, uint32_t format);

// For CallRecorder::Callee::arguments on sprintf: the buffer, the format and
// one word per conversion of the format in a1.
int sprintf_arguments(const uint8_t* rdram, const GuestCpuContext* ctx);

}  // namespace qv::test
