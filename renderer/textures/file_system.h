// The read-only file system a texture pack is read through: a folder on disk
// (FileSystemDirectory) or the entries of one ZIP file (FileSystemZip).
// Paths are UTF-8, relative to the pack root; a ZIP's are spelled exactly as
// in the archive with forward slashes. Missing files are no error: getSize
// gives 0, exists false, load false and normalizePath the empty string.
// After construction nothing changes, so load, getSize, exists and
// normalizePath may be called from several threads at once; an iterator
// belongs to one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

namespace Kiln {

// One way of walking the files of a pack; FileSystemIterator forwards to it.
class FileSystemIteratorImplementation {
public:
    virtual ~FileSystemIteratorImplementation() = default;
    // The current file's path, UTF-8, relative to the pack root.
    virtual const std::string& path() = 0;
    virtual void advance() = 0;
    virtual bool equals(const FileSystemIteratorImplementation& other) const = 0;
};

// Yields the pack's files (never its folders) in no particular order. Copies
// share one position: advancing one advances them all.
class FileSystemIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;

    FileSystemIterator() = default;
    explicit FileSystemIterator(std::shared_ptr<FileSystemIteratorImplementation> implementation)
        : implementation(std::move(implementation)) {}

    const std::string& operator*() const { return implementation->path(); }
    FileSystemIterator& operator++() {
        implementation->advance();
        return *this;
    }
    bool operator==(const FileSystemIterator& other) const {
        if (implementation == other.implementation) return true;
        if (implementation == nullptr || other.implementation == nullptr) return false;
        return implementation->equals(*other.implementation);
    }

    std::shared_ptr<FileSystemIteratorImplementation> implementation;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual FileSystemIterator begin() const = 0;
    virtual FileSystemIterator end() const = 0;
    // Copies the whole file into the caller's buffer, sized with getSize;
    // false when the file is missing, does not fit or cannot be read whole.
    virtual bool load(const std::string& path, uint8_t* destination, size_t destinationSize) const = 0;
    virtual uint64_t getSize(const std::string& path) const = 0;
    virtual bool exists(const std::string& path) const = 0;
    // The path in the pack's own spelling, or the empty string when it cannot be formed.
    virtual std::string normalizePath(const std::string& path) const = 0;
};

}  // namespace Kiln
