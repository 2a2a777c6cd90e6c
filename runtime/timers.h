// Guest timers and the Timer Thread that fires them.
#pragma once

#include <cstdint>

namespace guestos {

// Fields of the guest OSTimer the runtime writes; 64-bit values are stored
// as one host integer, low word first.
namespace os_timer {
inline constexpr uint32_t kInterval = 0x08;
inline constexpr uint32_t kValue = 0x10;
inline constexpr uint32_t kQueue = 0x18;
inline constexpr uint32_t kMessage = 0x1C;
}  // namespace os_timer

// Arms the timer `countdown` ticks from now (`interval` ticks when countdown
// is 0), records it in the guest OSTimer and tells the Timer Thread. Result 0.
int32_t set_timer(uint8_t* rdram, uint32_t timer, uint64_t countdown, uint64_t interval, uint32_t queue,
                  uint32_t message);

// Starts the Timer Thread and detaches it.
void start_timer_thread(uint8_t* rdram);

}  // namespace guestos
