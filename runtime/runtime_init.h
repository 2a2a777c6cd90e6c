// Starting the runtime: the events threads (Gfx, SP Task, VI), the Timer
// Thread and the thread cleaner.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/renderer_context.h"

namespace guestos {

// Starts the runtime threads and returns once they run; throws
// std::runtime_error "Failed to initialize the renderer" when the renderer
// did not come up (after the start-up error was reported).
void init(uint8_t* rdram, const NativeWindow& window);

// Starts the Gfx and SP Task threads, waits for both, then starts the VI Thread.
void init_events(uint8_t* rdram, const NativeWindow& window);

// The start-up error text for a renderer set-up result; empty for results
// without a text (0 and anything above 4).
std::string setup_error_message(int32_t setup_result, int32_t chosen_api);

// Reports "An error has been encountered on startup: " and the message.
void show_startup_error(const std::string& message);

}  // namespace guestos
