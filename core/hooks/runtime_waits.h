// The two runtime operations that translated game code calls directly, in
// place of the guest's own waiting loops. The runtime defines them.
#pragma once

#include <cstdint>

namespace guestos {

// Inside a guest polling loop: waits up to 1 ms for one external message,
// delivers it, then hands over to a higher-priority thread that became ready.
void wait_for_message_briefly(uint8_t* rdram);

// The guest's endless idle loop: blocks for each external message, delivers
// it and yields to any ready thread of higher priority. Never returns.
[[noreturn]] void run_idle_loop(uint8_t* rdram);

}  // namespace guestos
