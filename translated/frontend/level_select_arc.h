// The great-circle arc between two points of the level-select globe, as the
// paths between levels and the travelling cursor marker lay it out: a chord
// length and a segment count, the arc angle from the cosine of the two
// points, the two weights of a point at parameter t (0 at A, 1 at B) and the
// sine bump that lifts it above the globe.
//
// Each user reads its own block of ten doubles of the front-end segment's
// data, of one layout (offsets below). Every routine keeps the guest's
// precision: the products of the points in float, the divisions and the
// angle's wraps in double, each result stored as float. The guest calls are
// made in the order each routine's comment gives, so call traces keep it.
//
// When sin(theta) is 0 (both ends at one point, so theta is 0) the weights
// are 1 - t and t rather than 0 / 0: the point stays on the segment from A
// to B instead of becoming NaN.
#pragma once

#include <cstdint>

#include "core/guest/guest_cpu_context.h"

namespace level_select_arc {

// The constant blocks: the paths' and the marker's.
inline constexpr uint32_t kPathConstants = 0x80210388;
inline constexpr uint32_t kMarkerConstants = 0x80210430;

// Offsets of the doubles in a block.
inline constexpr uint32_t kDotDivisor1 = 0x00;   // the dot product of A and B is divided by this,
inline constexpr uint32_t kDotDivisor2 = 0x08;   // then by this: the cosine
inline constexpr uint32_t kCosineFactor = 0x10;  // |cosine| x this, truncated: func_802AD7D4's a0
inline constexpr uint32_t kAngleDivisor = 0x18;  // its result / 16.0 / this,
inline constexpr uint32_t kAngleOrigin = 0x20;   // subtracted from this: the angle
inline constexpr uint32_t kUpperBound = 0x28;    // an angle at or above it loses
inline constexpr uint32_t kUpperStep = 0x30;     // this,
inline constexpr uint32_t kLowerBound = 0x38;    // then one below it gains
inline constexpr uint32_t kLowerStep = 0x40;     // this
inline constexpr uint32_t kUnitFactor = 0x48;    // to the argument unit of func_802574F0
inline constexpr uint32_t kConstantsSize = 0x50;

struct Point {
    float x, y, z;
};

// The weights of A and B of the point at parameter t.
struct Weights {
    float a, b;
};

// A level's point on the globe (LevelMenuRecord +0x24, +0x28, +0x2C).
Point level_point(const uint8_t* rdram, uint32_t level);

// |B - A| through the guest's sqrtf, of (dx^2 + dy^2) + dz^2.
float chord_length(uint8_t* rdram, GuestCpuContext* ctx, Point a, Point b);

// The arc's segment count n: length / 3.0 in double, clamped to 3.0..15.0,
// truncated (so 3..15; a NaN length gives the conversion's 0x80000000).
int32_t segment_count(float length);

// The cosine of the arc angle: ((A . B) / divisor 1) / divisor 2, as float.
float cosine(const uint8_t* rdram, uint32_t constants, Point a, Point b);

// The arc angle theta in the argument unit of func_802574F0, from the
// cosine: one call of func_802AD7D4 (a0 = |cosine| x the factor, truncated),
// its result signed by the cosine, scaled and subtracted from the origin,
// wrapped once above and once below, then scaled to the unit.
float angle(uint8_t* rdram, GuestCpuContext* ctx, uint32_t constants, float cosine);

// wA = sin((1 - t) theta) / sin(theta), wB = sin(t theta) / sin(theta); four
// calls of func_802574F0 in that order: sin((1 - t) theta), sin(theta),
// sin(t theta), sin(theta). A weight whose sin(theta) is 0 is 1 - t or t.
Weights weights(uint8_t* rdram, GuestCpuContext* ctx, float t, float theta);

// The lift n x sin((float)(t x factor)) / 64.0 + 1.0, as float: one call of
// func_802574F0. It is 1.0 at t = 0.
float lift(uint8_t* rdram, GuestCpuContext* ctx, int32_t n, float t, double factor);

// The point (A wA + B wB) x lift.
Point on_arc(Point a, Point b, Weights w, float lift);

}  // namespace level_select_arc
