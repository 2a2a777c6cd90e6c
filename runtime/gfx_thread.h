// The Gfx Thread: owns the renderer context and works through the action queue.
#pragma once

#include <chrono>
#include <cstdint>

#include "runtime/renderer_context.h"
#include "runtime/semaphore.h"

namespace guestos {

// Creates the renderer context, records the set-up result and chosen API,
// runs the start-up callbacks when the context is valid, signals `started`
// and then serves the action queue until the runtime exit flag is set. Out of
// its loop it waits for the graphics-shutdown semaphore, shuts the renderer
// down and destroys the context.
void run_gfx_thread(NativeWindow window, Semaphore* started, uint8_t* rdram);

// Serves the action queue with the context until the exit flag is set.
void run_gfx_actions(renderer::RendererContext& context, renderer::GraphicsConfig& applied);

enum class GraphicsShutdown {
    ended,        // the renderer was shut down and its context destroyed
    timed_out,    // the Gfx Thread had not done so when the limit passed
    not_started,  // no Gfx Thread serves a renderer: nothing to shut down
};

// The program's end: sets the exit flag, signals the graphics-shutdown
// semaphore and waits up to `limit` for the Gfx Thread to finish the action
// it is on, shut the renderer down and destroy the context. The limit keeps
// a renderer that cannot end (a thread stuck in the device) from holding the
// process; the caller ends the process either way.
GraphicsShutdown shut_down_graphics(std::chrono::milliseconds limit);

}  // namespace guestos
