// Which cartridge image a run uses, and its installed copy "cache/rom.z64".
#pragma once

#include <filesystem>

#include "host/rom/rom_image.h"

namespace qv {

inline constexpr char kNoRomInstalled[] = "No ROM installed. Select your Quarvak USA Rev 1 ROM with --rom PATH";

// Without an explicit path: the installed ROM when there is one, else the
// legacy "rom.z64" of the data directory. A verified image that came from
// elsewhere than the installed copy is installed (only when it differs).
RomImage resolve_rom(const std::filesystem::path& data_dir, const std::filesystem::path& explicit_rom);

}  // namespace qv
