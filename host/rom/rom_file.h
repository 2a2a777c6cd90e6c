// Reading the user's cartridge image, its byte order and its verification.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/rom/rom_image.h"

namespace qv {

// The digest the program accepts: a constant set when the program is configured
// (OSTRIVEL_ROM_SHA1), linked into each executable from expected_rom_digest.cpp.
std::string_view expected_rom_sha1();

// The 8 MiB big-endian image of a file: a raw image in any byte order, or a ZIP holding one.
RomBytes read_rom_file(const std::filesystem::path& path);

// z64 stays as it is, v64 has its byte pairs swapped, n64 its words reversed.
RomBytes normalize_rom_byte_order(RomBytes bytes);

// Reads the file, checks its digest and inflates the executable overlays.
RomImage verify_rom_image(const std::filesystem::path& path);
RomImage verify_rom_image(const std::filesystem::path& path, std::string_view expected_sha1);

// The path's extension, lower-cased (".zip", ".z64" or empty).
std::string lowercase_extension(const std::filesystem::path& path);

}  // namespace qv
