// The main thread after start-up: SDL events, the menus, the audio device's
// health, the per-frame input and the progress reports, until the user quits
// or the time limit expires; then the shutdown summary and the process's end.
#pragma once

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>

#include "host/menus/pc_menu_page.h"

namespace qv {

// `seconds` 0 runs without a limit. Ends the process with 0, or with 72 when
// no graphics task ever ran.
[[noreturn]] void run_main_loop(SDL_Window* window, double seconds);

// How long the shutdown waits for the renderer to end.
inline constexpr std::chrono::milliseconds kRendererShutdownLimit{10000};

// The shutdown: "probe_end", the audio summary (the capture finalised), the
// renderer shut down in order (waited for up to `renderer_limit`, then
// "renderer_shutdown" tells how it went), then the process ends at once,
// without destructors or joining threads.
[[noreturn]] void shut_down(std::chrono::milliseconds renderer_limit = kRendererShutdownLimit);

// Alt+Enter: the window between desktop fullscreen and windowed, the new
// state written alone into "settings.json".
void toggle_fullscreen(SDL_Window* window);

// One pending change of the PC settings menu: read "settings.json", apply the
// change, switch the window for a fullscreen change, save, then update the
// running program; the menu hears the outcome.
void carry_out_pc_menu_action(SDL_Window* window, const PcMenuAction& action);

}  // namespace qv
