#include "host/persistence/backed_up_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qv {

std::filesystem::path backup_path(const std::filesystem::path& path) {
    std::filesystem::path backup = path;
    backup += ".bak";
    return backup;
}

std::optional<std::vector<uint8_t>> read_file_prefix(const std::filesystem::path& path, size_t max_bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(max_bytes + 1);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

bool path_exists(const std::filesystem::path& path) { return std::filesystem::exists(path); }

}  // namespace qv
