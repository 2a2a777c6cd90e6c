// The developer tools' file dialogs: open a file, choose a file name to save,
// choose a folder. They are the desktop's chooser (zenity or kdialog) run as
// a separate program; each blocks the calling thread until the user answers.
// While one is shown `isOpen` is true, and the application's input filter
// passes no event to the inspector (whose mutex the blocked thread holds).
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/desktop/file_chooser.h"
#include "renderer/tools/file_filter.h"

namespace Kiln {

class FileDialog {
public:
    // The chooser programs need no per-thread set-up: both do nothing.
    static bool initialize() { return true; }
    static void finish() {}

    // The chosen path; empty when the user cancelled, the chooser failed or
    // no chooser can be shown: no display named, or neither program
    // installed (those are logged with their reason).
    static std::filesystem::path getOpenFilename(const std::vector<FileFilter>& filters);
    static std::filesystem::path getSaveFilename(const std::vector<FileFilter>& filters);
    static std::filesystem::path getDirectoryPath();

    // What shows a dialog: by default the chooser found on PATH at each call,
    // when the environment names a display.
    using Backend =
        std::function<qv::FileChooserResult(qv::FileChooser::Mode, const std::vector<qv::FileChooserFilter>&)>;
    // Replaces the back-end (tests); an empty one restores the default.
    // Returns the previous one.
    static Backend setBackend(Backend backend);

    static std::atomic<bool> isOpen;
};

}  // namespace Kiln
