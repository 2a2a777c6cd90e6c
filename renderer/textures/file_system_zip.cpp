#include "renderer/textures/file_system_zip.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <span>

#include "core/zip/memory_zip_reader.h"
#include "core/zip/raw_inflate.h"

namespace Kiln {
namespace {

constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint64_t kCentralRecordSize = 46;
constexpr uint64_t kLocalHeaderSize = 30;
constexpr uint32_t kDosDirectoryAttribute = 0x10;
constexpr uint16_t kZip64ExtraTag = 0x0001;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint64_t le64(const uint8_t* p) { return le32(p) | (uint64_t{le32(p + 4)} << 32); }

// Where the entry's data starts, when its local header and the data lie inside the file.
bool findEntryData(std::span<const uint8_t> file, uint64_t localHeaderOffset, uint64_t compressedSize,
                   bool checkSignature, uint64_t& dataStart) {
    if (file.size() < kLocalHeaderSize || localHeaderOffset > file.size() - kLocalHeaderSize) return false;
    const uint8_t* header = file.data() + localHeaderOffset;
    if (checkSignature && le32(header) != kLocalSignature) return false;
    uint64_t start = localHeaderOffset + kLocalHeaderSize + le16(header + 26) + le16(header + 28);
    if (start > file.size() || file.size() - start < compressedSize) return false;
    dataStart = start;
    return true;
}

// The central record's 64-bit sizes and offset: a 32-bit field of all ones
// takes its value from the ZIP64 extra field, where the present values follow
// in the order uncompressed size, compressed size, local header offset.
bool readZip64Fields(const uint8_t* record, uint64_t& uncompressed, uint64_t& compressed, uint64_t& offset) {
    bool wide[3] = {uncompressed == 0xFFFFFFFF, compressed == 0xFFFFFFFF, offset == 0xFFFFFFFF};
    if (!wide[0] && !wide[1] && !wide[2]) return true;
    const uint8_t* extra = record + kCentralRecordSize + le16(record + 28);
    const uint8_t* extraEnd = extra + le16(record + 30);
    while (extraEnd - extra >= 4) {
        uint16_t tag = le16(extra);
        uint16_t size = le16(extra + 2);
        const uint8_t* value = extra + 4;
        if (size > extraEnd - value) return false;
        if (tag == kZip64ExtraTag) {
            uint64_t* fields[3] = {&uncompressed, &compressed, &offset};
            const uint8_t* valueEnd = value + size;
            for (int i = 0; i < 3; ++i) {
                if (!wide[i]) continue;
                if (valueEnd - value < 8) return false;
                *fields[i] = le64(value);
                value += 8;
            }
            return true;
        }
        extra = value + size;
    }
    return false;
}

// The ZIP reader finds the central directory (its end records, ZIP64
// included) and its first record; the records are then read one after the
// other from the mapping, which is much faster than stepping the reader
// (it neither gives the local header offset nor reads without copying).
// False when the directory cannot be read to its end.
bool indexEntries(unzFile reader, std::span<const uint8_t> file, FileSystemZipData& data) {
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(reader, &global) != UNZ_OK) return false;
    if (global.number_entry == 0) return true;
    if (unzGoToFirstFile(reader) != UNZ_OK) return false;
    // The reader's position is relative to the archive's start; an archive
    // with bytes before it does not find its records there and is refused.
    uint64_t at = unzGetOffset64(reader);
    data.entries.reserve(
        static_cast<size_t>(std::min<uint64_t>(global.number_entry, file.size() / kCentralRecordSize)));
    for (ZPOS64_T index = 0; index < global.number_entry; ++index) {
        if (at > file.size() || file.size() - at < kCentralRecordSize) return false;
        const uint8_t* record = file.data() + at;
        uint64_t recordSize = kCentralRecordSize + le16(record + 28) + le16(record + 30) + le16(record + 32);
        if (le32(record) != kCentralSignature || file.size() - at < recordSize) return false;
        at += recordSize;

        std::string name(reinterpret_cast<const char*>(record + kCentralRecordSize), le16(record + 28));
        bool directory = (!name.empty() && name.back() == '/') || (le32(record + 38) & kDosDirectoryAttribute) != 0;
        if (directory) continue;
        std::replace(name.begin(), name.end(), '\\', '/');
        if (!data.basePath.empty()) {
            if (name.compare(0, data.basePath.size(), data.basePath) != 0) continue;
            name.erase(0, data.basePath.size());
        }

        FileSystemZipEntry entry;
        switch (le16(record + 10)) {
            case 0:
                entry.method = 0;
                break;
            case 8:
                entry.method = 1;
                break;
            case 93:
                entry.method = 2;
                break;
            default:
                continue;
        }
        entry.crc32 = le32(record + 16);
        entry.compressedSize = le32(record + 20);
        entry.uncompressedSize = le32(record + 24);
        entry.localHeaderOffset = le32(record + 42);
        if (!readZip64Fields(record, entry.uncompressedSize, entry.compressedSize, entry.localHeaderOffset)) continue;

        uint64_t dataStart = 0;
        if (!findEntryData(file, entry.localHeaderOffset, entry.compressedSize, false, dataStart)) continue;
        if (entry.method == 0 && entry.compressedSize != entry.uncompressedSize) continue;
        if (entry.uncompressedSize > kMaxZipEntrySize) continue;
        data.entries[std::move(name)] = entry;
    }
    return true;
}

}  // namespace

