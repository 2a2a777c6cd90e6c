// A texture pack that is a folder on disk. Construction never touches the
// disk. Listing the files or forming their relative paths raises
// std::filesystem::filesystem_error on failure (a folder that cannot be read,
// a start folder that is missing); the other operations never raise.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "renderer/textures/file_system.h"

namespace Kiln {

// Walks basePath recursively (symbolic links to folders are not followed) and
// stops at regular files only. Its path is the entry's weakly-canonical form
// made relative to the weakly-canonical base.
class FileSystemDirectoryIterator : public FileSystemIteratorImplementation {
public:
    FileSystemDirectoryIterator() = default;  // the end
    explicit FileSystemDirectoryIterator(const std::filesystem::path& basePath);

    const std::string& path() override;
    void advance() override;
    bool equals(const FileSystemIteratorImplementation& other) const override;

    std::filesystem::recursive_directory_iterator iterator;
    std::filesystem::path basePath;  // weakly canonical
    std::string cachedPath;
    bool cachedPathValid = false;

private:
    void skipToRegularFile();
};

class FileSystemDirectory : public FileSystem {
public:
    explicit FileSystemDirectory(const std::filesystem::path& basePath);

    FileSystemIterator begin() const override;
    FileSystemIterator end() const override;
    // True only when the file is a regular file of exactly destinationSize bytes, read whole.
    bool load(const std::string& path, uint8_t* destination, size_t destinationSize) const override;
    uint64_t getSize(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    // The existing file's canonical path relative to the base folder, in the
    // platform's spelling; the empty string when the file does not exist.
    std::string normalizePath(const std::string& path) const override;

    std::filesystem::path basePath;
    std::shared_ptr<FileSystemDirectoryIterator> endIterator;

private:
    std::filesystem::path fullPath(const std::string& path) const;
};

}  // namespace Kiln
