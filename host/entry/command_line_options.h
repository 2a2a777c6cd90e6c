// The command line, read in three passes: "--help" alone, then the two
// directory options, then every option over the settings from "settings.json".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/settings/settings.h"

namespace qv {

// What the options set besides the settings record.
struct StartupOptions {
    double seconds = 0.0;  // time limit; 0 means none
    std::filesystem::path rom_path;
    bool allow_rom_dialog = true;
    std::filesystem::path import_source;
    std::filesystem::path data_directory;
    bool save_settings = false;
    std::string capture_path;
};

// The nine lines printed for "--help", each with its line feed.
const std::string& help_text();

// First pass: whether any argument is exactly "--help".
bool help_requested(const std::vector<std::string>& args);

// Second pass: "--data-dir" and "--import-data" with their paths (the last one
// of each wins); throws "<option> requires a path" when the value is missing.
void apply_directory_options(const std::vector<std::string>& args, StartupOptions& options);

// Third pass: every option in order over the settings and options. Returns
// the first argument that is no option (or an option missing its value at the
// end); conversion errors throw.
std::optional<std::string> apply_options(const std::vector<std::string>& args, Settings& settings,
                                         StartupOptions& options);

// After the third pass: the time limit, then the settings.
void validate_options(const StartupOptions& options, const Settings& settings);

// The whole argument as one number: a real in the C library's syntax, or a
// base-10 32-bit integer; leading white space is allowed.
double parse_real_option(const std::string& text);
int32_t parse_integer_option(const std::string& text);

}  // namespace qv
