// A whole file mapped read-only into memory, for ZIP texture packs. Failures
// are logged with the system error code and reported as false.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace Kiln {

class MemoryMappedFile {
public:
    MemoryMappedFile() = default;
    ~MemoryMappedFile();
    MemoryMappedFile(const MemoryMappedFile&) = delete;
    MemoryMappedFile& operator=(const MemoryMappedFile&) = delete;

    bool open(const std::filesystem::path& path);
    void close();

    bool isOpen() const { return view != nullptr; }
    std::span<const uint8_t> bytes() const { return {view, static_cast<size_t>(fileSize)}; }

    int fileHandle = -1;
    const uint8_t* view = nullptr;
    uint64_t fileSize = 0;
};

}  // namespace Kiln
