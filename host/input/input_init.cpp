// Start-up of the input layer and the calls around it on the main thread.
#include <exception>
#include <string>

#include "core/events/event_text.h"
#include "core/events/fatal_event.h"
#include "host/input/controller_family.h"
#include "host/input/controls_file.h"
#include "host/input/input_state.h"
#include "host/input/input_system.h"

namespace qv {
namespace {

// Extra controller mappings the player can drop beside the executable; a
// missing or unreadable file changes nothing.
void add_controller_mappings() {
    char* base = SDL_GetBasePath();
    if (base == nullptr) return;
    std::string path = std::string(base) + "gamecontrollerdb.txt";
    SDL_free(base);
    SDL_GameControllerAddMappingsFromRW(SDL_RWFromFile(path.c_str(), "rb"), 1);
}

}  // namespace

void init_input(std::string_view family, const std::filesystem::path& data_directory) {
    std::lock_guard lock(input_mutex());
    InputState& state = input_state();

    if (state.controller != nullptr) SDL_GameControllerClose(state.controller);
    state = InputState{};
    forget_window_title();
    try {
        state.controls_path = data_directory / "controls.json";
        state.controls = load_controls(state.controls_path);
        state.controls.family_override = parse_controller_family(family);
    } catch (const std::exception& error) {
        write_event_line(format_text("Controls: %s\n", plain_text(error.what()).c_str()), true);
        fatal_event("invalid_action_remap", 0);
    }
    add_controller_mappings();
    refresh_controller(state);
}

Controls copy_controls() {
    std::lock_guard lock(input_mutex());
    return input_state().controls;
}

void apply_controller_family(std::string_view family) {
    std::lock_guard lock(input_mutex());
    InputState& state = input_state();
    state.controls.family_override = parse_controller_family(family);
    report_active_device(state);
}

void report_active_device() {
    std::lock_guard lock(input_mutex());
    report_active_device(input_state());
}

}  // namespace qv
