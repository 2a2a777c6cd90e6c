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

namespace qv::test {

// A stand-in for sprintf's output, for tests whose formats the game's format
// tables (game data) cannot serve: writes the text of the format in a1 with
// the words from a2 on into the buffer in a0. Knows %d, %u, %x, %X, %c, %s and
// %% with flags and a width.
void sprintf_into_guest(uint8_t* rdram, GuestCpuContext* ctx);

}  // namespace qv::test
