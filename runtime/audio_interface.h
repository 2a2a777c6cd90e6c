// The runtime's audio interface: frequency, next buffer and remaining length,
// in the console's units, over the port's audio callbacks.
#pragma once

#include <cstdint>

namespace guestos {

// Calls set_frequency (when set), then stores the frequency.
void ai_set_frequency(uint32_t frequency);

// Hands length / 2 samples at the guest buffer to queue_samples (when set and not 0).
void ai_set_next_buffer(uint8_t* rdram, uint32_t buffer, uint32_t length);

// Bytes still queued minus one retrace's worth of frames; 0 when fewer are queued.
uint32_t ai_get_length();

}  // namespace guestos
