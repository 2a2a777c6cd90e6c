// Fuzz target: a ZIP texture pack is indexed, then every entry is loaded.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "renderer/textures/file_system_zip.h"

namespace {

// One file per process, rewritten for every input: the pack is read through a mapping.
const std::filesystem::path& packPath() {
    static const std::filesystem::path path = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-zip-pack-XXXXXX").string();
        int descriptor = mkstemp(pattern.data());
        if (descriptor < 0) std::abort();
        close(descriptor);
        return std::filesystem::path(pattern);
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(packPath().c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) std::abort();
    // An empty input fails to map and says so on stderr; keep the log quiet.
    if (size == 0) return 0;
    for (const char* basePath : {"", "pack"}) {
        std::unique_ptr<Kiln::FileSystemZip> zip = Kiln::FileSystemZip::create(packPath(), basePath);
        if (zip == nullptr) continue;
        for (const std::string& path : *zip) {
            const uint64_t entrySize = zip->getSize(path);
            if (entrySize > Kiln::kMaxZipEntrySize || !zip->exists(path)) std::abort();
            // Uninitialised: a large lying size must not cost its whole allocation.
            std::unique_ptr<uint8_t[]> buffer(new uint8_t[entrySize + 1]);
            zip->load(path, buffer.get(), entrySize);
            if (entrySize > 0 && zip->load(path, buffer.get(), entrySize - 1)) std::abort();  // too small
        }
    }
    return 0;
}
