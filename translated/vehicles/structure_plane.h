// The plane of a collision face from its three vertices, as the level start's
// face builder and the vehicles' own faces compute it: the normal is
// (P0 - P1) x (P0 - P2) with 64-bit products that wrap as the guest's do, the
// constant d = -(P1 . n), and the lengths in single precision from the
// components converted to f32, summed in order.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/guest/guest_memory.h"
#include "translated/game/game_records.h"

namespace qv::vehicles {

struct PlanePoint {
    int64_t x, y, z;
};

struct StructurePlane {
    int64_t a, b, c, d;
    float squared_length, length;
    uint8_t dominant_axis;  // 0 when z dominates (ties included), else 1 when y is at least x, else 2
};

inline int64_t wrapping_product(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
inline int64_t wrapping_sub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
inline int64_t wrapping_add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline uint64_t magnitude64(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

inline StructurePlane structure_plane(const PlanePoint p[3]) {
    const PlanePoint d1{p[0].x - p[1].x, p[0].y - p[1].y, p[0].z - p[1].z};
    const PlanePoint d2{p[0].x - p[2].x, p[0].y - p[2].y, p[0].z - p[2].z};
    StructurePlane plane{};
    plane.a = wrapping_sub(wrapping_product(d1.y, d2.z), wrapping_product(d1.z, d2.y));
    plane.b = wrapping_sub(wrapping_product(d1.z, d2.x), wrapping_product(d1.x, d2.z));
    plane.c = wrapping_sub(wrapping_product(d1.x, d2.y), wrapping_product(d1.y, d2.x));
    const float nx = static_cast<float>(plane.a), ny = static_cast<float>(plane.b), nz = static_cast<float>(plane.c);
    float squared = nx * nx;
    squared = squared + ny * ny;
    squared = squared + nz * nz;
    plane.squared_length = squared;
    plane.length = std::sqrt(squared);
    int64_t d = wrapping_sub(0, wrapping_product(p[1].x, plane.a));
    d = wrapping_sub(d, wrapping_product(p[1].y, plane.b));
    plane.d = wrapping_sub(d, wrapping_product(p[1].z, plane.c));
    const uint64_t x = magnitude64(plane.a), y = magnitude64(plane.b), z = magnitude64(plane.c);
    plane.dominant_axis = (z >= x && z >= y) ? 0 : (y >= x ? 1 : 2);
    return plane;
}

// Plane, lengths and dominant axis into the face record.
inline void write_structure_plane(uint8_t* rdram, uint32_t face, const StructurePlane& plane) {
    qv::write_s64(rdram, face + StructureRecord::kPlaneA, plane.a);
    qv::write_s64(rdram, face + StructureRecord::kPlaneB, plane.b);
    qv::write_s64(rdram, face + StructureRecord::kPlaneC, plane.c);
    qv::write_f32(rdram, face + StructureRecord::kNormalLengthSquared, plane.squared_length);
    qv::write_f32(rdram, face + StructureRecord::kNormalLength, plane.length);
    qv::write_s64(rdram, face + StructureRecord::kPlaneD, plane.d);
    qv::write_u8(rdram, face + StructureRecord::kDominantAxis, plane.dominant_axis);
}

}  // namespace qv::vehicles
