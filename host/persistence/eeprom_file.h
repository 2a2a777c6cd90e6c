// "eeprom.bin": the 512-byte EEPROM image, read as the raw 512 bytes or as the
// 524-byte "QVEP" record (magic, version 1, CRC-32, image) and always written
// as the record, with a ".bak" twin.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>

namespace qv {

inline constexpr size_t kEepromBytes = 512;
inline constexpr size_t kEepromRecordBytes = 524;

using EepromImage = std::array<uint8_t, kEepromBytes>;

// The image through the ".bak" rule (zeroes when neither file exists); throws
// "Progress and backup are invalid; restore a valid EEPROM save".
EepromImage load_eeprom_file(const std::filesystem::path& path);

// Keeps what a load returns now as ".bak" and writes the image's record.
void save_eeprom_file(const std::filesystem::path& path, const EepromImage& image);

// True with the image copied out when the file holds a valid raw or record form.
bool try_read_eeprom_file(const std::filesystem::path& path, EepromImage& image);

std::array<uint8_t, kEepromRecordBytes> make_eeprom_record(const EepromImage& image);

uint32_t eeprom_crc32(std::span<const uint8_t, kEepromBytes> image);

// The image of a file's bytes in either form; throws "Invalid EEPROM save".
EepromImage parse_eeprom_bytes(std::span<const uint8_t> bytes);

}  // namespace qv
