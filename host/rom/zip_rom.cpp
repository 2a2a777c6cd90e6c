#include "host/rom/zip_rom.h"

#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/zip/memory_zip_reader.h"
#include "host/rom/rom_file.h"
#include "host/rom/rom_image.h"

namespace qv {
namespace {

constexpr uLong kMaxEntries = 128;

bool is_rom_entry_name(const std::string& name) {
    if (name.empty() || name.back() == '/' || name.back() == '\\') return false;
    std::string extension = lowercase_extension(std::filesystem::path(name));
    return extension == ".z64" || extension == ".v64" || extension == ".n64";
}

}  // namespace

RomBytes extract_zip_rom(RomBytes archive) {
    MemoryZipReader reader(archive);
    if (reader.get() == nullptr) {
        if (is_empty_zip_archive(archive)) throw std::runtime_error("ZIP contains no N64 ROM");
        throw std::runtime_error("Invalid ZIP archive");
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(reader.get(), &global) != UNZ_OK) throw std::runtime_error("Invalid ZIP archive");
    if (global.number_entry > kMaxEntries) throw std::runtime_error("ZIP has too many entries (maximum 128)");

    bool found = false;
    unz64_file_pos rom_position{};
    int status = global.number_entry == 0 ? UNZ_END_OF_LIST_OF_FILE : unzGoToFirstFile(reader.get());
    for (uLong index = 0; index < global.number_entry && status == UNZ_OK; ++index) {
        unz_file_info64 info{};
        char name[1025] = {};
        if (unzGetCurrentFileInfo64(reader.get(), &info, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
            throw std::runtime_error("Invalid ZIP directory");
        }
        if (is_rom_entry_name(name)) {
            if (found) throw std::runtime_error("ZIP must contain exactly one N64 ROM");
            bool encrypted = (info.flag & 1) != 0;
            bool supported = info.compression_method == 0 || info.compression_method == Z_DEFLATED;
            if (encrypted || !supported) throw std::runtime_error("Encrypted or unsupported ZIP ROM");
            if (info.uncompressed_size != kRomSize) throw std::runtime_error("ZIP ROM must expand to exactly 8 MiB");
            if (unzGetFilePos64(reader.get(), &rom_position) != UNZ_OK)
                throw std::runtime_error("Invalid ZIP directory");
            found = true;
        }
        if (index + 1 < global.number_entry) {
            status = unzGoToNextFile(reader.get());
            if (status != UNZ_OK) throw std::runtime_error("Invalid ZIP directory");
        }
    }
    if (!found) throw std::runtime_error("ZIP contains no N64 ROM");

    RomBytes image(kRomSize);  // every byte is extracted into it, or the intake fails
    auto extraction_failed = [] { return std::runtime_error("ZIP ROM extraction or checksum failed"); };
    if (unzGoToFilePos64(reader.get(), &rom_position) != UNZ_OK) throw extraction_failed();
    if (unzOpenCurrentFile(reader.get()) != UNZ_OK) throw extraction_failed();
    size_t filled = 0;
    while (filled < image.size()) {
        int got = unzReadCurrentFile(reader.get(), image.data() + filled,
                                     static_cast<unsigned>(std::min<size_t>(image.size() - filled, 1 << 20)));
        if (got <= 0) break;
        filled += static_cast<size_t>(got);
    }
    uint8_t extra;
    bool overlong = filled == image.size() && unzReadCurrentFile(reader.get(), &extra, 1) != 0;
    int closed = unzCloseCurrentFile(reader.get());  // checks the CRC-32 once the entry was read whole
    if (filled != image.size() || overlong || closed != UNZ_OK) throw extraction_failed();
    return normalize_rom_byte_order(std::move(image));
}

}  // namespace qv
