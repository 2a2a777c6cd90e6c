#include "host/persistence/eeprom_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/persistence/backed_up_file.h"

namespace qv {
namespace {

constexpr uint8_t kMagic[4] = {'Q', 'V', 'E', 'P'};
constexpr uint32_t kVersion = 1;

uint32_t read_le32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void write_le32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

bool starts_with_magic(std::span<const uint8_t> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), kMagic, 4) == 0;
}

const FileFormat<EepromImage>& eeprom_format() {
    static const FileFormat<EepromImage> format{
        kEepromRecordBytes,
        parse_eeprom_bytes,
        [](const EepromImage& image) {
            auto record = make_eeprom_record(image);
            return std::vector<uint8_t>(record.begin(), record.end());
        },
        [] { return EepromImage{}; },
        "Progress and backup are invalid; restore a valid EEPROM save",
    };
    return format;
}

}  // namespace

uint32_t eeprom_crc32(std::span<const uint8_t, kEepromBytes> image) {
    return static_cast<uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), image.data(), kEepromBytes));
}

std::array<uint8_t, kEepromRecordBytes> make_eeprom_record(const EepromImage& image) {
    std::array<uint8_t, kEepromRecordBytes> record{};
    std::memcpy(record.data(), kMagic, 4);
    write_le32(record.data() + 4, kVersion);
    write_le32(record.data() + 8, eeprom_crc32(image));
    std::copy(image.begin(), image.end(), record.begin() + 12);
    return record;
}

EepromImage parse_eeprom_bytes(std::span<const uint8_t> bytes) {
    EepromImage image{};
    if (bytes.size() == kEepromBytes && !starts_with_magic(bytes)) {
        std::copy(bytes.begin(), bytes.end(), image.begin());
        return image;
    }
    if (bytes.size() == kEepromRecordBytes && starts_with_magic(bytes) && read_le32(bytes.data() + 4) == kVersion) {
        std::span<const uint8_t, kEepromBytes> stored = bytes.subspan<12, kEepromBytes>();
        if (eeprom_crc32(stored) == read_le32(bytes.data() + 8)) {
            std::copy(stored.begin(), stored.end(), image.begin());
            return image;
        }
    }
    throw std::runtime_error("Invalid EEPROM save");
}

bool try_read_eeprom_file(const std::filesystem::path& path, EepromImage& image) {
    std::optional<EepromImage> read = try_read_file(eeprom_format(), path);
    if (!read) {
        return false;
    }
    image = *read;
    return true;
}

EepromImage load_eeprom_file(const std::filesystem::path& path) { return load_backed_up_file(eeprom_format(), path); }

void save_eeprom_file(const std::filesystem::path& path, const EepromImage& image) {
    save_backed_up_file(eeprom_format(), path, image);
}

}  // namespace qv
