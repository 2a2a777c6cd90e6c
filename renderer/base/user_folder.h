// The renderer's user folder: the local application-data folder of the
// platform joined with the application id.
#pragma once

#include <filesystem>
#include <string_view>

namespace Kiln {

inline constexpr std::string_view kConfigurationFileName = "kiln.json";

// $XDG_DATA_HOME when it is set to an absolute path, else ~/.local/share;
// empty when neither can be found.
std::filesystem::path localApplicationDataFolder();

// The local application-data folder joined with the application id (which
// must be a plain folder name); empty when there is no such folder.
std::filesystem::path userFolder(std::string_view applicationId);

}  // namespace Kiln
