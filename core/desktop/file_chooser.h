// The desktop's file chooser, run as a separate program (zenity or kdialog)
// from an argument vector: no shell ever sees a name or a path. Used by ROM
// intake and by the renderer's file dialogs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct FileChooserResult {
    enum class Kind { chosen, cancelled, error } kind = Kind::cancelled;
    std::filesystem::path path;  // when chosen
    std::string error;           // when error
};

// A named filter and its extensions, comma-separated without dots ("dds,png").
struct FileChooserFilter {
    std::string name;
    std::string extensions;
};

class FileChooser {
public:
    enum class Mode { open, save, directory };

    // Finds a chooser program on PATH (zenity first); nullopt when the desktop
    // has none.
    static std::optional<FileChooser> find();
    // The same for a dialog that must be shown now: nullopt also when the
    // environment names no display, with the reason in `unavailable`.
    static std::optional<FileChooser> find_for_display(std::string& unavailable);
    // Whether the environment names a display (a non-empty DISPLAY or
    // WAYLAND_DISPLAY): without one no dialog can be shown.
    static bool display_named();
    // A chooser run by a given program (tests).
    explicit FileChooser(std::filesystem::path program, bool kdialog = false)
        : program_(std::move(program)), kdialog_(kdialog) {}

    // Shows one dialog and waits for it. Filters apply to open and save. The
    // program's stderr (its toolkit's warnings) is kept from the terminal; a
    // program that could not open its display is an error naming that, not a
    // cancellation, though zenity ends with the same status 1 for both.
    FileChooserResult run(Mode mode, const std::vector<FileChooserFilter>& filters) const;
    // An open-file dialog with a single filter.
    FileChooserResult open(const std::string& filter_name, const std::string& extensions) const {
        return run(Mode::open, {{filter_name, extensions}});
    }

    // The argument vector of the dialog, program first.
    std::vector<std::string> arguments(Mode mode, const std::vector<FileChooserFilter>& filters) const;

private:
    std::filesystem::path program_;
    bool kdialog_;
};

}  // namespace qv
