#include "runtime/runtime_init.h"

#include <stdexcept>
#include <thread>

#include "runtime/error_report.h"
#include "runtime/gfx_thread.h"
#include "runtime/graphics_config.h"
#include "runtime/guest_threads.h"
#include "runtime/runtime_state.h"
#include "runtime/sp_task_thread.h"
#include "runtime/thread_locals.h"
#include "runtime/timers.h"
#include "runtime/vi_thread.h"

namespace guestos {
namespace {

constexpr uint32_t kStartFrequency = 48000;
constexpr const char* kDriversHint = "\nPlease make sure your GPU drivers and your OS are up to date.";

}  // namespace

void init(uint8_t* rdram, const NativeWindow& window) {
    Runtime& state = runtime();
    mark_game_thread();
    init_events(rdram, window);
    start_timer_thread(rdram);
    if (state.audio.set_frequency != nullptr) state.audio.set_frequency(kStartFrequency);
    state.audio_frequency.store(kStartFrequency);
    start_thread_cleaner();
}

void init_events(uint8_t* rdram, const NativeWindow& window) {
    Runtime& state = runtime();
    Semaphore gfx_started;
    Semaphore sp_task_started;
    state.events_rdram = rdram;
    std::thread(run_gfx_thread, window, &gfx_started, rdram).detach();
    std::thread(task_thread_func, &sp_task_started, rdram).detach();
    gfx_started.wait();
    sp_task_started.wait();

    int32_t result = state.setup_result.load();
    if (result == renderer::kSetupSuccess) {
        start_vi_thread();
        return;
    }
    std::string message = setup_error_message(result, state.chosen_api.load());
    if (!message.empty()) show_startup_error(message);
    throw std::runtime_error("Failed to initialize the renderer");
}

std::string setup_error_message(int32_t setup_result, int32_t chosen_api) {
    switch (setup_result) {
        case renderer::kSetupDynamicLibrariesNotFound:
            return "Failed to load dynamic libraries. Make sure the DLLs are next to the game executable.";
        case renderer::kSetupGraphicsApiNotSupported:
            return graphics_api_name(chosen_api) +
                   " is not supported on this platform. Please select a different graphics API.";
        case renderer::kSetupGraphicsApiFailed:
            return "Unable to initialize " + graphics_api_name(chosen_api) + "." + kDriversHint;
        case renderer::kSetupNoCompatibleDevice:
            return std::string("Unable to find compatible graphics device.") + kDriversHint;
        default:
            return {};
    }
}

void show_startup_error(const std::string& message) {
    report_error("An error has been encountered on startup: " + message);
}

}  // namespace guestos