bool FileSystemZipIterator::equals(const FileSystemIteratorImplementation& other) const {
    const auto* zip = dynamic_cast<const FileSystemZipIterator*>(&other);
    return zip != nullptr && position == zip->position;
}

FileSystemZip::FileSystemZip(const std::filesystem::path& zipPath, const std::string& basePath) {
    data.valid = false;
    if (data.mappedFile.open(zipPath)) {
        std::span<const uint8_t> file = data.mappedFile.bytes();
        qv::MemoryZipReader reader(file);
        // The reader refuses an archive without entries, which is a valid, empty pack.
        data.valid = reader.get() != nullptr || qv::is_empty_zip_archive(file);
        data.basePath = basePath.empty() ? std::string() : basePath + "/";
        data.zipPath = zipPath;
        if (reader.get() != nullptr) data.valid = indexEntries(reader.get(), file, data);
    }
    data.endIterator = std::make_shared<FileSystemZipIterator>(data.entries.cend());
}

std::unique_ptr<FileSystemZip> FileSystemZip::create(const std::filesystem::path& zipPath,
                                                     const std::string& basePath) {
    auto fileSystem = std::make_unique<FileSystemZip>(zipPath, basePath);
    if (!fileSystem->data.valid) return nullptr;
    return fileSystem;
}

FileSystemIterator FileSystemZip::begin() const {
    return FileSystemIterator(std::make_shared<FileSystemZipIterator>(data.entries.cbegin()));
}

FileSystemIterator FileSystemZip::end() const { return FileSystemIterator(data.endIterator); }

bool FileSystemZip::load(const std::string& path, uint8_t* destination, size_t destinationSize) const {
    auto found = data.entries.find(path);
    if (found == data.entries.end()) return false;
    const FileSystemZipEntry& entry = found->second;
    if (destinationSize < entry.uncompressedSize) return false;
    std::span<const uint8_t> file = data.mappedFile.bytes();
    uint64_t dataStart = 0;
    if (!findEntryData(file, entry.localHeaderOffset, entry.compressedSize, true, dataStart)) return false;

    const uint8_t* source = file.data() + dataStart;
    const size_t compressedSize = static_cast<size_t>(entry.compressedSize);
    const size_t size = static_cast<size_t>(entry.uncompressedSize);
    uint8_t unused = 0;
    uint8_t* output = destination != nullptr ? destination : &unused;  // an empty entry may come with no buffer
    bool complete = false;
    switch (entry.method) {
        case 2: {
            size_t result = ZSTD_decompress(output, size, source, compressedSize);
            complete = !ZSTD_isError(result) && result == size;
            break;
        }
        case 1:
            complete = qv::inflate_raw_exact({source, compressedSize}, {output, size});
            break;
        default:
            if (size > 0) std::memcpy(output, source, size);
            complete = true;
    }
    return complete && crc32_z(0, output, size) == entry.crc32;
}

uint64_t FileSystemZip::getSize(const std::string& path) const {
    auto found = data.entries.find(path);
    return found == data.entries.end() ? 0 : found->second.uncompressedSize;
}

bool FileSystemZip::exists(const std::string& path) const { return data.entries.find(path) != data.entries.end(); }

}  // namespace Kiln
