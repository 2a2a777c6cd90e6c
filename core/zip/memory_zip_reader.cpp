#include "core/zip/memory_zip_reader.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

using MemoryFile = MemoryZipReader::MemoryFile;

voidpf ZCALLBACK memory_open(voidpf opaque, const void*, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    return opaque;
}

uLong ZCALLBACK memory_read(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* file = static_cast<MemoryFile*>(stream);
    uint64_t available = file->bytes.size() - std::min<uint64_t>(file->position, file->bytes.size());
    uLong count = static_cast<uLong>(std::min<uint64_t>(size, available));
    if (count > 0) std::memcpy(buffer, file->bytes.data() + file->position, count);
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
            base = file->bytes.size();
            break;
        default:
            return -1;
    }
    if (offset > file->bytes.size() || base > file->bytes.size() - offset) return -1;
    file->position = base + offset;
    return 0;
}

int ZCALLBACK memory_close(voidpf, voidpf) { return 0; }
int ZCALLBACK memory_error(voidpf, voidpf) { return 0; }

}  // namespace

MemoryZipReader::MemoryZipReader(std::span<const uint8_t> archive) : file_{archive} {
    zlib_filefunc64_def functions{};
    functions.zopen64_file = memory_open;
    functions.zread_file = memory_read;
    functions.zwrite_file = memory_write;
    functions.ztell64_file = memory_tell;
    functions.zseek64_file = memory_seek;
    functions.zclose_file = memory_close;
    functions.zerror_file = memory_error;
    functions.opaque = &file_;
    reader_ = unzOpen2_64("memory", &functions);
}

MemoryZipReader::~MemoryZipReader() {
    if (reader_ != nullptr) unzClose(reader_);
}

bool is_empty_zip_archive(std::span<const uint8_t> archive) {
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

}  // namespace qv
