// Process-wide state the program's entry fills during start-up and the rest
// of the program reads; it lives until the process ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "core/guest/guest_ram.h"
#include "host/settings/settings.h"

namespace qv {

struct ProgramState {
    Settings effective;  // defaults, then settings.json, then the options
    // Published once before the runtime starts, read by the renderer.
    double published_scale = 3.0;
    bool published_wide = false;
    int32_t published_refresh = 0;
    std::filesystem::path data_directory;
    std::string capture_path;  // WAV capture, empty for none
    GuestRam guest_ram;        // from start-up until the process ends
};

ProgramState& program_state();

}  // namespace qv
