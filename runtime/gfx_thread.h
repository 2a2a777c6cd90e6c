// The Gfx Thread: owns the renderer context and works through the action queue.
#pragma once

#include <cstdint>

#include "runtime/renderer_context.h"
#include "runtime/semaphore.h"

namespace guestos {

// Creates the renderer context, records the set-up result and chosen API,
// runs the start-up callbacks when the context is valid, signals `started`
// and then serves the action queue until the runtime exit flag is set.
void run_gfx_thread(NativeWindow window, Semaphore* started, uint8_t* rdram);

// Serves the action queue with the context until the exit flag is set.
void run_gfx_actions(renderer::RendererContext& context, renderer::GraphicsConfig& applied);

}  // namespace guestos
