// The moving buildings' transforms: once per frame the buildings pass asks for
// the model matrix of each drawn building with a motion kind (1 bob, 2 orbit,
// 3 spline path, 4 waypoint roamer, 5 delayed swing); the kind's routine
// builds the motion matrix and the offsets from home, then the building is
// moved to its home position, the matrix converted for the display list, a
// push-matrix command put into each of the pass's two lists, and the animated
// position left in gBuildingMotionPos.
#include <bit>

#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/objects/object_records.h"
#include "translated/render/render_globals.h"

namespace {

namespace Path = MotionPath;
namespace Point = MotionPathPoint;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;

constexpr uint32_t kOrbitAxisZ = 0x8030CD50;         // f32
constexpr uint32_t kSplineTimeDivisor = 0x8030CD48;  // f64
constexpr float kOrbitAxisX = 0.2f, kOrbitAxisY = 0.7f;
constexpr float kOrbitRadius = 90.0f;
constexpr float kBobPeriod = 5.0f;  // ticks per radian
constexpr int32_t kSwingLargest = 90;
constexpr int32_t kSplineSegmentTime = 1000;
constexpr uint32_t kMatrixPush = 0x01040040;  // model-view, multiplied and pushed, 64 bytes
constexpr uint32_t kMatrixBytes = 64;

uint32_t bits(float value) { return std::bit_cast<uint32_t>(value); }

void translate_f(uint8_t* rdram, GuestCpuContext* ctx, uint32_t matrix, float x, float y, float z) {
    qv::call_guest(rdram, ctx, guTranslateF, matrix, bits(x), bits(y), bits(z));
}

// Needs an outgoing stack slot for the axis z.
void rotate_f(uint8_t* rdram, GuestCpuContext* ctx, uint32_t matrix, float degrees, float x, float y, float z) {
    qv::call_guest(rdram, ctx, guRotateF, matrix, bits(degrees), bits(x), bits(y), bits(z));
}

void cat_f(uint8_t* rdram, GuestCpuContext* ctx, uint32_t m, uint32_t n, uint32_t result) {
    qv::call_guest(rdram, ctx, guMtxCatF, m, n, result);
}

int16_t trunc_s16(float value) { return static_cast<int16_t>(qv::trunc_w(value)); }

// The motion state words from +0x38 of the building record.
struct MotionState {
    uint8_t* rdram;
    uint32_t address;
    int32_t word(uint32_t n) const { return qv::read_s32(rdram, address + 4 * n); }
    void set(uint32_t n, int32_t value) const { qv::write_s32(rdram, address + 4 * n, value); }
};

bool motion_paused(const uint8_t* rdram) { return gPaused.get(rdram) != 0; }

// A path's point count must leave its segment indices inside its ten points.
uint32_t motion_path(const uint8_t* rdram, uint32_t number) {
    const uint32_t path = Path::at(number);
    const int32_t count = qv::read_s32(rdram, path + Path::kPointCount);
    if (count < 2 || count > static_cast<int32_t>(Path::kPointRoom)) qv::fatal_event("gMotionPaths", path);
    return path;
}

}  // namespace

