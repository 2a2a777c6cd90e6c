// The front-end segment's constants of the globe placement, seeded as a
// sphere's: latitudes folded over the poles at +-90 with the longitude turned
// half a turn, longitudes wrapped into [-180, 180), degree-to-radian angle
// scales; the marker divisors' floors (1e-4) with 1.0 standing in below
// them, and the marker sphere's radius.
#pragma once

#include <cstdint>
#include <utility>

#include "core/guest/guest_memory.h"

namespace qv::test {

inline constexpr double kGlobeDegree = 3.14159265358979323846 / 180.0;
inline constexpr float kMarkerSphereRadius = 262.0f;

inline void seed_globe_sphere(uint8_t* rdram) {
    const std::pair<uint32_t, double> constants[] = {
        {0x802104C0, 90.0},   {0x802104C8, -90.0},  {0x802104D0, 0.0},   {0x802104D8, 180.0},
        {0x802104E0, -180.0}, {0x802104E8, 180.0},  {0x802104F0, 180.0}, {0x802104F8, 360.0},
        {0x80210500, -180.0}, {0x80210508, 360.0},  {0x802104A0, 1e-4},  {0x802104B0, 1e-4}};
    for (const auto& [address, value] : constants) write_f64(rdram, address, value);
    for (uint32_t scale = 0x80210510; scale <= 0x80210530; scale += 8) write_f64(rdram, scale, kGlobeDegree);
    write_f32(rdram, 0x802104A8, 1.0f);
    write_f32(rdram, 0x802104B8, 1.0f);
    write_f32(rdram, 0x80210498, kMarkerSphereRadius);
}

}  // namespace qv::test
