// Writing ZIP archives for tests: stored, deflated (zlib) and zstd-compressed
// entries, and the faults a reader must survive (wrong CRC, lying sizes, a
// damaged local header, entries of methods it does not know).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

struct ZipEntry {
    std::string name{};  // written as given: backslashes and repeated names stay
    std::vector<uint8_t> data{};
    bool deflate = false;
    bool encrypted = false;   // sets the entry's encryption flag
    bool damage_crc = false;  // records a wrong CRC-32
    bool directory = false;   // a folder entry: "/" is appended to the name
    bool zstd = false;        // method 93, compressed with libzstd
    // Records this method number with the data stored as given (for example
    // 12 or 14, which a reader must leave out).
    std::optional<uint16_t> method{};
    bool damage_local_header = false;  // breaks the local header's signature
    // Sizes recorded in both headers instead of the true ones.
    std::optional<uint32_t> recorded_compressed_size{};
    std::optional<uint32_t> recorded_size{};
    bool zip64 = false;  // the central record keeps its sizes and offset in a ZIP64 extra field
};

std::vector<uint8_t> make_zip(const std::vector<ZipEntry>& entries);

// Where make_zip puts each entry's local header, in entry order.
std::vector<size_t> zip_local_header_offsets(const std::vector<ZipEntry>& entries);

}  // namespace qv::test