// Transform: a0, a1, a2 = home x, y, z (world units), a3 = motion kind, sp+16 =
// the matrix slot, sp+20 = the motion state, sp+24, sp+28 = display lists A and
// B (by value), sp+32 = motion parameter, sp+36..44 = previous animated x, y, z.
QV_GUEST_FUNCTION(0x802933A0, func_802933A0) {
    const int32_t x = ctx->s32(a0);
    int32_t y = ctx->s32(a1);
    const int32_t z = ctx->s32(a2);
    const uint32_t kind = ctx->u32(a3);
    const uint32_t slot = qv::guest_arg_u32(rdram, ctx, 4);
    const uint32_t state = qv::guest_arg_u32(rdram, ctx, 5);
    const uint32_t list_a = qv::guest_arg_u32(rdram, ctx, 6);
    const uint32_t list_b = qv::guest_arg_u32(rdram, ctx, 7);
    const uint32_t parameter = qv::guest_arg_u32(rdram, ctx, 8);
    const auto prev_x = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 9));
    const auto prev_z = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 11));
    // Outgoing arguments (ten for the roamer), the offsets, the motion and the translation.
    qv::GuestStackFrame frame(rdram, ctx, 0xB0);
    const uint32_t offset_x = frame.at(0x28), offset_y = frame.at(0x2A), offset_z = frame.at(0x2C);
    const uint32_t motion = frame.at(0x30), translation = frame.at(0x70);
    qv::write_s16(rdram, offset_x, 0);
    qv::write_s16(rdram, offset_y, 0);
    qv::write_s16(rdram, offset_z, 0);

    if (kind - 1 >= 5) {
        translate_f(rdram, ctx, motion, 0.0f, 0.0f, 0.0f);
    } else {
        switch (kind) {
            case 1:
                qv::call_guest(rdram, ctx, func_80294C50, motion, offset_x, offset_y, offset_z, state, parameter);
                break;
            case 2:
                qv::call_guest(rdram, ctx, func_80294D24, motion, offset_x, offset_y, offset_z, state, parameter);
                break;
            case 3:
                qv::call_guest(rdram, ctx, func_80293F84, motion, x >> 5, z >> 5, offset_x, offset_y, offset_z, state,
                               parameter);
                break;
            case 4:
                qv::call_guest(rdram, ctx, func_802936AC, motion, x >> 5, z >> 5, prev_x >> 5, prev_z >> 5, offset_x,
                               offset_y, offset_z, state, parameter);
                break;
            case 5:
                qv::call_guest(rdram, ctx, func_80294B64, motion, kSwingLargest, offset_x, offset_y, offset_z, state,
                               parameter);
                break;
            default:
                qv::jump_table_error("func_802933A0", 0x802933A0, 0);
        }
    }
    // A path that floats on the water takes its height from the offset alone.
    if (kind == 3 && qv::read_u8(rdram, Path::at(parameter) + Path::kWater) == 1) y = 0;

    translate_f(rdram, ctx, translation, static_cast<float>(x) / 32.0f, static_cast<float>(y) / 32.0f,
                static_cast<float>(z) / 32.0f);
    cat_f(rdram, ctx, motion, translation, motion);
    qv::call_guest(rdram, ctx, guMtxF2L, motion, slot);

    qv::write_s32(rdram, gBuildingMotionPos.at(0), qv::add32(qv::read_s16(rdram, offset_x) * 32, x));
    qv::write_s32(rdram, gBuildingMotionPos.at(1), qv::add32(qv::read_s16(rdram, offset_y) * 32, y));
    qv::write_s32(rdram, gBuildingMotionPos.at(2), qv::add32(qv::read_s16(rdram, offset_z) * 32, z));

    for (uint32_t list : {list_a, list_b}) {
        qv::call_guest(rdram, ctx, osVirtualToPhysical, slot);
        qv::write_gfx_command(rdram, list, kMatrixPush, qv::result_u32(ctx));
    }
}

// Bob, kind 1: a0 = matrix, a1..a3 = offsets, sp+16 = state, sp+20 = amplitude
// (level units); up and down by the sine of the tick count over 5.
QV_GUEST_FUNCTION(0x80294C50, func_80294C50) {
    const uint32_t matrix = ctx->u32(a0);
    const uint32_t offset_x = ctx->u32(a1), offset_y = ctx->u32(a2), offset_z = ctx->u32(a3);
    const MotionState state{rdram, qv::guest_arg_u32(rdram, ctx, 4)};
    const auto amplitude = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 5));
    if (!motion_paused(rdram)) state.set(0, qv::add32(state.word(0), 1));
    qv::call_guest(rdram, ctx, sinf, static_cast<float>(state.word(0)) / kBobPeriod);
    const float s = qv::result_f32(ctx);
    qv::write_s16(rdram, offset_x, 0);
    qv::write_s16(rdram, offset_z, 0);
    qv::write_s16(rdram, offset_y, trunc_s16(static_cast<float>(amplitude) * s));
    translate_f(rdram, ctx, matrix, 0.0f, static_cast<float>(qv::read_s16(rdram, offset_y)), 0.0f);
}

