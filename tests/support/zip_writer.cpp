#include "tests/support/zip_writer.h"

#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

#include "tests/support/deflate_writer.h"

namespace qv::test {
namespace {

void put_le16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put_le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_le64(std::vector<uint8_t>& out, uint64_t v) {
    put_le32(out, static_cast<uint32_t>(v));
    put_le32(out, static_cast<uint32_t>(v >> 32));
}

std::vector<uint8_t> zstd_compress(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(ZSTD_compressBound(data.size()));
    size_t size = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
    if (ZSTD_isError(size)) throw std::runtime_error("zstd compression failed");
    out.resize(size);
    return out;
}

std::vector<uint8_t> build_zip(const std::vector<ZipEntry>& entries, std::vector<size_t>* local_offsets) {
    std::vector<uint8_t> zip;
    std::vector<uint8_t> directory;
    for (const ZipEntry& entry : entries) {
        std::vector<uint8_t> data = entry.data;
        uint16_t method = 0;
        if (entry.deflate) {
            data = zlib_raw_deflate(data, 6);
            method = 8;
        } else if (entry.zstd) {
            data = zstd_compress(data);
            method = 93;
        }
        if (entry.method) method = *entry.method;
        uint32_t crc = static_cast<uint32_t>(crc32(0L, entry.data.data(), static_cast<uInt>(entry.data.size())));
        crc ^= entry.damage_crc ? 0xFFFFFFFFu : 0u;
        uint16_t flags = entry.encrypted ? 1 : 0;
        std::string name = entry.name + (entry.directory ? "/" : "");
        uint32_t compressed = entry.recorded_compressed_size.value_or(static_cast<uint32_t>(data.size()));
        uint32_t size = entry.recorded_size.value_or(static_cast<uint32_t>(entry.data.size()));
        uint32_t local_offset = static_cast<uint32_t>(zip.size());
        if (local_offsets) local_offsets->push_back(local_offset);

        put_le32(zip, entry.damage_local_header ? 0x04034B51 : 0x04034B50);
        put_le16(zip, 20);
        put_le16(zip, flags);
        put_le16(zip, method);
        put_le32(zip, 0);  // time and date
        put_le32(zip, crc);
        put_le32(zip, compressed);
        put_le32(zip, size);
        put_le16(zip, static_cast<uint32_t>(name.size()));
        put_le16(zip, 0);
        zip.insert(zip.end(), name.begin(), name.end());
        zip.insert(zip.end(), data.begin(), data.end());

        std::vector<uint8_t> extra;
        if (entry.zip64) {
            put_le16(extra, 0x0001);
            put_le16(extra, 24);
            put_le64(extra, size);
            put_le64(extra, compressed);
            put_le64(extra, local_offset);
        }
        put_le32(directory, 0x02014B50);
        put_le16(directory, entry.zip64 ? 45 : 20);
        put_le16(directory, entry.zip64 ? 45 : 20);
        put_le16(directory, flags);
        put_le16(directory, method);
        put_le32(directory, 0);
        put_le32(directory, crc);
        put_le32(directory, entry.zip64 ? 0xFFFFFFFF : compressed);
        put_le32(directory, entry.zip64 ? 0xFFFFFFFF : size);
        put_le16(directory, static_cast<uint32_t>(name.size()));
        put_le16(directory, static_cast<uint32_t>(extra.size()));
        put_le16(directory, 0);
        put_le16(directory, 0);
        put_le16(directory, 0);
        put_le32(directory, entry.directory ? 0x10 : 0);
        put_le32(directory, entry.zip64 ? 0xFFFFFFFF : local_offset);
        directory.insert(directory.end(), name.begin(), name.end());
        directory.insert(directory.end(), extra.begin(), extra.end());
    }
    uint32_t directory_offset = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), directory.begin(), directory.end());
    put_le32(zip, 0x06054B50);
    put_le16(zip, 0);
    put_le16(zip, 0);
    put_le16(zip, static_cast<uint32_t>(entries.size()));
    put_le16(zip, static_cast<uint32_t>(entries.size()));
    put_le32(zip, static_cast<uint32_t>(directory.size()));
    put_le32(zip, directory_offset);
    put_le16(zip, 0);
    return zip;
}

}  // namespace

std::vector<uint8_t> make_zip(const std::vector<ZipEntry>& entries) { return build_zip(entries, nullptr); }

std::vector<size_t> zip_local_header_offsets(const std::vector<ZipEntry>& entries) {
    std::vector<size_t> offsets;
    build_zip(entries, &offsets);
    return offsets;
}

}  // namespace qv::test
