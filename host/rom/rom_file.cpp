#include "host/rom/rom_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "host/rom/executable_overlay.h"
#include "host/rom/sha1.h"
#include "host/rom/zip_rom.h"

namespace qv {

std::string lowercase_extension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

RomBytes read_rom_file(const std::filesystem::path& path) {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw std::runtime_error("Cannot read ROM: " + path.string());
    if (size > kRomInputLimit) throw std::runtime_error("ROM input exceeds 32 MiB limit");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("Cannot open ROM: " + path.string());
    RomBytes bytes(static_cast<size_t>(size));  // not zeroed: the read fills it, or it is dropped
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<uintmax_t>(file.gcount()) != size) throw std::runtime_error("Incomplete ROM read");
    bool zip = lowercase_extension(path) == ".zip" || (bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K');
    if (zip) return extract_zip_rom(std::move(bytes));
    return normalize_rom_byte_order(std::move(bytes));
}

RomBytes normalize_rom_byte_order(RomBytes bytes) {
    if (bytes.size() != kRomSize) throw std::runtime_error("ROM must be exactly 8 MiB");
    auto starts_with = [&](uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        return bytes[0] == a && bytes[1] == b && bytes[2] == c && bytes[3] == d;
    };
    if (starts_with(0x37, 0x80, 0x40, 0x12)) {
        for (size_t i = 0; i < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    } else if (starts_with(0x40, 0x12, 0x37, 0x80)) {
        for (size_t i = 0; i < bytes.size(); i += 4) std::reverse(bytes.begin() + i, bytes.begin() + i + 4);
    } else if (!starts_with(0x80, 0x37, 0x12, 0x40)) {
        throw std::runtime_error("Unknown N64 ROM byte order");
    }
    return bytes;
}

RomImage verify_rom_image(const std::filesystem::path& path) { return verify_rom_image(path, expected_rom_sha1()); }

RomImage verify_rom_image(const std::filesystem::path& path, std::string_view expected_sha1) {
    RomBytes image = read_rom_file(path);
    if (image.size() != kRomSize || expected_sha1.size() != 40 || sha1_hex(image) != expected_sha1) {
        throw std::runtime_error("Unmodified Quarvak USA Rev 1 ROM required");
    }
    // Each segment is made at its full size and its two overlays inflated
    // into it one after the other.
    auto inflate_pair = [&](const ExecutableOverlay& first, const ExecutableOverlay& second) {
        RomBytes segment(size_t{first.inflated_size} + second.inflated_size);
        const std::span<const uint8_t> rom(image);
        const std::span<uint8_t> out(segment);
        inflate_executable_overlay_into(rom.subspan(first.rom_offset, first.stored_size),
                                        out.first(first.inflated_size));
        inflate_executable_overlay_into(rom.subspan(second.rom_offset, second.stored_size),
                                        out.subspan(first.inflated_size));
        return segment;
    };
    RomImage result;
    result.code = inflate_pair(kExecutableOverlays[0], kExecutableOverlays[1]);
    result.frontend = inflate_pair(kExecutableOverlays[2], kExecutableOverlays[3]);
    result.rom = std::move(image);
    return result;
}

}  // namespace qv
