#include "host/entry/program_main.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/events/event_text.h"
#include "core/events/fatal_event.h"
#include "core/guest/widescreen.h"
#include "host/audio/audio_output.h"
#include "host/bridges/eeprom_bridges.h"
#include "host/entry/command_line_options.h"
#include "host/entry/main_loop.h"
#include "host/entry/program_state.h"
#include "host/import/data_import.h"
#include "host/input/input_system.h"
#include "host/pak/game_save_note.h"
#include "host/pak/pak_state.h"
#include "host/persistence/settings_file.h"
#include "host/render/menu_hooks.h"
#include "host/rom/process_rom.h"
#include "host/rom/rom_chooser.h"
#include "host/rom/rom_resolution.h"
#include "host/system/game_thread.h"
#include "host/system/guest_layout.h"
#include "host/system/runtime_callbacks.h"
#include "host/system/runtime_event_mask.h"
#include "runtime/graphics_config.h"
#include "runtime/runtime_init.h"

namespace qv {
namespace {

constexpr int kExitOptions = 64;
constexpr int kExitRom = 66;

// The entry's locals that live through start-up.
struct StartupLocals {
    StartupOptions options;
    Settings stored;                   // as read from settings.json
    std::string family_copy = "auto";  // handed to input start-up
};

std::filesystem::path default_data_directory() {
    const char* variable = std::getenv("QUARVAK_DATA_DIR");
    if (variable != nullptr && variable[0] != '\0') {
        return variable;
    }
    char* base = SDL_GetBasePath();
    if (base == nullptr) {
        throw std::runtime_error("Cannot locate executable directory");
    }
    std::filesystem::path directory = std::filesystem::path(base) / "data";
    SDL_free(base);
    return directory;
}

void print_line(FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    std::fflush(stream);
}

// Steps 3 to 9: data directory, settings, options, validation. Returns the
// exit code when start-up must end here.
std::optional<int> read_configuration(const std::vector<std::string>& args, StartupLocals& locals) {
    ProgramState& state = program_state();
    try {
        locals.options.data_directory = default_data_directory();
        apply_directory_options(args, locals.options);
        if (!locals.options.import_source.empty()) {
            import_data_directory(locals.options.import_source, locals.options.data_directory);
        }
        locals.stored = load_settings(locals.options.data_directory / "settings.json");
        state.effective = locals.stored;
        if (std::optional<std::string> unknown = apply_options(args, state.effective, locals.options)) {
            print_line(stderr, format_text("Unknown option: %s\n", plain_text(*unknown).c_str()));
            return kExitOptions;
        }
        validate_options(locals.options, state.effective);
        // Step 8: the PC settings menu shows what "settings.json" will hold.
        menu_hooks().init_pc_menu(locals.options.save_settings ? state.effective : locals.stored, state.effective.wide);
        menu_hooks().set_main_menu_wide(state.effective.wide);
    } catch (const std::exception& error) {
        print_line(stderr, format_text("Options: %s\n", plain_text(error.what()).c_str()));
        return kExitOptions;
    }
    state.data_directory = locals.options.data_directory;
    state.capture_path = locals.options.capture_path;
    return std::nullopt;
}

// Step 10.
void publish_settings(StartupLocals& locals) {
    ProgramState& state = program_state();
    state.published_scale = state.effective.scale;
    state.published_wide = state.effective.wide;
    set_widescreen(state.effective.wide);
    state.published_refresh = state.effective.refresh;
    locals.family_copy = state.effective.family;
    audio_volume.store(state.effective.volume);
    audio_mute.store(state.effective.mute);
    audio_output().set_capture_path(state.capture_path);
}

// Step 11.
void print_effective_settings() {
    const ProgramState& state = program_state();
    const Settings& effective = state.effective;
    write_event_line(format_text(
        "{\"event\":\"effective_settings\",\"scale\":%.2f,\"wide\":%s,\"fullscreen\":%s,\"refresh\":%d,"
        "\"msaa\":%d,\"volume\":%d,\"mute\":%s,\"presentation\":\"%s\",\"texture\":\"%s\",\"family\":\"%s\"}\n",
        state.published_scale, json_boolean(state.published_wide), json_boolean(effective.fullscreen),
        state.published_refresh, effective.msaa, effective.volume, json_boolean(effective.mute),
        json_escape(effective.presentation).c_str(), json_escape(effective.texture).c_str(),
        json_escape(effective.family).c_str()));
}

// Step 12: the ROM given, installed or chosen. Returns the exit code when
// start-up must end here (66 for a refused ROM, 0 when the chooser was left).
std::optional<int> load_rom(const StartupLocals& locals, std::optional<RomImage>& rom) {
    const std::filesystem::path& data_directory = program_state().data_directory;
    try {
        if (!locals.options.rom_path.empty() || !locals.options.allow_rom_dialog) {
            rom = resolve_rom(data_directory, locals.options.rom_path);
            return std::nullopt;
        }
        try {
            rom = resolve_rom(data_directory, {});
            return std::nullopt;
        } catch (const std::exception&) {
            // The chooser takes over and shows its own reasons.
        }
        rom = select_rom_gui(data_directory);
        if (!rom) return 0;
        return std::nullopt;
    } catch (const std::exception& error) {
        print_line(stderr, format_text("ROM: %s\n", plain_text(error.what()).c_str()));
        return kExitRom;
    }
}

// Steps 17 to 20: SDL, the window, input and fullscreen.
SDL_Window* open_window(const StartupLocals& locals) {
    const ProgramState& state = program_state();
    SDL_SetHint("SDL_GAMECONTROLLER_USE_BUTTON_LABELS", "0");
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) fatal_event(SDL_GetError(), 0);
    SDL_Window* window =
        SDL_CreateWindow("Ostrivel v0.84", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         state.published_wide ? 1280 : 960, 720, SDL_WINDOW_VULKAN | SDL_WINDOW_RESIZABLE);
    if (window == nullptr) fatal_event(SDL_GetError(), 0);
    init_input(locals.family_copy, state.data_directory);
    if (state.effective.fullscreen && SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        print_line(stderr, format_text("Fullscreen: %s\n", plain_text(SDL_GetError()).c_str()));
    }
    return window;
}

// Step 24: the window as the renderer presents into it, an SDL window of the
// X11 or Wayland window system.
guestos::NativeWindow native_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    info.version.major = 2;
    info.version.minor = 26;
    info.version.patch = 3;
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        (info.subsystem != SDL_SYSWM_X11 && info.subsystem != SDL_SYSWM_WAYLAND)) {
        fatal_event("native_window_handle", 0);
    }
    return {window, static_cast<uint32_t>(gettid())};
}

