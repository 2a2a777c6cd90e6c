// Taking the one cartridge image out of a ZIP archive held in memory.
#pragma once

#include "host/rom/rom_image.h"

namespace qv {

// The archive must hold exactly one entry named .z64, .v64 or .n64 (any case,
// any folder) of exactly 8 MiB; it is extracted with its CRC-32 checked and
// returned in big-endian order.
RomBytes extract_zip_rom(RomBytes archive);

}  // namespace qv