// Orbit, kind 2: as kind 1, the parameter in degrees per frame; the building
// circles its home at radius 90 about a tilted axis without turning.
QV_GUEST_FUNCTION(0x80294D24, func_80294D24) {
    const uint32_t matrix = ctx->u32(a0);
    const uint32_t offsets[3] = {ctx->u32(a1), ctx->u32(a2), ctx->u32(a3)};
    const MotionState state{rdram, qv::guest_arg_u32(rdram, ctx, 4)};
    const auto step = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 5));
    // Outgoing arguments, the rotation and the turned point.
    qv::GuestStackFrame frame(rdram, ctx, 0x70);
    const uint32_t rotation = frame.at(0x20), point = frame.at(0x60);
    if (!motion_paused(rdram)) state.set(0, qv::add32(state.word(0), step));
    rotate_f(rdram, ctx, rotation, static_cast<float>(state.word(0)), kOrbitAxisX, kOrbitAxisY,
             qv::read_f32(rdram, kOrbitAxisZ));
    qv::call_guest(rdram, ctx, guMtxXFMF, rotation, bits(kOrbitRadius), bits(0.0f), bits(0.0f), point, point + 4,
                   point + 8);
    float p[3];
    for (uint32_t axis = 0; axis < 3; ++axis) {
        p[axis] = qv::read_f32(rdram, point + 4 * axis);
        qv::write_s16(rdram, offsets[axis], trunc_s16(p[axis]));
    }
    translate_f(rdram, ctx, matrix, p[0], p[1], p[2]);
}

// Delayed swing, kind 5: a0 = matrix, a1 = largest angle, a2, a3, sp+16 =
// offsets, sp+20 = state, sp+24 = delay in retraces; a degree a frame about
// the vertical axis toward negative angles once the delay has passed.
QV_GUEST_FUNCTION(0x80294B64, func_80294B64) {
    const uint32_t matrix = ctx->u32(a0);
    const int32_t largest = ctx->s32(a1);
    const uint32_t offsets[3] = {ctx->u32(a2), ctx->u32(a3), qv::guest_arg_u32(rdram, ctx, 4)};
    const MotionState state{rdram, qv::guest_arg_u32(rdram, ctx, 5)};
    const uint32_t delay = qv::guest_arg_u32(rdram, ctx, 6);
    qv::GuestStackFrame frame(rdram, ctx, 0x18);
    // The start time is taken even while paused.
    if (state.word(0) == 0) state.set(0, static_cast<int32_t>(delay + gTickCount.get(rdram)));
    if (static_cast<uint32_t>(state.word(0)) < gTickCount.get(rdram) && !motion_paused(rdram)) {
        state.set(1, qv::add32(state.word(1), 1));
        if (state.word(1) > largest) state.set(1, largest);
    }
    rotate_f(rdram, ctx, matrix, -static_cast<float>(state.word(1)), 0.0f, 1.0f, 0.0f);
    for (uint32_t offset : offsets) qv::write_s16(rdram, offset, 0);
}

