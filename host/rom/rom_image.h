// The verified cartridge image and the two executable segments inflated from it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/memory/system_pages.h"

namespace qv {

inline constexpr size_t kRomSize = 8 * 1024 * 1024;             // the accepted image
inline constexpr size_t kRomInputLimit = 32 * 1024 * 1024;      // largest file read
inline constexpr size_t kCodeSegmentSize = 672784 + 158352;     // overlays one and two
inline constexpr size_t kFrontendSegmentSize = 135232 + 36432;  // overlays three and four

// The byte arrays of ROM intake. Each is filled as soon as it is made (a file
// read, an extraction, an inflate), so their storage is not zeroed first; the
// big ones come from the system in large pages.
using RomBytes = std::vector<uint8_t, SystemPageAllocator<uint8_t>>;

struct RomImage {
    RomBytes rom;       // big-endian (z64) image
    RomBytes code;      // copied to guest 0x802447C0
    RomBytes frontend;  // copied to guest 0x801E7000
};

}  // namespace qv
