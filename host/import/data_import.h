// "--import-data": moves the user files of an older data directory into a new
// one. The files are staged in a private directory beside the destination,
// proved with the program's own loaders, and put in place with one rename; on
// any failure the destination stays as it was.
#pragma once

#include <filesystem>

namespace qv {

// Throws std::runtime_error (or std::filesystem::filesystem_error) on failure.
void import_data_directory(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace qv
