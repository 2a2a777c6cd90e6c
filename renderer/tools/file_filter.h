// One filter of a file dialog: its description and its extensions,
// comma-separated without dots ("dds,png"), both UTF-8.
#pragma once

#include <string>

namespace Kiln {

struct FileFilter {
    FileFilter(std::string description, std::string extensions)
        : description(std::move(description)), extensions(std::move(extensions)) {}

    std::string description;
    std::string extensions;
};

}  // namespace Kiln
