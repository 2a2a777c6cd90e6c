#include "runtime/gfx_thread.h"

#include <chrono>
#include <string>
#include <thread>

#include "runtime/error_report.h"
#include "runtime/graphics_config.h"
#include "runtime/host_thread.h"
#include "runtime/message_queues.h"
#include "runtime/runtime_state.h"

namespace guestos {
namespace {

void require_task_callback(bool registered, const char* name) {
    if (registered) return;
    report_error(std::string("[Error] The mandatory render callback `") + name + "` was not registered");
    error_exit("runtime/gfx_thread", 20, "run_graphics_task", 1);
}

void run_graphics_task(renderer::RendererContext& context, const SpTaskAction& action) {
    const GfxTaskCallbacks& tasks = runtime().renderer.tasks;
    require_task_callback(tasks.lookup_task != nullptr, "lookup_task");
    require_task_callback(tasks.finish_task != nullptr, "finish_task");
    require_task_callback(tasks.take_dp_event_pending != nullptr, "take_dp_event_pending");
    const uint32_t task = tasks.lookup_task(action.task.data_pointer());
    context.send_dl(&action.task);
    if (tasks.finish_task(task)) send_sp_event();
    if (tasks.take_dp_event_pending()) send_dp_event();
}

void update_screen(renderer::RendererContext& context, const ScreenUpdateAction& action) {
    Runtime& state = runtime();
    state.published_vi = action.registers;
    context.update_screen();
    state.display_rate.store(context.get_display_framerate());
    state.resolution_scale.store(context.get_resolution_scale());
}

void update_config(renderer::RendererContext& context, renderer::GraphicsConfig& applied) {
    renderer::GraphicsConfig current = get_graphics_config();
    if (context.update_config(applied, current)) applied = current;
}

}  // namespace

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
    state.graphics_stage.store(GraphicsStage::serving);
    started->signal();
    run_gfx_actions(*context, applied);
    // The exit flag alone does not end the renderer: the program's end does,
    // once it is done with everything the renderer draws for.
    state.graphics_shutdown.wait();
    context->shutdown();
    context.reset();
    state.graphics_stage.store(GraphicsStage::ended);
}

void run_gfx_actions(renderer::RendererContext& context, renderer::GraphicsConfig& applied) {
    Runtime& state = runtime();
    while (!state.exit.load()) {
        GfxAction action;
        if (!state.actions.wait_dequeue_timed(action, std::chrono::milliseconds(1))) continue;
        switch (action.index()) {
            case 0:
                run_graphics_task(context, std::get<SpTaskAction>(action));
                break;
            case 1:
                update_screen(context, std::get<ScreenUpdateAction>(action));
                break;
            case 2:
                update_config(context, applied);
                break;
            case 3:
                context.send_dummy_workload(std::get<DummyWorkloadAction>(action).framebuffer);
                break;
            default:
                break;
        }
    }
}

GraphicsShutdown shut_down_graphics(std::chrono::milliseconds limit) {
    using SteadyClock = std::chrono::steady_clock;
    Runtime& state = runtime();
    state.exit.store(true);
    if (state.graphics_stage.load() == GraphicsStage::none) return GraphicsShutdown::not_started;
    state.graphics_shutdown.signal();
    const SteadyClock::time_point deadline = SteadyClock::now() + limit;
    while (state.graphics_stage.load() != GraphicsStage::ended) {
        if (SteadyClock::now() >= deadline) return GraphicsShutdown::timed_out;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return GraphicsShutdown::ended;
}

}  // namespace guestos
