// The per-frame input step, the raw snapshot and the window title.
#include <string>

#include "core/events/event_text.h"
#include "core/events/trace_switch.h"
#include "host/input/binding_capture.h"
#include "host/input/controller_family.h"
#include "host/input/controller_state.h"
#include "host/input/input_labels.h"
#include "host/input/input_menu_hooks.h"
#include "host/input/input_state.h"
#include "host/input/input_system.h"

namespace qv {
namespace {

// Touched only by the main thread.
std::string last_window_title;

std::string window_title(const Controls& controls) {
    return kWindowTitlePrefix + action_label(controls, kActionConfirm).text +
           " | Back: " + action_label(controls, kActionBack).text + " | " + active_family_name(controls) +
           " | Alt+Enter: Fullscreen";
}

void trace_pad(InputState& state) {
    if (!trace_enabled("QV_TRACE_INPUT") || state.pad == state.traced_pad) return;
    write_event_line(format_text("{\"event\":\"input\",\"buttons\":%u,\"stick_x\":%.3f,\"stick_y\":%.3f}\n",
                                 static_cast<unsigned>(state.pad.buttons), static_cast<double>(state.pad.stick_x),
                                 static_cast<double>(state.pad.stick_y)));
    state.traced_pad = state.pad;
}

}  // namespace

RawInputState snapshot_raw_input(SDL_GameController* controller) {
    RawInputState snapshot;
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    for (int i = 0; i < count && i < kScancodeLimit; ++i) snapshot.keys[static_cast<size_t>(i)] = keys[i] != 0;
    if (controller != nullptr && SDL_GameControllerGetAttached(controller) == SDL_TRUE) {
        for (int i = 0; i < kButtonCount; ++i) {
            snapshot.buttons[static_cast<size_t>(i)] =
                SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(i)) != 0;
        }
        for (int i = 0; i < kAxisCount; ++i) {
            snapshot.axes[static_cast<size_t>(i)] =
                static_cast<float>(SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(i))) *
                (1.0f / 32768.0f);
        }
    }
    return snapshot;
}

void update_window_title(SDL_Window* window) {
    std::string title;
    {
        std::lock_guard lock(input_mutex());
        InputState& state = input_state();

        refresh_controller(state);
        RawInputState snapshot = snapshot_raw_input(state.controller);
        update_capture_readiness(state.capture, snapshot);
        apply_capture_result(state, snapshot);
        for (size_t i = 1; i < state.keys_held_at_focus_loss.size(); ++i) {
            if (state.keys_held_at_focus_loss[i] != 0 && snapshot.keys[i] != 0) state.controls.suppressed.keys[i] = 1;
        }
        bool main_menu_holds = main_menu_holds_frame(state.controls, snapshot);
        bool pc_menu_holds = pc_menu_holds_frame(state.controls, snapshot);
        state.pad = compute_controller_state(state.controls, snapshot);
        if (state.capture.active || main_menu_holds || pc_menu_holds) state.pad = {};
        state.previous = snapshot;
        report_active_device(state);
        title = window_title(state.controls);
        trace_pad(state);
    }
    if (title != last_window_title) {
        SDL_SetWindowTitle(window, title.c_str());
        last_window_title = title;
    }
}

void forget_window_title() { last_window_title.clear(); }

}  // namespace qv
