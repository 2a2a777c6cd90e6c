#include "renderer/textures/file_system_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <system_error>

namespace Kiln {
namespace {

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// Closes the descriptor on every way out of load.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return descriptor_; }

private:
    int descriptor_;
};

}  // namespace

FileSystemDirectoryIterator::FileSystemDirectoryIterator(const std::filesystem::path& base)
    : iterator(base), basePath(std::filesystem::weakly_canonical(base)) {
    skipToRegularFile();
}

void FileSystemDirectoryIterator::skipToRegularFile() {
    const std::filesystem::recursive_directory_iterator end;
    // status() follows links; an entry that vanished reads as not found, no failure.
    while (iterator != end && !std::filesystem::is_regular_file(iterator->status())) ++iterator;
}

const std::string& FileSystemDirectoryIterator::path() {
    if (!cachedPathValid) {
        std::filesystem::path entry = std::filesystem::weakly_canonical(iterator->path());
        cachedPath = utf8FromPath(entry.lexically_relative(basePath));
        cachedPathValid = true;
    }
    return cachedPath;
}

void FileSystemDirectoryIterator::advance() {
    cachedPathValid = false;
    ++iterator;
    skipToRegularFile();
}

bool FileSystemDirectoryIterator::equals(const FileSystemIteratorImplementation& other) const {
    const auto* directory = dynamic_cast<const FileSystemDirectoryIterator*>(&other);
    return directory != nullptr && iterator == directory->iterator;
}

FileSystemDirectory::FileSystemDirectory(const std::filesystem::path& basePath)
    : basePath(basePath), endIterator(std::make_shared<FileSystemDirectoryIterator>()) {}

std::filesystem::path FileSystemDirectory::fullPath(const std::string& path) const {
    return basePath / pathFromUtf8(path);
}

FileSystemIterator FileSystemDirectory::begin() const {
    return FileSystemIterator(std::make_shared<FileSystemDirectoryIterator>(basePath));
}

FileSystemIterator FileSystemDirectory::end() const { return FileSystemIterator(endIterator); }

bool FileSystemDirectory::load(const std::string& path, uint8_t* destination, size_t destinationSize) const {
    // Non-blocking, so that a named pipe in the pack cannot stall the reader; only regular files load.
    FileDescriptor file(::open(fullPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return false;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    // The caller sized the buffer with getSize: a file of another size has
    // changed since, and a copy of part of it would pass for the whole.
    if (static_cast<uint64_t>(status.st_size) != destinationSize) return false;
    size_t filled = 0;
    while (filled < destinationSize) {
        ssize_t got = ::read(file.get(), destination + filled, destinationSize - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // a hard error, or the file shrank while it was read
        filled += static_cast<size_t>(got);
    }
    return true;
}

uint64_t FileSystemDirectory::getSize(const std::string& path) const {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(fullPath(path), error);
    return error ? 0 : size;
}

bool FileSystemDirectory::exists(const std::string& path) const {
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::exists(fullPath(path), error);
}

std::string FileSystemDirectory::normalizePath(const std::string& path) const {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(fullPath(path), error);
    if (error) return {};
    std::filesystem::path file = std::filesystem::weakly_canonical(canonical, error);
    if (error) return {};
    std::filesystem::path base = std::filesystem::weakly_canonical(basePath, error);
    if (error) return {};
    return utf8FromPath(file.lexically_relative(base));
}

}  // namespace Kiln
