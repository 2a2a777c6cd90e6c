// The input layer as the main loop and the runtime see it: the keyboard and at
// most one SDL game controller turned into the console controller state of
// channel 0.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "host/input/controls.h"
#include "host/input/raw_input_state.h"
#include "runtime/runtime_callbacks.h"

namespace qv {

inline constexpr const char* kWindowTitlePrefix = "Ostrivel v0.84 | Confirm: ";

// Once after the window exists: loads "controls.json" from the data directory,
// applies the settings' family text, adds "gamecontrollerdb.txt" beside the
// executable to SDL's mappings and opens the first controller. Unusable
// controls or family text end the program with "invalid_action_remap".
void init_input(std::string_view family, const std::filesystem::path& data_directory);

// Every polled SDL event; true only for a first (non-repeat) Alt+Enter press.
bool handle_input_event(const SDL_Event& event);

// The per-frame input step; ends by setting the window title when it changed.
void update_window_title(SDL_Window* window);

// The raw devices now: SDL's keyboard state and the controller, when attached.
RawInputState snapshot_raw_input(SDL_GameController* controller);

// A copy of the current controls, taken under the input mutex.
Controls copy_controls();

// A family change from the PC settings menu; throws "Invalid controller family".
void apply_controller_family(std::string_view family);

// Prints "active_device" when the active family name changed since the last report.
void report_active_device();

// The runtime's controller callbacks: poll only counts; read answers channel 0
// with the pad of the last input step (idle while a menu shows) and no
// controller on the other channels.
void poll_controller_input();
bool get_controller_input(int channel, uint16_t* buttons, float* stick_x, float* stick_y);
// No controller rumbles.
void set_rumble(int channel, bool on);
// Channel 0 is a standard controller without a pak; nothing else is connected.
guestos::ConnectedDeviceInfo get_connected_device_info(int channel);

// The runtime's input callback set over the four functions above.
guestos::InputCallbacks input_callbacks();

}  // namespace qv
