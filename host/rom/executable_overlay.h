// The four gzip-framed executable overlays of the image.
#pragma once

#include <cstdint>
#include <span>

#include "host/rom/rom_image.h"

namespace qv {

struct ExecutableOverlay {
    uint32_t rom_offset;
    uint32_t stored_size;
    uint32_t inflated_size;
};

// Overlays one and two make the code segment, three and four the front end.
inline constexpr ExecutableOverlay kExecutableOverlays[4] = {
    {0x787FD0, 324580, 672784},
    {0x7D73B4, 50963, 158352},
    {0x7E3AD0, 75985, 135232},
    {0x7F63A1, 14396, 36432},
};

// One gzip member of exactly the stored size, inflated to exactly the expected size.
RomBytes inflate_executable_overlay(std::span<const uint8_t> member, size_t expected_size);

// The same, inflated into `output`, whose size is the expected size: a segment
// is assembled in place. On failure the output holds no meaningful bytes.
void inflate_executable_overlay_into(std::span<const uint8_t> member, std::span<uint8_t> output);

}  // namespace qv
