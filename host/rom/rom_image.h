// The verified cartridge image and the two executable segments inflated from it.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

inline constexpr size_t kRomSize = 8 * 1024 * 1024;             // the accepted image
inline constexpr size_t kRomInputLimit = 32 * 1024 * 1024;      // largest file read
inline constexpr size_t kCodeSegmentSize = 672784 + 158352;     // overlays one and two
inline constexpr size_t kFrontendSegmentSize = 135232 + 36432;  // overlays three and four

struct RomImage {
    std::vector<uint8_t> rom;       // big-endian (z64) image
    std::vector<uint8_t> code;      // copied to guest 0x802447C0
    std::vector<uint8_t> frontend;  // copied to guest 0x801E7000
};

}  // namespace qv
