// The three tests every ground and surface search runs on a triangle, in
// this order and each only when the one before passed: the integer bounds
// test on x and z, the single-precision inside test on the x, z plane and the
// 64-bit plane height. The guest routines of the ground probe wrap them in
// their register conventions; the searches call them directly.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/guest/guest_memory.h"
#include "core/guest/guest_numerics.h"

namespace qv::vehicles {

// No triangle under the point (a search's height), and the plane height of a
// triangle whose plane is vertical.
inline constexpr int32_t kNoGround = 99999999;
inline constexpr int32_t kVerticalPlane = -9999999;

// The scale of the plane height's quotient (a double of the code segment).
inline constexpr uint32_t kPlaneHeightScale = 0x80305C50;

struct Triangle {
    int32_t x[3];
    int32_t y[3];
    int32_t z[3];
};

// Vertices as three s32 (x, y, z) from `address`.
inline Triangle read_word_triangle(const uint8_t* rdram, uint32_t address) {
    Triangle t;
    for (uint32_t v = 0; v < 3; ++v) {
        t.x[v] = qv::read_s32(rdram, address + 12 * v);
        t.y[v] = qv::read_s32(rdram, address + 12 * v + 4);
        t.z[v] = qv::read_s32(rdram, address + 12 * v + 8);
    }
    return t;
}

// Vertices as three s16 (x, y, z) in units of 32: each coordinate times 32.
inline Triangle read_half_triangle(const uint8_t* rdram, uint32_t address) {
    Triangle t;
    for (uint32_t v = 0; v < 3; ++v) {
        t.x[v] = qv::read_s16(rdram, address + 6 * v) * 32;
        t.y[v] = qv::read_s16(rdram, address + 6 * v + 2) * 32;
        t.z[v] = qv::read_s16(rdram, address + 6 * v + 4) * 32;
    }
    return t;
}

// Bounds included, signed comparisons.
inline bool within_bounds(int32_t x, int32_t z, const Triangle& t) {
    return std::min({t.x[0], t.x[1], t.x[2]}) <= x && x <= std::max({t.x[0], t.x[1], t.x[2]}) &&
           std::min({t.z[0], t.z[1], t.z[2]}) <= z && z <= std::max({t.z[0], t.z[1], t.z[2]});
}

// The last edge's sides of the point and of the reference point, and the
// reference point, as the inside test leaves them in f0, f2, f4 and f6.
struct InsideTrace {
    float point_side = 0.0f;
    float reference_side = 0.0f;
    float reference_x = 0.0f;
    float reference_z = 0.0f;
};

// The point counts as inside an edge when it lies on the same side as the
// reference point between the first vertex and the middle of the other two,
// or on the edge's line. Edges 0-1, 0-2, 1-2 in that order.
inline bool inside_triangle(int32_t x, int32_t z, const Triangle& t, InsideTrace& trace) {
    trace.reference_x = (static_cast<float>(t.x[0]) + static_cast<float>(qv::add32(t.x[1], t.x[2])) / 2.0f) / 2.0f;
    trace.reference_z = (static_cast<float>(t.z[0]) + static_cast<float>(qv::add32(t.z[1], t.z[2])) / 2.0f) / 2.0f;
    static constexpr int kEdges[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (const auto& edge : kEdges) {
        const int b = edge[0], e = edge[1];
        const float bx = static_cast<float>(t.x[b]);
        const float bz = static_cast<float>(t.z[b]);
        const float ex = static_cast<float>(qv::sub32(t.x[e], t.x[b]));
        const float ez = static_cast<float>(qv::sub32(t.z[e], t.z[b]));
        const float point_side = (static_cast<float>(x) - bx) * ez - (static_cast<float>(z) - bz) * ex;
        trace.point_side = point_side;
        if (point_side == 0.0f) continue;
        const float reference_side = (trace.reference_x - bx) * ez - (trace.reference_z - bz) * ex;
        trace.reference_side = reference_side;
        if ((point_side < 0.0f && reference_side >= 0.0f) || (point_side > 0.0f && reference_side <= 0.0f)) {
            return false;
        }
    }
    return true;
}

inline bool inside_triangle(int32_t x, int32_t z, const Triangle& t) {
    InsideTrace trace;
    return inside_triangle(x, z, t, trace);
}

// Whether (x, z) lies under the triangle: within its bounds and inside it.
inline bool under_point(int32_t x, int32_t z, const Triangle& t) { return within_bounds(x, z, t) && inside_triangle(x, z, t); }

// What the plane height leaves besides its result: the low words of the
// normal and of T (a3, t4, t5, t6), and |q| K, 2000 Ny and T as doubles (f0,
// f2, f4).
struct PlaneTrace {
    int32_t normal[3] = {0, 0, 0};
    int32_t t_low = 0;
    double scaled = 0.0;
    double divisor = 0.0;
    double t = 0.0;
    bool vertical = false;
};

// The height of the triangle's plane at (x, z): with K = 2000, the plane's
// height rounded to the nearest integer for every height above -1000.
// Products and sums wrap at 64 bits as the guest's doubleword arithmetic does.
inline int32_t plane_height(const uint8_t* rdram, int32_t x, int32_t z, const Triangle& t, PlaneTrace& trace) {
    auto product = [](int32_t a, int32_t b) { return static_cast<uint64_t>(int64_t{a} * b); };
    const int32_t dx02 = qv::sub32(t.x[0], t.x[2]), dx01 = qv::sub32(t.x[0], t.x[1]);
    const int32_t dy02 = qv::sub32(t.y[0], t.y[2]), dy01 = qv::sub32(t.y[0], t.y[1]);
    const int32_t dz02 = qv::sub32(t.z[0], t.z[2]), dz01 = qv::sub32(t.z[0], t.z[1]);
    const uint64_t nx = product(dz02, dy01) - product(dy02, dz01);
    const uint64_t ny = product(dx02, dz01) - product(dz02, dx01);
    const uint64_t nz = product(dy02, dx01) - product(dx02, dy01);
    trace.normal[0] = static_cast<int32_t>(nx);
    trace.normal[1] = static_cast<int32_t>(ny);
    trace.normal[2] = static_cast<int32_t>(nz);
    if (ny == 0) {
        trace.vertical = true;
        return kVerticalPlane;
    }
    auto times = [](uint64_t a, int32_t b) { return a * static_cast<uint64_t>(int64_t{b}); };
    const uint64_t origin = times(nx, t.x[1]) + times(ny, t.y[1]) + times(nz, t.z[1]);
    const uint64_t tt = times(nx, x) + times(nz, z) - origin - times(ny, 1000);
    trace.t_low = static_cast<int32_t>(tt);
    trace.t = static_cast<double>(static_cast<int64_t>(tt));
    trace.divisor = static_cast<double>(static_cast<int64_t>(times(ny, 2000)));
    const double q = trace.t / trace.divisor;
    trace.scaled = std::fabs(q) * qv::read_f64(rdram, kPlaneHeightScale);
    return qv::sub32(static_cast<int32_t>(qv::round_l(trace.scaled)), 1000);
}

inline int32_t plane_height(const uint8_t* rdram, int32_t x, int32_t z, const Triangle& t) {
    PlaneTrace trace;
    return plane_height(rdram, x, z, t, trace);
}

// |a - b| in 32 bits, as the searches compare distances (unsigned).
inline uint32_t distance(int32_t a, int32_t b) {
    const int32_t d = qv::sub32(a, b);
    return static_cast<uint32_t>(d < 0 ? qv::neg32(d) : d);
}

}  // namespace qv::vehicles
