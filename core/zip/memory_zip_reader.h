// Reading a ZIP archive held in memory with the system ZIP reader (minizip):
// the archive's bytes are handed to it through read-only I/O callbacks, so
// nothing is copied and nothing touches the disk.
#pragma once

#include <minizip/unzip.h>

#include <cstdint>
#include <span>

namespace qv {

// Owns a ZIP reader over bytes that must outlive it. get() is null when the
// reader refuses the archive (no end-of-central-directory record, a damaged
// directory, or no entries at all: see is_empty_zip_archive).
class MemoryZipReader {
public:
    explicit MemoryZipReader(std::span<const uint8_t> archive);
    ~MemoryZipReader();
    MemoryZipReader(const MemoryZipReader&) = delete;
    MemoryZipReader& operator=(const MemoryZipReader&) = delete;

    unzFile get() const { return reader_; }

    // The archive bytes as a read-only file: the callbacks' stream.
    struct MemoryFile {
        std::span<const uint8_t> bytes;
        uint64_t position = 0;
    };

private:
    MemoryFile file_;
    unzFile reader_ = nullptr;
};

// The system ZIP reader refuses an archive without entries; this tells such an
// archive (an end-of-central-directory record that names no entries) apart
// from a damaged one.
bool is_empty_zip_archive(std::span<const uint8_t> archive);

}  // namespace qv
