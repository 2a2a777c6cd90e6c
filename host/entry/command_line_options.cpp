#include "host/entry/command_line_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace qv {

const std::string& help_text() {
    static const std::string text =
        "Ostrivel v0.84 \u2014 Quarvak native beta\n"
        "--rom PATH (USA Rev 1 z64/v64/n64/ZIP) --seconds N (0: unlimited)\n"
        "--data-dir PATH (default: executable/data) --import-data OLD_DIRECTORY\n"
        "--no-rom-dialog (report missing/invalid ROM without opening a chooser)\n"
        "--scale N --wide --original-aspect --refresh 0|30|60|120\n"
        "--fullscreen --windowed --msaa 0|2|4|8 --presentation nearest|linear|pixel --texture linear|three_point\n"
        "--volume 0..100 --mute --no-mute --family auto|xbox|playstation|switch --save-settings "
        "--capture-audio FILE.wav\n"
        "Keyboard: arrows walk/steer, Z accelerate/confirm, X reverse/back, Enter pause/start, Shift stop/exit, "
        "I/J/K/L camera, Q/E horn\n"
        "Alt+Enter: toggle fullscreen\n";
    return text;
}

double parse_real_option(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    double value = std::strtod(start, &end);
    if (end == start) {
        throw std::invalid_argument("invalid stod argument");
    }
    if (errno == ERANGE) {
        throw std::out_of_range("stod argument out of range");
    }
    if (end != start + text.size()) {
        throw std::invalid_argument("Invalid numeric option");
    }
    return value;
}

int32_t parse_integer_option(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(start, &end, 10);
    if (end == start) {
        throw std::invalid_argument("invalid stoi argument");
    }
    if (errno == ERANGE || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        throw std::out_of_range("stoi argument out of range");
    }
    if (end != start + text.size()) {
        throw std::invalid_argument("Invalid integer option");
    }
    return static_cast<int32_t>(value);
}

bool help_requested(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--help") {
            return true;
        }
    }
    return false;
}

void apply_directory_options(const std::vector<std::string>& args, StartupOptions& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg != "--data-dir" && arg != "--import-data") {
            continue;
        }
        if (i + 1 == args.size()) {
            throw std::invalid_argument(arg + " requires a path");
        }
        const std::string& value = args[++i];
        (arg == "--data-dir" ? options.data_directory : options.import_source) = value;
    }
}

std::optional<std::string> apply_options(const std::vector<std::string>& args, Settings& settings,
                                         StartupOptions& options) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_value = i + 1 < args.size();
        // Takes the value of an option that has one (only called when it does).
        auto value = [&]() -> const std::string& { return args[++i]; };

        if (arg == "--seconds" && has_value) {
            options.seconds = parse_real_option(value());
        } else if (arg == "--rom" && has_value) {
            options.rom_path = value();
        } else if (arg == "--no-rom-dialog") {
            options.allow_rom_dialog = false;
        } else if (arg == "--import-data" && has_value) {
            value();  // taken by the directory pass
        } else if (arg == "--data-dir" && has_value) {
            options.data_directory = value();
        } else if (arg == "--scale" && has_value) {
            settings.scale = parse_real_option(value());
        } else if (arg == "--mute") {
            settings.mute = true;
        } else if (arg == "--no-mute") {
            settings.mute = false;
        } else if (arg == "--wide") {
            settings.wide = true;
        } else if (arg == "--original-aspect") {
            settings.wide = false;
        } else if (arg == "--fullscreen") {
            settings.fullscreen = true;
        } else if (arg == "--windowed") {
            settings.fullscreen = false;
        } else if (arg == "--refresh" && has_value) {
            settings.refresh = parse_integer_option(value());
        } else if (arg == "--msaa" && has_value) {
            settings.msaa = parse_integer_option(value());
        } else if (arg == "--volume" && has_value) {
            settings.volume = parse_integer_option(value());
        } else if (arg == "--presentation" && has_value) {
            settings.presentation = value();
        } else if (arg == "--texture" && has_value) {
            settings.texture = value();
        } else if (arg == "--family" && has_value) {
            settings.family = value();
        } else if (arg == "--save-settings") {
            options.save_settings = true;
        } else if (arg == "--capture-audio" && has_value) {
            options.capture_path = value();
        } else {
            return arg;
        }
    }
    return std::nullopt;
}

void validate_options(const StartupOptions& options, const Settings& settings) {
    if (!std::isfinite(options.seconds) || options.seconds < 0.0) {
        throw std::invalid_argument("Seconds must be finite and nonnegative");
    }
    validate_settings(settings);
}

}  // namespace qv
