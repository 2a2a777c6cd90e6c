#include "host/system/runtime_callbacks.h"

#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "core/events/fatal_event.h"
#include "host/audio/audio_output.h"
#include "host/bridges/sp_task_bridges.h"
#include "host/input/input_system.h"
#include "host/render/render_context.h"
#include "host/rsp/rsp_task_runner.h"
#include "host/system/game_thread.h"
#include "runtime/runtime_callbacks.h"

namespace qv {

void count_vi_retrace() { vi_count.fetch_add(1); }

void report_runtime_error(const char* message) {
    write_event_line(format_text("runtime: %s\n", plain_text(message).c_str()), true);
    fatal_event("runtime_error", 0);
}

void register_runtime_callbacks() {
    guestos::RendererCallbacks renderer;
    renderer.create_render_context = create_render_context;
    renderer.tasks = gfx_task_callbacks();
    guestos::EventsCallbacks events;
    events.vi_callback = count_vi_retrace;
    guestos::ErrorCallbacks error;
    error.error_handler = report_runtime_error;
    guestos::set_callbacks(rsp_callbacks(), renderer, audio_callbacks(), input_callbacks(),
                           guestos::GraphicsCallbacks{}, events, error, thread_callbacks());
}

}  // namespace qv