// Steps 21 to 27: the runtime and the game thread.
void start_runtime(SDL_Window* window) {
    ProgramState& state = program_state();
    guestos::renderer::GraphicsConfig config;
    config.flag = false;
    config.options[3] = 2;
    guestos::set_graphics_config(config);
    register_runtime_callbacks();
    set_runtime_event_mask();
    const guestos::NativeWindow native = native_window(window);
    try {
        guestos::init(state.guest_ram.get(), native);
    } catch (const std::exception& error) {
        report_runtime_error(error.what());
    }
    write_event_line(
        format_text("{\"event\":\"native_entry\",\"entry\":\"0x802447C0\",\"scale\":%.1f,\"wide_requested\":%s,"
                    "\"refresh_requested\":%d}\n",
                    state.published_scale, json_boolean(state.published_wide), state.published_refresh),
        true);
    std::thread(game_thread_proc, new uint8_t*(state.guest_ram.get())).detach();
}

}  // namespace

int program_main(int argc, char** argv) {
    // Step 1.
    SDL_SetMainReady();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    StartupLocals locals;

    // Step 2: "--help" anywhere, before anything else is touched.
    if (help_requested(args)) {
        print_line(stdout, help_text());
        return 0;
    }

    // Steps 3 to 9.
    if (std::optional<int> exit_code = read_configuration(args, locals)) {
        return *exit_code;
    }
    publish_settings(locals);    // step 10
    print_effective_settings();  // step 11

    // Steps 12 to 15.
    std::optional<RomImage> rom;
    if (std::optional<int> exit_code = load_rom(locals, rom)) {
        return *exit_code;
    }
    if (locals.options.save_settings) {  // step 13
        try {
            save_settings(program_state().data_directory / "settings.json", program_state().effective);
        } catch (const std::exception& error) {
            print_line(stderr, format_text("Settings: %s\n", plain_text(error.what()).c_str()));
            return kExitOptions;
        }
    }
    write_event_line(format_text(  // step 14
        "{\"event\":\"rom_loaded\",\"revision\":\"quarvak-us-rev1\",\"code_bytes\":%zu,\"frontend_bytes\":%zu}\n",
        rom->code.size(), rom->frontend.size()));
    ProgramState& state = program_state();
    state.guest_ram = allocate_guest_ram();  // step 15
    load_guest_segments(state.guest_ram.get(), rom->code, rom->frontend);
    set_process_rom(std::move(rom->rom));
    rom.reset();

    // Step 16: the save images. The Pak names the game's save note as the
    // game's save code does, from the front-end segment now in guest memory.
    set_game_save_name(pak_game_name_from_guest(state.guest_ram.get()));
    load_eeprom_image();
    load_controller_pak_at_startup();

    SDL_Window* window = open_window(locals);  // steps 17 to 20
    start_runtime(window);                     // steps 21 to 27
    run_main_loop(window, locals.options.seconds);
}

}  // namespace qv
