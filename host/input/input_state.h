// The process-wide input state and the mutex that guards all of it.
#pragma once

#include <SDL2/SDL.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "host/input/binding_capture.h"
#include "host/input/controls.h"
#include "host/input/raw_input_state.h"

namespace qv {

struct InputState {
    Controls controls;
    PadState pad;
    RawInputState previous;  // the snapshot of the last input step
    std::array<uint8_t, kScancodeLimit> keys_held_at_focus_loss{};
    SDL_GameController* controller = nullptr;
    bool focused = true;
    BindingCapture capture;
    std::optional<ControlsResult> result;

    std::filesystem::path controls_path;
    std::string reported_family = "keyboard";  // last "active_device" reported
    PadState traced_pad;                       // last "input" traced
};

std::mutex& input_mutex();
InputState& input_state();  // only with input_mutex() held

// Steps shared by the event handler, the frame step and the requests, with the mutex held.
void refresh_controller(InputState& state);
void report_active_device(InputState& state);
SDL_JoystickID open_controller_instance(const InputState& state);  // -1 when none is open

// Makes the next frame step set the window title (main thread).
void forget_window_title();

}  // namespace qv
