#include "renderer/tools/file_dialog.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "renderer/base/log.h"

namespace Kiln {

namespace {

std::mutex backendMutex;
FileDialog::Backend backend;

qv::FileChooserResult runDesktopChooser(qv::FileChooser::Mode mode,
                                        const std::vector<qv::FileChooserFilter>& filters) {
    // The same reasons as the ROM chooser's: no display named, or no chooser program.
    std::string unavailable;
    std::optional<qv::FileChooser> chooser = qv::FileChooser::find_for_display(unavailable);
    if (!chooser) return {qv::FileChooserResult::Kind::error, {}, unavailable};
    return chooser->run(mode, filters);
}

// Marks a dialog as shown for its lifetime, however the dialog ends.
struct OpenMark {
    OpenMark() { FileDialog::isOpen.store(true); }
    ~OpenMark() { FileDialog::isOpen.store(false); }
    OpenMark(const OpenMark&) = delete;
    OpenMark& operator=(const OpenMark&) = delete;
};

std::filesystem::path showDialog(qv::FileChooser::Mode mode, const std::vector<FileFilter>& filters) {
    OpenMark mark;
    std::vector<qv::FileChooserFilter> chooserFilters;
    for (const FileFilter& filter : filters) chooserFilters.push_back({filter.description, filter.extensions});
    FileDialog::Backend show;
    {
        std::lock_guard lock(backendMutex);
        show = backend;
    }
    qv::FileChooserResult result = show ? show(mode, chooserFilters) : runDesktopChooser(mode, chooserFilters);
    std::filesystem::path path;
    switch (result.kind) {
        case qv::FileChooserResult::Kind::chosen:
            path = std::move(result.path);
            break;
        case qv::FileChooserResult::Kind::cancelled:
            break;
        case qv::FileChooserResult::Kind::error:
            logMessage("File dialog failed: %s\n", result.error.c_str());
            break;
    }
    return path;
}

}  // namespace

std::atomic<bool> FileDialog::isOpen{false};

std::filesystem::path FileDialog::getOpenFilename(const std::vector<FileFilter>& filters) {
    return showDialog(qv::FileChooser::Mode::open, filters);
}

std::filesystem::path FileDialog::getSaveFilename(const std::vector<FileFilter>& filters) {
    return showDialog(qv::FileChooser::Mode::save, filters);
}

std::filesystem::path FileDialog::getDirectoryPath() { return showDialog(qv::FileChooser::Mode::directory, {}); }

FileDialog::Backend FileDialog::setBackend(Backend replacement) {
    std::lock_guard lock(backendMutex);
    return std::exchange(backend, std::move(replacement));
}

}  // namespace Kiln
