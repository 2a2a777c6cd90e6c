#include "gfx_thread.h"

#include <chrono>

#include "events/fatal_event.h"
#include "graphics_config.h"
#include "host_thread.h"
#include "runtime_state.h"

namespace guestos {

void run_gfx_thread(NativeWindow window, Semaphore* started, uint8_t* rdram) {
    Runtime& state = runtime();
    describe_host_thread("Gfx Thread");
    request_priority_class(1);
    renderer::GraphicsConfig applied = get_graphics_config();
    std::unique_ptr<renderer::RendererContext> context = create_render_context(rdram, window, applied.flag);
    state.chosen_api.store(context->chosen_graphics_api());
    if (!context->valid()) {
        state.setup_result.store(context->setup_result());
        started->signal();
        return;
    }
    if (state.events.gfx_init_callback != nullptr) state.events.gfx_init_callback();
    if (state.rsp.init != nullptr) state.rsp.init();
    started->signal();
    run_gfx_actions(*context, applied);
}

// Serving the actions (tasks, screen updates, configuration changes, dummy
// workloads) is not written yet: the first action ends the process loudly.
void run_gfx_actions(renderer::RendererContext&, renderer::GraphicsConfig&) {
    Runtime& state = runtime();
    while (!state.exit.load()) {
        GfxAction action;
        if (state.actions.wait_dequeue_timed(action, std::chrono::milliseconds(1))) {
            qv::not_built("gfx_thread_actions");
        }
    }
}

}  // namespace guestos
