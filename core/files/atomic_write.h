// Atomic replacement of a file: readers see the old complete file or the new
// complete file, never a mixture, even after a crash or a power cut.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace qv {

// Writes the bytes to a fresh temporary file beside the target, flushes it to
// the disk, renames it over the target and flushes the directory. Throws
// std::runtime_error ("Cannot create temporary file", "Cannot reserve
// temporary file", "Cannot write complete file", "Cannot synchronize file",
// "Cannot close file", "Cannot commit complete file") or the filesystem error
// of creating the parent directories. No temporary file is left behind.
//
// What a failure leaves: every failure up to and including the rename leaves
// the target untouched. The directory flush comes after the rename; when it
// fails ("Cannot synchronize file") the new content is already in place and
// readers see it, but whether the replacement survives a crash is unknown. The
// text is the same as a failed file flush before the rename, so after "Cannot
// synchronize file" a caller knows neither which content is in place nor
// whether it is durable, only that one complete file is there.
void write_file_atomically(const std::filesystem::path& target, std::span<const uint8_t> bytes);

// The system calls behind the atomic write, replaceable for one scope so that
// tests can make each of them fail.
struct AtomicWriteSystem {
    int (*create_exclusive)(const char* path);  // a new file for writing, or -1 with errno
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*sync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*sync_directory)(const char* path);  // 0, or -1 with errno
};

const AtomicWriteSystem& posix_atomic_write_system();

class ScopedAtomicWriteSystem {
public:
    explicit ScopedAtomicWriteSystem(const AtomicWriteSystem& system);
    ~ScopedAtomicWriteSystem();
    ScopedAtomicWriteSystem(const ScopedAtomicWriteSystem&) = delete;
    ScopedAtomicWriteSystem& operator=(const ScopedAtomicWriteSystem&) = delete;

private:
    const AtomicWriteSystem* previous_;
};

}  // namespace qv
