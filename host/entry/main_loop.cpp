#include "host/entry/main_loop.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "host/audio/audio_output.h"
#include "host/entry/program_state.h"
#include "host/input/binding_capture.h"
#include "host/input/input_system.h"
#include "host/menus/setting_change.h"
#include "host/persistence/settings_file.h"
#include "host/render/menu_hooks.h"
#include "runtime/gfx_thread.h"
#include "runtime/runtime_state.h"

namespace qv {
namespace {

constexpr uint64_t kProgressIntervalNs = 5'000'000'000;
constexpr auto kIterationSleep = std::chrono::milliseconds(4);

std::filesystem::path settings_path() { return program_state().data_directory / "settings.json"; }

bool is_fullscreen(SDL_Window* window) { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0; }

int set_fullscreen(SDL_Window* window, bool fullscreen) {
    return SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

uint64_t steady_now_ns() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

std::string counters_text() {
    return format_text("\"vi\":%llu,\"gfx\":%llu,\"audio\":%llu,\"polls\":%llu",
                       static_cast<unsigned long long>(vi_count.load()),
                       static_cast<unsigned long long>(gfx_task_count.load()),
                       static_cast<unsigned long long>(audio_task_count.load()),
                       static_cast<unsigned long long>(input_poll_count.load()));
}

const char* renderer_shutdown_name(guestos::GraphicsShutdown result) {
    switch (result) {
        case guestos::GraphicsShutdown::ended:
            return "ended";
        case guestos::GraphicsShutdown::timed_out:
            return "timed_out";
        case guestos::GraphicsShutdown::not_started:
            return "not_started";
    }
    return "unknown";
}

void poll_events(SDL_Window* window) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_AUDIODEVICEREMOVED) {
            audio_device_removed(event.adevice.which, event.adevice.iscapture != 0);
        }
        if (handle_input_event(event)) toggle_fullscreen(window);
        if (event.type == SDL_QUIT) guestos::runtime().exit.store(true);
    }
}

// The menus' and the input layer's work of one iteration.
void run_menus(SDL_Window* window, int width, int height) {
    const MenuHooks& menus = menu_hooks();
    if (std::optional<PcMenuAction> action = menus.take_pc_menu_action()) carry_out_pc_menu_action(window, *action);
    if (menus.take_input_reset_request()) reset_input_state();
    if (std::optional<ControlsRequest> request = menus.take_binding_capture_request()) {
        apply_controls_request(*request);
    }
    update_window_title(window);
    if (std::optional<ControlsResult> result = take_controls_save_request()) {
        menus.report_controls_save_result(*result);
    }
    const Controls controls = copy_controls();
    std::shared_ptr<const MainMenuSnapshot> main_menu = menus.make_main_menu_snapshot(controls);
    std::shared_ptr<const PcSettingsSnapshot> pc_settings = menus.make_pc_settings_snapshot(controls);
    menus.trace_pc_settings_view(pc_settings, width, height);
    if (main_menu != nullptr) {
        menus.publish_main_menu_snapshot(std::move(main_menu));
    } else {
        menus.publish_pc_settings_snapshot(std::move(pc_settings));
    }
    if (menus.take_main_menu_action() == 3) guestos::runtime().exit.store(true);
}

}  // namespace

void toggle_fullscreen(SDL_Window* window) {
    const bool enable = !is_fullscreen(window);
    if (set_fullscreen(window, enable) != 0) {
        write_event_line(format_text("Fullscreen: %s\n", plain_text(SDL_GetError()).c_str()), true);
        return;
    }
    write_event_line(format_text("{\"event\":\"fullscreen\",\"enabled\":%s}\n", json_boolean(enable)), true);
    try {
        Settings stored = load_settings(settings_path());
        stored.fullscreen = enable;
        save_settings(settings_path(), stored);
        program_state().effective.fullscreen = enable;
        menu_hooks().sync_pc_menu_settings(stored);
    } catch (const std::exception& error) {
        write_event_line(format_text("Fullscreen preference: %s\n", plain_text(error.what()).c_str()), true);
    }
}

void carry_out_pc_menu_action(SDL_Window* window, const PcMenuAction& action) {
    const MenuHooks& menus = menu_hooks();
    const SettingChange change = static_cast<SettingChange>(action.change);
    try {
        const Settings updated = apply_settings_change(load_settings(settings_path()), action);
        const bool was_fullscreen = is_fullscreen(window);
        bool switched = false;
        if (change == SettingChange::fullscreen) {
            if (set_fullscreen(window, updated.fullscreen) != 0) throw std::runtime_error(SDL_GetError());
            switched = true;
        }
        try {
            save_settings(settings_path(), updated);
        } catch (...) {
            if (switched) set_fullscreen(window, was_fullscreen);
            throw;
        }
        Settings& effective = program_state().effective;
        switch (change) {
            case SettingChange::volume:
            case SettingChange::mute:
                effective = apply_settings_change(effective, action);
                audio_volume.store(effective.volume);
                audio_mute.store(effective.mute);
                break;
            case SettingChange::fullscreen:
                effective.fullscreen = updated.fullscreen;
                break;
            case SettingChange::presentation:
            case SettingChange::texture:
                effective = apply_settings_change(effective, action);
                menus.publish_effective_settings(effective);
                break;
            case SettingChange::family:
                effective.family = updated.family;
                apply_controller_family(effective.family);
                break;
            default:
                // Scale, wide, refresh and MSAA are saved only; the values in
                // use stay until the next start.
                break;
        }
        menus.report_settings_save_result(updated, true);
    } catch (const std::exception& error) {
        write_event_line(format_text("PC options: %s\n", plain_text(error.what()).c_str()), true);
        menus.report_settings_save_result(Settings{}, false);
    }
}

void run_main_loop(SDL_Window* window, double seconds) {
    std::atomic<bool>& exit_flag = guestos::runtime().exit;
    const uint64_t loop_start = steady_now_ns();
    uint64_t next_progress = loop_start;
    while (!exit_flag.load()) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window, &width, &height);
        menu_hooks().update_pc_menu_layout(width, height);
        menu_hooks().set_main_menu_viewport(width, height);
        poll_events(window);
        audio_device_check();
        run_menus(window, width, height);

        const uint64_t now = steady_now_ns();
        if (now >= next_progress) {
            write_event_line("{\"event\":\"progress\"," + counters_text() + "}\n", true);
            next_progress = now + kProgressIntervalNs;
        }
        if (seconds > 0 && static_cast<double>(now - loop_start) / 1e9 >= seconds) break;
        std::this_thread::sleep_for(kIterationSleep);
    }
    shut_down();
}

void shut_down(std::chrono::milliseconds renderer_limit) {
    write_event_line("{\"event\":\"probe_end\"," + counters_text() + "}\n", true);
    audio_shutdown();
    const uint64_t renderer_start = steady_now_ns();
    const guestos::GraphicsShutdown renderer = guestos::shut_down_graphics(renderer_limit);
    write_event_line(format_text("{\"event\":\"renderer_shutdown\",\"result\":\"%s\",\"ms\":%llu}\n",
                                 renderer_shutdown_name(renderer),
                                 static_cast<unsigned long long>((steady_now_ns() - renderer_start) / 1'000'000)),
                     true);
    std::fflush(stdout);
    std::_Exit(gfx_task_count.load() == 0 ? 72 : 0);
}

}  // namespace qv
