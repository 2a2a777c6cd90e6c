#include "renderer/base/user_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace Kiln {

namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

}  // namespace

std::filesystem::path localApplicationDataFolder() {
    // Relative values are to be ignored, as for every XDG base directory.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') return data;
    const std::filesystem::path home = homeFolder();
    if (home.empty()) return {};
    return home / ".local" / "share";
}

std::filesystem::path userFolder(std::string_view applicationId) {
    const std::filesystem::path id(applicationId);
    // An id that would leave the folder (a path, "..", or nothing) has no folder.
    if (applicationId.empty() || id.has_parent_path() || id.has_root_path() || applicationId == "." ||
        applicationId == "..") {
        return {};
    }
    const std::filesystem::path base = localApplicationDataFolder();
    if (base.empty()) return {};
    return base / id;
}

}  // namespace Kiln
