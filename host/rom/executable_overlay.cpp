#include "host/rom/executable_overlay.h"

#include <zlib.h>

#include <stdexcept>

#include "core/zip/raw_inflate.h"

namespace qv {
namespace {

uint32_t load_le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

constexpr uint8_t kFlagHeaderCrc = 0x02, kFlagExtra = 0x04, kFlagName = 0x08, kFlagComment = 0x10;
constexpr uint8_t kFlagsReserved = 0xE0;

}  // namespace

RomBytes inflate_executable_overlay(std::span<const uint8_t> member, size_t expected_size) {
    RomBytes output(expected_size);
    inflate_executable_overlay_into(member, output);
    return output;
}

void inflate_executable_overlay_into(std::span<const uint8_t> member, std::span<uint8_t> output) {
    const size_t expected_size = output.size();
    const size_t n = member.size();
    if (n < 18 || member[0] != 0x1F || member[1] != 0x8B || member[2] != 8 || (member[3] & kFlagsReserved) != 0) {
        throw std::runtime_error("Invalid executable overlay header");
    }
    const uint8_t flags = member[3];
    const size_t trailer = n - 8;
    size_t p = 10;
    if (flags & kFlagExtra) {
        if (trailer < 12) throw std::runtime_error("Truncated overlay extra header");
        size_t extra_length = member[10] | (size_t{member[11]} << 8);
        if (extra_length > trailer - 12) throw std::runtime_error("Invalid overlay extra header");
        p = 12 + extra_length;
    }
    for (uint8_t flag : {kFlagName, kFlagComment}) {
        if ((flags & flag) == 0) continue;
        while (p < trailer && member[p] != 0) ++p;
        if (p >= trailer) throw std::runtime_error("Truncated overlay name/comment");
        ++p;
    }
    if (flags & kFlagHeaderCrc) {
        p += 2;
        if (p > trailer) throw std::runtime_error("Truncated overlay header checksum");
    }
    if (p >= trailer || load_le32(member.data() + n - 4) != expected_size) {
        throw std::runtime_error("Executable overlay size mismatch");
    }
    uint32_t stored_crc = load_le32(member.data() + trailer);
    if (!inflate_raw_exact(member.subspan(p, trailer - p), output) ||
        crc32(0L, output.data(), static_cast<uInt>(output.size())) != stored_crc) {
        throw std::runtime_error("Executable overlay inflate/checksum failed");
    }
}

}  // namespace qv