// Spline path, kind 3: a0 = matrix, a1, a2 = home x, z (level units), a3,
// sp+16, sp+20 = offsets, sp+24 = state, sp+28 = path number; a closed
// cardinal spline through the path's points, angles unwrapped point to point.
QV_GUEST_FUNCTION(0x80293F84, func_80293F84) {
    const uint32_t matrix = ctx->u32(a0);
    const int32_t home_x = ctx->s32(a1), home_z = ctx->s32(a2);
    const uint32_t offset_x = ctx->u32(a3);
    const uint32_t offset_y = qv::guest_arg_u32(rdram, ctx, 4);
    const uint32_t offset_z = qv::guest_arg_u32(rdram, ctx, 5);
    const MotionState state{rdram, qv::guest_arg_u32(rdram, ctx, 6)};
    const uint32_t number = qv::guest_arg_u32(rdram, ctx, 7);
    // Outgoing arguments, the four control values, the two matrices.
    qv::GuestStackFrame frame(rdram, ctx, 0xB0);
    const uint32_t controls = frame.at(0x18), first = frame.at(0x28), second = frame.at(0x68);

    qv::call_guest(rdram, ctx, func_802949B0, number);
    const uint32_t path = motion_path(rdram, number);
    const int32_t count = qv::read_s32(rdram, path + Path::kPointCount);
    if (!motion_paused(rdram)) {
        state.set(1, qv::add32(state.word(1), qv::read_u8(rdram, path + Path::kSpeed)));
        if (state.word(1) >= kSplineSegmentTime) {
            state.set(1, 0);
            state.set(0, qv::add32(state.word(0), 1));
            if (state.word(0) >= count - 1) state.set(0, 0);
        }
    }
    const int32_t n = count - 1;
    const int32_t g = state.word(0);
    const uint8_t points[4] = {static_cast<uint8_t>(g > 0 ? g - 1 : n + g - 1), static_cast<uint8_t>(g),
                               static_cast<uint8_t>(g + 1 < n ? g + 1 : g - n + 1),
                               static_cast<uint8_t>(g + 2 < n ? g + 2 : g - n + 2)};
    const auto t = static_cast<float>(static_cast<double>(state.word(1)) / qv::read_f64(rdram, kSplineTimeDivisor));
    gSplineT.set(rdram, t);
    gSplineT2.set(rdram, t * t);
    gSplineT3.set(rdram, t * gSplineT2.get(rdram));

    auto spline = [&](uint32_t field, bool unwrap) {
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t point = path + Path::kPoints + Point::kSize * points[k] + field;
            qv::write_f32(rdram, controls + 4 * k, static_cast<float>(qv::read_s16(rdram, point)));
        }
        if (unwrap) {
            for (uint32_t k = 0; k < 3; ++k) {
                qv::call_guest(rdram, ctx, func_8026A2E8, qv::read_f32(rdram, controls + 4 * k),
                               controls + 4 * (k + 1));
            }
        }
        qv::call_guest(rdram, ctx, func_80294840, qv::read_f32(rdram, controls), qv::read_f32(rdram, controls + 4),
                       qv::read_u32(rdram, controls + 8), qv::read_u32(rdram, controls + 12));
        return qv::result_f32(ctx);
    };
    const float angle_x = spline(Point::kAngleX, true);
    const float angle_y = spline(Point::kAngleY, true);
    const float angle_z = spline(Point::kAngleZ, true);
    qv::write_s16(rdram, offset_x, trunc_s16(spline(Point::kX, false)));
    qv::write_s16(rdram, offset_z, trunc_s16(spline(Point::kZ, false)));
    const uint8_t water = qv::read_u8(rdram, path + Path::kWater);
    if (water == 0) {
        qv::write_s16(rdram, offset_y, trunc_s16(spline(Point::kY, false)));
    } else if (water == 1) {
        // The water surface's height there, or nothing where the level has none.
        qv::call_guest(rdram, ctx, func_8027EED8, static_cast<int16_t>(home_x) + qv::read_s16(rdram, offset_x),
                       static_cast<int16_t>(home_z) + qv::read_s16(rdram, offset_z), offset_y);
    }

    rotate_f(rdram, ctx, first, angle_x, 1.0f, 0.0f, 0.0f);
    rotate_f(rdram, ctx, second, angle_y, 0.0f, 1.0f, 0.0f);
    cat_f(rdram, ctx, first, second, first);
    rotate_f(rdram, ctx, second, angle_z, 0.0f, 0.0f, 1.0f);
    cat_f(rdram, ctx, first, second, first);
    translate_f(rdram, ctx, second, static_cast<float>(qv::read_s16(rdram, offset_x)),
                static_cast<float>(qv::read_s16(rdram, offset_y)), static_cast<float>(qv::read_s16(rdram, offset_z)));
    cat_f(rdram, ctx, first, second, matrix);
}

// Spline basis of path a0 into gObjectSplineBasis: row r = control point r,
// columns the coefficients of t^3, t^2, t and 1, by the path's tension s.
QV_GUEST_FUNCTION(0x802949B0, func_802949B0) {
    const double s = qv::read_f32(rdram, Path::at(ctx->u32(a0)) + Path::kTension);
    const double basis[4][4] = {
        {-s, 2.0 * s, -s, 0.0}, {2.0 - s, s - 3.0, 0.0, 1.0}, {s - 2.0, 3.0 - 2.0 * s, s, 0.0}, {s, -s, 0.0, 0.0}};
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 4; ++c)
            qv::write_f32(rdram, gObjectSplineBasis.at(4 * r + c), static_cast<float>(basis[r][c]));
    }
}

// Spline value: f12, f14 = p0, p1, a2, a3 = p2, p3 (f32 bits); f0 = the curve
// at gSplineT, its four coefficients truncated to whole numbers first.
QV_GUEST_FUNCTION(0x80294840, func_80294840) {
    const float p[4] = {ctx->f32(12), ctx->f32(14), std::bit_cast<float>(ctx->u32(a2)),
                        std::bit_cast<float>(ctx->u32(a3))};
    float k[4];
    for (uint32_t c = 0; c < 4; ++c) {
        float sum = p[0] * qv::read_f32(rdram, gObjectSplineBasis.at(c));
        for (uint32_t r = 1; r < 4; ++r) sum = sum + p[r] * qv::read_f32(rdram, gObjectSplineBasis.at(4 * r + c));
        k[c] = static_cast<float>(qv::trunc_w(sum));
    }
    qv::return_f32(ctx,
                   ((k[0] * gSplineT3.get(rdram) + k[1] * gSplineT2.get(rdram)) + k[2] * gSplineT.get(rdram)) + k[3]);
}
