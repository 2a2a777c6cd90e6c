// The guard against a stalled audio dispatch in the game's scheduler, and the
// audio traces of the scheduler's receives.
#pragma once

#include <cstdint>

namespace qv {

// True when a retrace message reached the scheduler while its audio task waits
// unsent and nothing else will send it; then message 670 (run the pending audio
// task now) has been sent to the scheduler queue.
bool kick_audio_queue(uint8_t* rdram, uint32_t queue, uint32_t message);

// The traces osRecvMesg prints after a receive (q, message pointer, result v0).
void trace_scheduler_receive(uint8_t* rdram, uint32_t queue, uint32_t message_pointer, int32_t result);

}  // namespace qv
