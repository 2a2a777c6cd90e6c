#include "translated/frontend/level_select_arc.h"

#include <cmath>

#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_records.h"

namespace level_select_arc {

namespace {

constexpr double kMinSegments = 3.0, kMaxSegments = 15.0;
constexpr double kUnitsPerSegment = 3.0;

float guest_sine(uint8_t* rdram, GuestCpuContext* ctx, float x) {
    qv::call_guest(rdram, ctx, func_802574F0, x);
    return qv::result_f32(ctx);
}

double constant(const uint8_t* rdram, uint32_t constants, uint32_t offset) {
    return qv::read_f64(rdram, constants + offset);
}

}  // namespace

Point level_point(const uint8_t* rdram, uint32_t level) {
    const uint32_t menu = LevelMenuRecord::at(level);
    return {qv::read_f32(rdram, menu + LevelMenuRecord::kPointX), qv::read_f32(rdram, menu + LevelMenuRecord::kPointY),
            qv::read_f32(rdram, menu + LevelMenuRecord::kPointZ)};
}

float chord_length(uint8_t* rdram, GuestCpuContext* ctx, Point a, Point b) {
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    qv::call_guest(rdram, ctx, sqrtf, (dx * dx + dy * dy) + dz * dz);
    return qv::result_f32(ctx);
}

int32_t segment_count(float length) {
    const double q = double{length} / kUnitsPerSegment;
    const double capped = q > kMaxSegments ? kMaxSegments : q;
    return qv::trunc_w(capped < kMinSegments ? kMinSegments : capped);
}

float cosine(const uint8_t* rdram, uint32_t constants, Point a, Point b) {
    const float dot = (a.x * b.x + a.y * b.y) + a.z * b.z;
    return static_cast<float>(double{dot} / constant(rdram, constants, kDotDivisor1) /
                              constant(rdram, constants, kDotDivisor2));
}

float angle(uint8_t* rdram, GuestCpuContext* ctx, uint32_t constants, float cosine) {
    const double sign = cosine >= 0.0f ? 1.0 : -1.0;
    const int32_t ratio = qv::trunc_w(double{std::fabs(cosine)} * constant(rdram, constants, kCosineFactor));
    qv::call_guest(rdram, ctx, func_802AD7D4, static_cast<uint32_t>(ratio));
    const int32_t turned = qv::result_s32(ctx);

    float theta =
        static_cast<float>(constant(rdram, constants, kAngleOrigin) -
                           sign * static_cast<double>(turned) / 16.0 / constant(rdram, constants, kAngleDivisor));
    if (double{theta} >= constant(rdram, constants, kUpperBound)) {
        theta = static_cast<float>(double{theta} - constant(rdram, constants, kUpperStep));
    }
    if (double{theta} < constant(rdram, constants, kLowerBound)) {
        theta = static_cast<float>(double{theta} + constant(rdram, constants, kLowerStep));
    }
    return static_cast<float>(double{theta} * constant(rdram, constants, kUnitFactor));
}

Weights weights(uint8_t* rdram, GuestCpuContext* ctx, float t, float theta) {
    const float sin_rest = guest_sine(rdram, ctx, static_cast<float>((1.0 - double{t}) * double{theta}));
    const float sin_theta_a = guest_sine(rdram, ctx, theta);
    const float sin_part = guest_sine(rdram, ctx, t * theta);
    const float sin_theta_b = guest_sine(rdram, ctx, theta);
    // A zero-length arc: the plain blend of the ends, not 0 / 0.
    const float a = sin_theta_a == 0.0f ? 1.0f - t : sin_rest / sin_theta_a;
    const float b = sin_theta_b == 0.0f ? t : sin_part / sin_theta_b;
    return {a, b};
}

float lift(uint8_t* rdram, GuestCpuContext* ctx, int32_t n, float t, double factor) {
    const float bump = guest_sine(rdram, ctx, static_cast<float>(double{t} * factor));
    return static_cast<float>(double{static_cast<float>(n) * bump} / 64.0 + 1.0);
}

Point on_arc(Point a, Point b, Weights w, float lift) {
    return {(a.x * w.a + b.x * w.b) * lift, (a.y * w.a + b.y * w.b) * lift, (a.z * w.a + b.z * w.b) * lift};
}

}  // namespace level_select_arc
