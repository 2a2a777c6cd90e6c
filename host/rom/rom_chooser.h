// The ROM chooser: the desktop's file dialog and SDL message boxes, shown
// before the game window exists when no ROM could be resolved.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "host/rom/rom_image.h"

namespace qv {

struct RomChooserCallbacks {
    std::function<RomImage(const std::filesystem::path&)> load;    // empty path: the installed ROM
    std::function<std::optional<std::filesystem::path>()> choose;  // nullopt: cancelled
    std::function<bool(const std::string&)> report_error;          // true: choose another
};

// Tries the installed ROM first when asked, then asks for files until one
// loads or the user gives up (nullopt).
std::optional<RomImage> run_rom_chooser(bool try_installed, const RomChooserCallbacks& callbacks);

// The whole chooser over SDL video and the desktop's file dialog.
std::optional<RomImage> select_rom_gui(const std::filesystem::path& data_dir);

// The error dialog; true when "Choose another ROM" was pressed.
bool show_rom_import_error(const std::string& message);

// The box shown when the desktop has no file chooser.
void show_file_chooser_unavailable();

// The text of the error dialog for a load failure.
std::string rom_import_error_text(const std::string& message);

}  // namespace qv
