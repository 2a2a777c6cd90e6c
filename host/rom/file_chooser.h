// The desktop's open-file dialog, run as a separate program (zenity or kdialog).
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

class FileChooser {
public:
    // Finds a chooser program on PATH; nullopt when the desktop has none.
    static std::optional<FileChooser> find();
    // A chooser run by a given program (tests).
    explicit FileChooser(std::filesystem::path program, bool kdialog = false)
        : program_(std::move(program)), kdialog_(kdialog) {}

    // One open-file dialog with a single filter of extensions ("z64,v64,n64,zip").
    FileChooserResult open(const std::string& filter_name, const std::string& extensions) const;

    // The argument vector of the dialog (no shell ever sees it).
    std::vector<std::string> arguments(const std::string& filter_name, const std::string& extensions) const;

private:
    std::filesystem::path program_;
    bool kdialog_;
};

}  // namespace qv
