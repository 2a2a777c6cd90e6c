// Per host thread: whether it may run guest code, and the guest thread it runs.
#pragma once

#include <cstdint>

namespace guestos {

bool is_game_thread();
void mark_game_thread();

// Guest address of the OSThread this host thread runs; 0 when it runs none.
uint32_t this_thread();
void set_this_thread(uint32_t thread);

}  // namespace guestos
