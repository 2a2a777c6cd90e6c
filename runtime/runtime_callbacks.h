// The callback sets the port hands the runtime before it starts. Every member
// is a plain function pointer and may be null; what a null member means is
// noted beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/gfx_actions.h"
#include "runtime/renderer_context.h"

namespace guestos {

struct RspCallbacks {
    void (*init)() = nullptr;                                  // skipped when null
    bool (*run_task)(uint8_t* rdram, OSTask* task) = nullptr;  // required by the SP Task Thread
};

// The port's graphics-task bookkeeping, which the Gfx Thread calls around each
// graphics task: the task's guest address for its display-list address, whether
// the task's completion is to be signalled now that the renderer returned, and
// the DP-event-pending flag (read and cleared). All three are required once a
// graphics task arrives.
struct GfxTaskCallbacks {
    uint32_t (*lookup_task)(uint32_t display_list) = nullptr;
    bool (*finish_task)(uint32_t task) = nullptr;
    bool (*take_dp_event_pending)() = nullptr;
};

struct RendererCallbacks {
    // Null: a fatal start-up error when the Gfx Thread starts.
    std::unique_ptr<renderer::RendererContext> (*create_render_context)(uint8_t* rdram, const NativeWindow& window,
                                                                        bool flag) = nullptr;
    std::string (*get_graphics_api_name)(int32_t api) = nullptr;  // null: the built-in names
    GfxTaskCallbacks tasks;
};

struct AudioCallbacks {
    void (*queue_samples)(int16_t* samples, size_t count) = nullptr;  // null: samples dropped
    size_t (*get_frames_remaining)() = nullptr;                       // null: 100 bytes assumed
    void (*set_frequency)(uint32_t hz) = nullptr;                     // null: only the stored value changes
};

struct ConnectedDeviceInfo {
    uint32_t device_kind = 0;  // 0 none, 1 standard controller, else another kind
    uint32_t pak_kind = 0;     // 0 none, else a pak
};

struct InputCallbacks {
    void (*poll_input)() = nullptr;
    bool (*get_input)(int controller, uint16_t* buttons, float* x, float* y) = nullptr;
    void (*set_rumble)(int controller, bool on) = nullptr;
    ConnectedDeviceInfo (*get_connected_device_info)(int controller) = nullptr;
};

// Accepted and ignored.
struct GraphicsCallbacks {};

struct EventsCallbacks {
    void (*vi_callback)() = nullptr;
    void (*gfx_init_callback)() = nullptr;
};

struct ErrorCallbacks {
    void (*error_handler)(const char* message) = nullptr;  // null: only the stderr line
};

struct ThreadCallbacks {
    // Gets a host pointer to the guest OSThread; null: "Game Thread <id>".
    std::string (*get_game_thread_name)(const uint8_t* os_thread) = nullptr;
    // Runs a guest thread's entry function on the thread's host thread (guest RAM,
    // entry address, initial stack pointer, argument) and returns when it returns.
    // Required by every guest thread the runtime starts.
    void (*run_thread_entry)(uint8_t* rdram, uint32_t entry, uint32_t stack_pointer, uint32_t argument) = nullptr;
};

// Copies every set but the graphics one into the runtime; called once, before `init`.
void set_callbacks(const RspCallbacks& rsp, const RendererCallbacks& renderer, const AudioCallbacks& audio,
                   const InputCallbacks& input, const GraphicsCallbacks& graphics, const EventsCallbacks& events,
                   const ErrorCallbacks& error, const ThreadCallbacks& threads);

}  // namespace guestos
