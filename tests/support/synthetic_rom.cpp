#include "tests/support/synthetic_rom.h"

#include <zlib.h>

#include <stdexcept>

#include "host/rom/executable_overlay.h"
#include "host/rom/rom_image.h"
#include "tests/support/deflate_writer.h"

namespace qv::test {
namespace {

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};

void put_le32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t crc_of(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace

std::vector<uint8_t> deflate_runs(const std::vector<uint8_t>& contents) {
    DeflateBitWriter w;
    w.bits(1, 1);  // final block
    w.bits(1, 2);  // fixed Huffman codes
    size_t i = 0;
    while (i < contents.size()) {
        size_t run = 0;
        if (i > 0) {
            while (i + run < contents.size() && run < 258 && contents[i + run] == contents[i - 1]) ++run;
        }
        if (run >= 3) {
            int code = 28;
            while (kLengthBase[code] > run) --code;
            w.fixed_literal(257 + static_cast<uint32_t>(code));
            w.bits(static_cast<uint32_t>(run - kLengthBase[code]), kLengthExtra[code]);
            w.code(0, 5);  // distance 1
            i += run;
        } else {
            w.fixed_literal(contents[i]);
            ++i;
        }
    }
    w.fixed_literal(256);
    return w.bytes();
}

std::vector<uint8_t> make_gzip_member(const std::vector<uint8_t>& contents, size_t stored_size) {
    std::vector<uint8_t> deflated = deflate_runs(contents);
    // Header (10) + name + zero + data + trailer (8) fills the stored size exactly.
    if (deflated.size() + 10 + 1 + 8 > stored_size) throw std::length_error("overlay contents do not fit");
    size_t name_length = stored_size - deflated.size() - 10 - 1 - 8;
    std::vector<uint8_t> member = {0x1F, 0x8B, 8, 0x08, 0, 0, 0, 0, 0, 3};
    member.reserve(stored_size);
    member.insert(member.end(), name_length, 'n');
    member.push_back(0);
    member.insert(member.end(), deflated.begin(), deflated.end());
    put_le32(member, crc_of(contents));
    put_le32(member, static_cast<uint32_t>(contents.size()));
    return member;
}

std::vector<uint8_t> default_overlay_contents(int i) {
    const auto& overlay = kExecutableOverlays[i];
    std::vector<uint8_t> contents(overlay.inflated_size, 0);
    const uint8_t marker[8] = {'S', 'E', 'G', static_cast<uint8_t>('1' + i), 0x27, 0xBD, 0xFF, 0xE8};
    std::copy(std::begin(marker), std::end(marker), contents.begin());
    contents.back() = static_cast<uint8_t>(0xA0 + i);
    return contents;
}

std::vector<uint8_t> make_synthetic_rom(const SyntheticSegments& segments) {
    std::vector<uint8_t> rom(kRomSize);
    uint32_t state = 0x12345678;
    for (uint8_t& byte : rom) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    const uint8_t header[4] = {0x80, 0x37, 0x12, 0x40};
    std::copy(std::begin(header), std::end(header), rom.begin());
    for (int i = 0; i < 4; ++i) {
        const auto& overlay = kExecutableOverlays[i];
        std::vector<uint8_t> contents = segments.overlay[i].empty() ? default_overlay_contents(i) : segments.overlay[i];
        std::vector<uint8_t> member = make_gzip_member(contents, overlay.stored_size);
        std::copy(member.begin(), member.end(), rom.begin() + overlay.rom_offset);
    }
    return rom;
}

std::vector<uint8_t> in_byte_order(std::vector<uint8_t> bytes, ByteOrder order) {
    if (order == ByteOrder::v64) {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    } else if (order == ByteOrder::n64) {
        for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
            std::swap(bytes[i], bytes[i + 3]);
            std::swap(bytes[i + 1], bytes[i + 2]);
        }
    }
    return bytes;
}

}  // namespace qv::test
