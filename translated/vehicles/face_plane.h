// A collision face's plane as the face tests read it, and the reach test
// that sets a far face aside before any division. Inline, so that the world
// passes' walks set aside the many far faces without a call each.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/guest/guest_memory.h"
#include "translated/game/game_records.h"
#include "translated/vehicles/collision_core.h"
#include "translated/vehicles/structure_plane.h"

namespace qv::vehicles {

struct FacePlane {
    int64_t nx, ny, nz, d;
    float length, length_squared;
};

// The plane's four doublewords and its two lengths are the first 40 bytes of
// the record. Checked once as a whole, they are read as a block of their own
// that starts at the guest base, so that each read's own check holds by
// construction and folds away; outside guest memory they go one by one and
// fault where the first read outside does.
inline FacePlane face_plane(const uint8_t* rdram, uint32_t face) {
    namespace SR = StructureRecord;
    auto fields = [](const uint8_t* block, uint32_t record) {
        return FacePlane{
            read_s64(block, record + SR::kPlaneA),       read_s64(block, record + SR::kPlaneB),
            read_s64(block, record + SR::kPlaneC),       read_s64(block, record + SR::kPlaneD),
            read_f32(block, record + SR::kNormalLength), read_f32(block, record + SR::kNormalLengthSquared)};
    };
    constexpr uint32_t kPlaneBytes = SR::kNormalLengthSquared + 4;
    static_assert(SR::kPlaneA == 0 && kPlaneBytes == 40);
    if (face - kGuestBase <= kRdramSize - kPlaneBytes) return fields(rdram + (face - kGuestBase), kGuestBase);
    return fields(rdram, face);
}

// a x + b y + c z, wrapping at 64 bits as the guest's doubleword arithmetic does.
inline int64_t plane_dot(const FacePlane& p, int64_t x, int64_t y, int64_t z) {
    return wrapping_add(wrapping_add(wrapping_product(p.nx, x), wrapping_product(p.ny, y)), wrapping_product(p.nz, z));
}

// Whether the plane test surely finds the sphere out of reach, without its
// division: when |s| (the single the test divides) is at least r + 1 lengths,
// a product exact in double for a radius below 2^22, the quotient is at least
// r + 1, itself a single, in every rounding mode, and so is its rounding. A
// face of no length counts as out of reach, as the test finds it; NaN and
// infinite lengths go to the test. A walk over many faces makes the sphere's
// terms once.
class FaceReach {
public:
    explicit FaceReach(const Sphere& sphere)
        : x_(sphere.x),
          y_(sphere.y),
          z_(sphere.z),
          usable_(sphere.r >= 0 && sphere.r < (1 << 22)),
          reach_(usable_ ? static_cast<double>(sphere.r + 1) : 0.0) {}

    bool surely_out(const FacePlane& p) const {
        if (!usable_) return false;
        const float s = static_cast<float>(wrapping_add(plane_dot(p, x_, y_, z_), p.d));
        return std::fabs(static_cast<double>(s)) >= reach_ * static_cast<double>(p.length);
    }

private:
    int64_t x_, y_, z_;
    bool usable_;
    double reach_;
};

inline bool surely_out_of_reach(const FacePlane& p, const Sphere& sphere) { return FaceReach(sphere).surely_out(p); }

}  // namespace qv::vehicles
