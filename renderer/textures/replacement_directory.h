// One entry of a list of texture packs to load: a folder, or a ZIP file with
// the folder inside it that is the pack root (empty: the whole archive).
#pragma once

#include <filesystem>
#include <string>

namespace Kiln {

struct ReplacementDirectory {
    std::filesystem::path path;
    std::string zipBasePath;
};

}  // namespace Kiln
