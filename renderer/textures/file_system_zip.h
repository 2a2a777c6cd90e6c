// A texture pack that is one ZIP file (normally ".ktz"). The file is mapped
// read-only once and its central directory indexed at construction; loading
// an entry decompresses it straight from the mapping into the caller's buffer.
//
// Entries are stored (method 0), deflated (8) or zstd-compressed (93); entries
// of other methods, folders and entries outside the base path are absent, as
// are entries whose local header, name, extra field or data would lie outside
// the file, stored entries whose two sizes differ and entries above 256 MiB.
// Names are addressed with forward slashes (backslashes in the archive are
// turned into slashes); of two entries with one name the later one is used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "renderer/textures/file_system.h"
#include "renderer/textures/memory_mapped_file.h"

namespace Kiln {

// The largest entry a pack may hold, uncompressed.
inline constexpr uint64_t kMaxZipEntrySize = uint64_t{256} << 20;

struct FileSystemZipEntry {
    uint64_t localHeaderOffset = 0;
    uint64_t compressedSize = 0;
    uint64_t uncompressedSize = 0;
    uint32_t crc32 = 0;
    uint32_t method = 0;  // 0 stored, 1 deflate, 2 zstd
};

using FileSystemZipEntries = std::unordered_map<std::string, FileSystemZipEntry>;

class FileSystemZipIterator : public FileSystemIteratorImplementation {
public:
    explicit FileSystemZipIterator(FileSystemZipEntries::const_iterator position) : position(position) {}

    const std::string& path() override { return position->first; }
    void advance() override { ++position; }
    bool equals(const FileSystemIteratorImplementation& other) const override;

    FileSystemZipEntries::const_iterator position;
};

struct FileSystemZipData {
    FileSystemZipEntries entries;  // keyed by the name below the base path
    std::shared_ptr<FileSystemZipIterator> endIterator;
    std::filesystem::path zipPath;
    MemoryMappedFile mappedFile;
    std::string basePath;  // empty, or the folder inside the archive followed by "/"
    bool valid = false;
};

class FileSystemZip : public FileSystem {
public:
    // Maps and indexes the archive; check data.valid, or use create.
    FileSystemZip(const std::filesystem::path& zipPath, const std::string& basePath);

    // The pack, or null when the file cannot be mapped or is no readable ZIP
    // archive (the mapping's failure is logged).
    static std::unique_ptr<FileSystemZip> create(const std::filesystem::path& zipPath, const std::string& basePath);

    FileSystemIterator begin() const override;
    FileSystemIterator end() const override;
    // Checks the entry's local header, decompresses exactly its size and
    // verifies its CRC-32; false on any mismatch.
    bool load(const std::string& path, uint8_t* destination, size_t destinationSize) const override;
    uint64_t getSize(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    std::string normalizePath(const std::string& path) const override { return path; }

    FileSystemZipData data;
};

}  // namespace Kiln
