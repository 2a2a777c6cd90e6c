// Translation of the microcode's segmented addresses into byte offsets in
// guest RAM: a segment base from the RSP's table plus the low 24 bits. With
// extended addressing on, an address with bit 31 set is a direct guest address.
#pragma once

#include <array>
#include <cstdint>

namespace Kiln {

using SegmentTable = std::array<uint32_t, 16>;

inline constexpr uint32_t kGeometryAddressMask = 0xFFFFF8;  // 16 MiB, 8-byte aligned
inline constexpr uint32_t kPackedVertexAddressMask = 0xFFFFFC;

// Addresses of vertices, matrices, lights, viewports, calls and branches.
inline uint32_t translateSegmented(const SegmentTable& segments, bool extendedRDRAM, uint32_t address,
                                   uint32_t mask = kGeometryAddressMask) {
    if (extendedRDRAM && (address & 0x80000000u) != 0) return address - 0x80000000u;
    const uint32_t result = (address & 0xFFFFFF) + segments[(address >> 24) & 0xF];
    if (extendedRDRAM && (result & 0x80000000u) != 0) return result - 0x80000000u;
    return result & mask;
}

// Addresses of colour, depth and texture images: no alignment, and left as
// they are when they are direct; the RDP reduces them to an offset.
inline uint32_t translateSegmentedImage(const SegmentTable& segments, bool extendedRDRAM, uint32_t address) {
    if (extendedRDRAM && (address & 0x80000000u) != 0) return address;
    return (address & 0xFFFFFF) + segments[(address >> 24) & 0xF];
}

}  // namespace Kiln
