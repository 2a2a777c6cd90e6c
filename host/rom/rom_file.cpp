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

std::vector<uint8_t> read_rom_file(const std::filesystem::path& path) {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw std::runtime_error("Cannot read ROM: " + path.string());
    if (size > kRomInputLimit) throw std::runtime_error("ROM input exceeds 32 MiB limit");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("Cannot open ROM: " + path.string());
    std::vector<uint8_t> bytes(static_cast<size_t>(size), 0);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<uintmax_t>(file.gcount()) != size) throw std::runtime_error("Incomplete ROM read");
    bool zip = lowercase_extension(path) == ".zip" || (bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K');
    if (zip) return extract_zip_rom(std::move(bytes));
    return normalize_rom_byte_order(std::move(bytes));
}

std::vector<uint8_t> normalize_rom_byte_order(std::vector<uint8_t> bytes) {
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
    std::vector<uint8_t> image = read_rom_file(path);
    if (image.size() != kRomSize || expected_sha1.size() != 40 || sha1_hex(image) != expected_sha1) {
        throw std::runtime_error("Unmodified Quarvak USA Rev 1 ROM required");
    }
    auto overlay = [&](const ExecutableOverlay& o) {
        return inflate_executable_overlay(std::span<const uint8_t>(image).subspan(o.rom_offset, o.stored_size),
                                          o.inflated_size);
    };
    RomImage result;
    result.code = overlay(kExecutableOverlays[0]);
    std::vector<uint8_t> second = overlay(kExecutableOverlays[1]);
    result.code.insert(result.code.end(), second.begin(), second.end());
    result.frontend = overlay(kExecutableOverlays[2]);
    std::vector<uint8_t> fourth = overlay(kExecutableOverlays[3]);
    result.frontend.insert(result.frontend.end(), fourth.begin(), fourth.end());
    result.rom = std::move(image);
    return result;
}

}  // namespace qv
