#include "core/files/atomic_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>

namespace qv {
namespace {

int posix_create_exclusive(const char* path) { return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

int posix_sync_directory(const char* path) {
    int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    int result = ::fsync(fd);
    int saved = errno;
    ::close(fd);
    errno = saved;
    return result;
}

const AtomicWriteSystem kPosixSystem{posix_create_exclusive, ::write, ::fsync, ::close, ::rename, posix_sync_directory};

std::atomic<const AtomicWriteSystem*> current_system{&kPosixSystem};
std::atomic<uint64_t> temporary_counter{0};

constexpr int kAttempts = 128;
constexpr size_t kLargestWrite = 0x7FFFFFFF;

std::filesystem::path parent_directory(const std::filesystem::path& target) {
    std::filesystem::path parent = target;
    // "a/b/" names the file b as well: drop trailing separators first.
    while (parent.has_relative_path() && !parent.has_filename()) {
        parent = parent.parent_path();
    }
    parent = parent.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

std::string temporary_name(const std::filesystem::path& target) {
    long long clock =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    uint64_t counter = temporary_counter.fetch_add(1);
    return target.string() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(clock) + "." +
           std::to_string(counter);
}

// Writes, flushes, closes and commits one temporary file; on failure closes
// and removes it and passes the error on.
void commit_temporary(const AtomicWriteSystem& system, int fd, const std::string& temporary,
                      const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    bool open = true;
    try {
        size_t done = 0;
        while (done < bytes.size()) {
            size_t piece = std::min(bytes.size() - done, kLargestWrite);
            ssize_t wrote = system.write(fd, bytes.data() + done, piece);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                throw std::runtime_error("Cannot write complete file");
            }
            done += static_cast<size_t>(wrote);
        }
        if (system.sync(fd) != 0) {
            throw std::runtime_error("Cannot synchronize file");
        }
        open = false;
        if (system.close(fd) != 0) {
            throw std::runtime_error("Cannot close file");
        }
        if (system.rename(temporary.c_str(), target.c_str()) != 0) {
            throw std::runtime_error("Cannot commit complete file");
        }
    } catch (...) {
        if (open) {
            system.close(fd);
        }
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

}  // namespace

void write_file_atomically(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
    std::filesystem::path directory = parent_directory(target);
    std::filesystem::create_directories(directory);

    const AtomicWriteSystem& system = *current_system.load();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string temporary = temporary_name(target);
        int fd = system.create_exclusive(temporary.c_str());
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;  // left over from another run: take the next name
            }
            throw std::runtime_error("Cannot create temporary file");
        }
        commit_temporary(system, fd, temporary, target, bytes);
        // The rename is only durable once the directory is on the disk too.
        // File systems that cannot flush a directory report EINVAL; the
        // rename is atomic there anyway.
        if (system.sync_directory(directory.c_str()) != 0 && errno != EINVAL && errno != ENOTSUP) {
            throw std::runtime_error("Cannot synchronize file");
        }
        return;
    }
    throw std::runtime_error("Cannot reserve temporary file");
}

const AtomicWriteSystem& posix_atomic_write_system() { return kPosixSystem; }

ScopedAtomicWriteSystem::ScopedAtomicWriteSystem(const AtomicWriteSystem& system)
    : previous_(current_system.exchange(&system)) {}

ScopedAtomicWriteSystem::~ScopedAtomicWriteSystem() { current_system.store(previous_); }

}  // namespace qv
