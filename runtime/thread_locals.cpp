#include "runtime/thread_locals.h"

namespace guestos {
namespace {

thread_local bool game_thread = false;
thread_local uint32_t current_thread = 0;

}  // namespace

bool is_game_thread() { return game_thread; }
void mark_game_thread() { game_thread = true; }
uint32_t this_thread() { return current_thread; }
void set_this_thread(uint32_t thread) { current_thread = thread; }

}  // namespace guestos
