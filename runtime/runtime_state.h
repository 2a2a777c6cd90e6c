// The runtime's process-wide state, all of it in one object.
//
// It is created during static initialisation and never destroyed: runtime
// threads that outlive `main` keep using it. Tests run each threading
// scenario in a process of its own, so every scenario starts from a fresh one.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "runtime/gfx_actions.h"
#include "runtime/guest_thread_context.h"
#include "runtime/queued_message.h"
#include "runtime/renderer_context.h"
#include "runtime/runtime_callbacks.h"
#include "runtime/runtime_queues.h"
#include "runtime/semaphore.h"
#include "runtime/timer_actions.h"
#include "runtime/video_interface.h"

namespace guestos {

using Clock = std::chrono::steady_clock;

// A (queue, message) pair the guest registered for a console event.
struct EventMessage {
    uint32_t queue = 0;
    uint32_t message = 0;
};

// The Gfx Thread's renderer: none yet (or none valid), serving the action
// queue, or shut down and destroyed.
enum class GraphicsStage : uint8_t { none, serving, ended };

struct Runtime {
    Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Callback slots: written once before `init`, read without locks afterwards.
    RspCallbacks rsp;
    RendererCallbacks renderer;
    AudioCallbacks audio;
    InputCallbacks input;
    EventsCallbacks events;
    ErrorCallbacks error;
    ThreadCallbacks threads;

    // The current graphics configuration.
    std::mutex config_mutex;
    renderer::GraphicsConfig config;

    // Queues.
    BlockingQueue<GuestThreadContext*> thread_contexts{kQueueCapacity};
    BlockingQueue<QueuedMessage> external_messages{kQueueCapacity};
    BlockingQueue<GfxAction> actions{kQueueCapacity};
    BlockingQueue<OSTask*> sp_tasks{kQueueCapacity};
    BlockingQueue<TimerAction> timer_actions{kQueueCapacity};

    std::atomic<bool> exit{false};
    // Signalled at the program's end: the Gfx Thread, out of its loop, waits
    // on it and then shuts the renderer down (guestos::shut_down_graphics).
    Semaphore graphics_shutdown;
    // How far the Gfx Thread's renderer is: written by the Gfx Thread only.
    std::atomic<GraphicsStage> graphics_stage{GraphicsStage::none};

    // The clock the guest count and the VI pacing read, and when the runtime started.
    Clock::time_point (*now)() = &Clock::now;
    Clock::time_point start;

    // Guest threads: the run queue's head (0 when empty) and the contexts being destroyed.
    uint32_t run_queue_head = 0;
    std::mutex destruction_mutex;
    std::unordered_set<GuestThreadContext*> destroying;

    // External messages: bit n keeps messages of event kind n when their guest queue is full.
    std::atomic<uint32_t> event_mask{0};

    // The events mutex guards the event pairs (and the video-interface state).
    std::mutex events_mutex;
    EventMessage sp_event, si_event, ai_event, dp_event;

    // Renderer start-up, written by the Gfx Thread before it signals.
    std::atomic<int32_t> setup_result{renderer::kSetupSuccess};
    std::atomic<int32_t> chosen_api{0};
    uint8_t* events_rdram = nullptr;

    // Audio frequency in Hz.
    std::atomic<uint32_t> audio_frequency{48000};

    // The video-interface state (under the events mutex) and the registers the
    // Gfx Thread publishes for the renderer before each screen update.
    ViState vi;
    ViRegisters published_vi{};
    // What the renderer last answered after a screen update.
    std::atomic<uint32_t> display_rate{60};
    std::atomic<float> resolution_scale{1.0f};

    // Controller channels in use: 0 until the guest sets them, at most 4.
    std::atomic<uint32_t> controller_channels{0};

    std::thread thread_cleaner;
};

Runtime& runtime();

}  // namespace guestos
