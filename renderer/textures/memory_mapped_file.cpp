#include "renderer/textures/memory_mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "renderer/base/log.h"

namespace Kiln {

MemoryMappedFile::~MemoryMappedFile() { close(); }

// The four messages name the steps of a whole-file mapping: opening the file,
// reading its size, making the mapping (the file must be a non-empty regular
// file that fits the address space) and mapping the view.
bool MemoryMappedFile::open(const std::filesystem::path& path) {
    close();
    fileHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fileHandle < 0) {
        std::u8string utf8 = path.u8string();
        logMessage("CreateFileW for %s failed with error %lu.\n", std::string(utf8.begin(), utf8.end()).c_str(),
                   static_cast<unsigned long>(errno));
        fileHandle = -1;
        return false;
    }
    struct stat status {};
    if (::fstat(fileHandle, &status) != 0) {
        logMessage("GetFileSizeEx failed with error %lu.\n", static_cast<unsigned long>(errno));
        close();
        return false;
    }
    fileSize = static_cast<uint64_t>(status.st_size);
    if (!S_ISREG(status.st_mode) || fileSize == 0 || fileSize > SIZE_MAX) {
        logMessage("CreateFileMappingW failed with error %lu.\n",
                   static_cast<unsigned long>(S_ISREG(status.st_mode) ? EINVAL : ENODEV));
        close();
        return false;
    }
    void* mapped = ::mmap(nullptr, static_cast<size_t>(fileSize), PROT_READ, MAP_PRIVATE, fileHandle, 0);
    if (mapped == MAP_FAILED) {
        logMessage("MapViewOfFile failed with error %lu.\n", static_cast<unsigned long>(errno));
        close();
        return false;
    }
    view = static_cast<const uint8_t*>(mapped);
    return true;
}

void MemoryMappedFile::close() {
    if (view != nullptr) ::munmap(const_cast<uint8_t*>(view), static_cast<size_t>(fileSize));
    if (fileHandle >= 0) ::close(fileHandle);
    view = nullptr;
    fileHandle = -1;
    fileSize = 0;
}

}  // namespace Kiln
