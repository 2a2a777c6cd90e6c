#include "host/rom/zip_rom.h"

#include <minizip/unzip.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "host/rom/rom_file.h"
#include "host/rom/rom_image.h"

namespace qv {
namespace {

constexpr uLong kMaxEntries = 128;

// The archive bytes as a read-only file for the ZIP reader.
struct MemoryFile {
    const RomBytes* bytes;
    uint64_t position = 0;
};

voidpf ZCALLBACK memory_open(voidpf opaque, const void*, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    return opaque;
}

uLong ZCALLBACK memory_read(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* file = static_cast<MemoryFile*>(stream);
    uint64_t available = file->bytes->size() - std::min<uint64_t>(file->position, file->bytes->size());
    uLong count = static_cast<uLong>(std::min<uint64_t>(size, available));
    if (count > 0) std::memcpy(buffer, file->bytes->data() + file->position, count);
    file->position += count;
    return count;
}

uLong ZCALLBACK memory_write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memory_tell(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }

long ZCALLBACK memory_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<MemoryFile*>(stream);
    uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            base = 0;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = file->position;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = file->bytes->size();
            break;
        default:
            return -1;
    }
    if (offset > file->bytes->size() || base > file->bytes->size() - offset) return -1;
    file->position = base + offset;
    return 0;
}

int ZCALLBACK memory_close(voidpf, voidpf) { return 0; }
int ZCALLBACK memory_error(voidpf, voidpf) { return 0; }

bool is_rom_entry_name(const std::string& name) {
    if (name.empty() || name.back() == '/' || name.back() == '\\') return false;
    std::string extension = lowercase_extension(std::filesystem::path(name));
    return extension == ".z64" || extension == ".v64" || extension == ".n64";
}

// The system ZIP reader refuses an archive without entries; such an archive
// (an end-of-central-directory record naming no entries) holds no ROM.
bool is_empty_archive(const RomBytes& archive) {
    constexpr size_t kRecord = 22;
    if (archive.size() < kRecord) return false;
    size_t lowest = archive.size() > kRecord + 0xFFFF ? archive.size() - kRecord - 0xFFFF : 0;
    for (size_t at = archive.size() - kRecord + 1; at-- > lowest;) {
        const uint8_t* r = archive.data() + at;
        if (r[0] != 0x50 || r[1] != 0x4B || r[2] != 5 || r[3] != 6) continue;
        size_t comment = r[20] | (size_t{r[21]} << 8);
        if (at + kRecord + comment != archive.size()) continue;
        bool no_entries = (r[8] | r[9] | r[10] | r[11]) == 0;
        bool no_directory = (r[12] | r[13] | r[14] | r[15]) == 0;
        return no_entries && no_directory;
    }
    return false;
}

}  // namespace

// Closes the ZIP reader on every way out of extract_zip_rom.
class ZipReaderGuard {
public:
    explicit ZipReaderGuard(unzFile reader) : reader_(reader) {}
    ~ZipReaderGuard() {
        if (reader_ != nullptr) unzClose(reader_);
    }
    ZipReaderGuard(const ZipReaderGuard&) = delete;
    ZipReaderGuard& operator=(const ZipReaderGuard&) = delete;
    unzFile get() const { return reader_; }

private:
    unzFile reader_;
};

RomBytes extract_zip_rom(RomBytes archive) {
    MemoryFile file{&archive};
    zlib_filefunc64_def functions{};
    functions.zopen64_file = memory_open;
    functions.zread_file = memory_read;
    functions.zwrite_file = memory_write;
    functions.ztell64_file = memory_tell;
    functions.zseek64_file = memory_seek;
    functions.zclose_file = memory_close;
    functions.zerror_file = memory_error;
    functions.opaque = &file;

    ZipReaderGuard reader(unzOpen2_64("memory", &functions));
    if (reader.get() == nullptr) {
        if (is_empty_archive(archive)) throw std::runtime_error("ZIP contains no N64 ROM");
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
