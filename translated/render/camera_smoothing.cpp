// The camera's second half: the zoom-out, the eye and look smoothing toward
// their goals, the follow height kept out of geometry by a point probe, the
// shake from the frame time, the close-in, the two look-at matrices and the
// view's heading and pitch. Also func_80254E54, the per-vehicle-type factor
// that limits the eye's distance in the plain view matrix.
#include <algorithm>
#include <bit>
#include <cmath>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/render/camera_run.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

// Zoom-out box of level 16 (f32 x low, x high, z low, z high) and its eye factor.
constexpr uint32_t kCameraZoomBox = 0x80308990;
constexpr uint32_t kCameraZoomBoxEyeFactorY = 0x803089A0;
// The yaw bands of the collision probe and of the raised eye (doubles).
constexpr uint32_t kCameraProbeYawBelow = 0x803089A8;
constexpr uint32_t kCameraRaisedYawFrom = 0x803089B0;
// Look-lag decay per axis and the settle bounds (doubles, upper then lower; x, z, y).
constexpr uint32_t kCameraLagDecay = 0x803089B8;
constexpr uint32_t kCameraSettleX = 0x803089D0;
constexpr uint32_t kCameraSettleZ = 0x803089E0;
constexpr uint32_t kCameraSettleY = 0x803089F0;
// Close-in floor and step (doubles).
constexpr uint32_t kCameraCloseInFloor = 0x80308A00;
constexpr uint32_t kCameraCloseInStep = 0x80308A08;
// Heading scales of the four quadrants, the pitch scales (doubles).
constexpr uint32_t kCameraHeadingScales = 0x80308A10;
constexpr uint32_t kCameraPitchAboveScale = 0x80308A30;
constexpr uint32_t kCameraPitchBelowScale = 0x80308A38;
// The second pitch term, for an eye above and below the look point: limit,
// test factor and divisor, the value past the limit, factor and divisor.
struct CameraPitchTerm {
    uint32_t limit, test_factor, test_divisor, capped, factor, divisor;
};
constexpr CameraPitchTerm kCameraPitchAbove{0x80308A40, 0x80308A48, 0x80308A50, 0x80308A58, 0x80308A60, 0x80308A68};
constexpr CameraPitchTerm kCameraPitchBelow{0x80308A70, 0x80308A78, 0x80308A80, 0x80308A88, 0x80308A90, 0x80308A98};

// func_80254E54: the vehicle-type dispatch and its factors, the distance limit.
constexpr uint32_t kDistanceFactorTable = 0x80308AA0;
constexpr uint8_t kDistanceFactorTypes = 19;
constexpr uint32_t kDistanceFactorLimit = 0x80308B1C;
constexpr uint32_t kDistanceFactorTarget = 0x80308B20;

// The probe's hit flag: the collision query's contact byte.
constexpr uint32_t kCameraProbeHit = CollisionQuery::field(CollisionQuery::kRecoil);

}  // namespace

namespace Camera {

float Run::square_root(float value) {
    qv::call_guest(rdram_, ctx_, sqrtf, value);
    return qv::result_f32(ctx_);
}

int32_t Run::angle_of(double ratio) {
    qv::call_guest(rdram_, ctx_, func_802AD7D4, qv::trunc_w(ratio));
    return qv::result_s32(ctx_);
}

void Run::zoom_out() {
    if (!((saved_hi_ & 0x20000000) != 0 || (saved_lo_ & 0x2104) != 0)) return;
    if (gObjectiveView.get(rdram_) != 0 || focus_cut_ != 0 || lo_state(256) || gCurrentLevel.get(rdram_) == 35 ||
        gCameraViewWin88.get(rdram_) != 0) {
        return;
    }
    int32_t look_goal_fx[3];
    float look_goal[3];
    for (uint32_t axis = 0; axis < 3; ++axis) {
        look_goal[axis] = qv::read_f32(rdram_, gCameraLookGoal.at(axis));
        look_goal_fx[axis] = qv::trunc_w(look_goal[axis] * 65536.0f);
    }
    if (gCurrentLevel.get(rdram_) == 16 && f32_at(kCameraZoomBox) < look_goal[0] &&
        look_goal[0] < f32_at(kCameraZoomBox + 4) && f32_at(kCameraZoomBox + 8) < look_goal[2] &&
        look_goal[2] < f32_at(kCameraZoomBox + 12)) {
        gCameraZoom.set(rdram_, 1.5f);
        eye_factor_[1] = f32_at(kCameraZoomBoxEyeFactorY);
    }
    const float zoom = gCameraZoom.get(rdram_);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const int32_t goal = qv::read_s32(rdram_, gCameraEyeGoal.at(axis));
        const float pulled = static_cast<float>(qv::sub32(goal, look_goal_fx[axis])) * zoom +
                             static_cast<float>(look_goal_fx[axis]);
        qv::write_s32(rdram_, gCameraEyeGoal.at(axis), qv::trunc_w(pulled));
    }
}

void Run::eye_smoothing() {
    if (gCameraCut.get(rdram_) != 0) {
        for (uint32_t axis = 0; axis < 3; ++axis) {
            qv::write_s32(rdram_, gCameraEye.at(axis), qv::read_s32(rdram_, gCameraEyeGoal.at(axis)));
        }
        // A value unlike the mode, so that the look lag is reset below.
        gCameraModeSeen.set(rdram_, gCameraMode.get(rdram_) == 0 ? 1 : 0);
        return;
    }
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const int32_t eye = qv::read_s32(rdram_, gCameraEye.at(axis));
        const int32_t goal = qv::read_s32(rdram_, gCameraEyeGoal.at(axis));
        const float moved = static_cast<float>(qv::sub32(goal, eye)) * eye_factor_[axis] + static_cast<float>(eye);
        qv::write_s32(rdram_, gCameraEye.at(axis), qv::trunc_w(moved));
    }
}

void Run::collision_height() {
    if (gCameraCollideEnabled.get(rdram_) == 0) return;
    const double yaw = static_cast<double>(gCameraYaw.get(rdram_));
    if (!(yaw < f64_at(kCameraProbeYawBelow) || yaw > 136.0)) return;
    int32_t at[3];
    for (uint32_t axis = 0; axis < 3; ++axis) at[axis] = qv::read_s32(rdram_, gCameraEye.at(axis)) >> 11;
    const bool was_blocked = gCameraBlocked.get(rdram_) != 0;
    // Not yet blocked, the probe looks 1600 higher.
    const int32_t probe_height = gCameraProbeHeight.get(rdram_) + (was_blocked ? 0 : 1600);
    qv::call_guest(rdram_, ctx_, func_802CE4F0, at[0], at[1], at[2]);
    qv::call_guest(rdram_, ctx_, func_802CE5BC, at[0], at[1], at[2], probe_height, 190, 0);
    const bool hit = qv::read_u8(rdram_, kCameraProbeHit) != 0;
    const int32_t height = gCameraHeight.get(rdram_);
    const int32_t step = gCameraHeightStep.get(rdram_);
    if (!was_blocked) {
        if (hit) {
            gCameraBlocked.set(rdram_, 1);
        } else {
            gCameraHeight.set(rdram_, std::max(qv::sub32(height, step), static_cast<int32_t>(gCameraHeightMin.get(rdram_))));
            gCameraBlocked.set(rdram_, 0);
        }
    } else if (hit) {
        const uint32_t raised = static_cast<uint32_t>(qv::add32(height, step));
        const uint32_t limit = static_cast<uint32_t>(gCameraHeightMax.get(rdram_));
        gCameraHeight.set(rdram_, static_cast<int32_t>(raised > limit ? limit : raised));
        gCameraBlocked.set(rdram_, 1);
    } else {
        gCameraBlocked.set(rdram_, 0);
    }
}

void Run::raised_band_height() {
    if (gCameraCollideEnabled.get(rdram_) == 0) {
        gCameraHeight.set(rdram_, gCameraHeightMin.get(rdram_));
        return;
    }
    const float yaw = gCameraYaw.get(rdram_);
    if (f64_at(kCameraRaisedYawFrom) <= static_cast<double>(yaw) && yaw <= 136.0f) {
        const int32_t lowered = qv::sub32(gCameraHeight.get(rdram_), gCameraHeightStep.get(rdram_));
        gCameraHeight.set(rdram_, std::max(lowered, static_cast<int32_t>(gCameraHeightMin.get(rdram_))));
    }
}

void Run::look_lag_reset() {
    if (gCameraMode.get(rdram_) == gCameraModeSeen.get(rdram_) && view_changed_ == 0) return;
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_f32(rdram_, gCameraLookLag.at(axis),
                      qv::read_f32(rdram_, gCameraLook.at(axis)) - qv::read_f32(rdram_, gCameraLookGoal.at(axis)));
    }
    gCameraModeSeen.set(rdram_, gCameraMode.get(rdram_));
    gCameraLookSettled.set(rdram_, 0);
}

void Run::look_smoothing() {
    if (gCameraLookSettled.get(rdram_) == 0 && gCameraCut.get(rdram_) == 0) {
        double lag[3];
        for (uint32_t axis = 0; axis < 3; ++axis) {
            const double k = f64_at(kCameraLagDecay + 8 * axis);
            const float decayed = static_cast<float>(static_cast<double>(qv::read_f32(rdram_, gCameraLookLag.at(axis))) * k);
            qv::write_f32(rdram_, gCameraLookLag.at(axis), decayed);
            qv::write_f32(rdram_, gCameraLook.at(axis), decayed + qv::read_f32(rdram_, gCameraLookGoal.at(axis)));
            lag[axis] = static_cast<double>(decayed);
        }
        auto within = [&](uint32_t bounds, double value) {
            return f64_at(bounds) > value && value > f64_at(bounds + 8);
        };
        if (within(kCameraSettleX, lag[0]) && within(kCameraSettleZ, lag[2]) && within(kCameraSettleY, lag[1])) {
            gCameraLookSettled.set(rdram_, 1);
        }
        return;
    }
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_f32(rdram_, gCameraLook.at(axis), qv::read_f32(rdram_, gCameraLookGoal.at(axis)));
    }
    gCameraLookSettled.set(rdram_, 1);
}

void Run::shake() {
    if (gCameraShakeAmplitude.get(rdram_) == 0) gCameraShakeAmplitude.set(rdram_, 1);
    const int32_t amplitude = gCameraShakeAmplitude.get(rdram_);
    const uint8_t frames = gCameraShakeFrames.get(rdram_);
    shake_[0] = shake_[1] = shake_[2] = 0;
    if (frames != 0 && ((saved_hi_ & 0x20001000) != 0 || (saved_lo_ & 0x206) != 0)) {
        const uint64_t time = gFrameTime.get(rdram_);
        const int64_t divisor = amplitude;  // sign-extended
        const int32_t half = amplitude >> 1;
        auto remainder = [&](uint64_t dividend) {
            qv::call_guest(rdram_, ctx_, __ull_rem, dividend, divisor);
            return qv::sub32(static_cast<int32_t>(static_cast<uint32_t>(qv::result_u64(ctx_))), half);
        };
        auto quotient = [&](uint64_t by) {
            qv::call_guest(rdram_, ctx_, __ull_div, time, by);
            return qv::result_u64(ctx_);
        };
        shake_[0] = remainder(time);
        shake_[1] = remainder(quotient(100));
        shake_[2] = remainder(quotient(10000));
    }
    if (frames != 0) {
        gCameraShakeFrames.set(rdram_, static_cast<uint8_t>(frames - 1));
        gCameraShakeAmplitude.set(rdram_, qv::add32(qv::sub32(amplitude, amplitude / 6), 1));
    }
}

void Run::eye_in_look_units() {
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const float eye = static_cast<float>(qv::read_s32(rdram_, gCameraEye.at(axis)));
        eye_f_[axis] = static_cast<float>(static_cast<double>(eye) / 65536.0);
    }
}

void Run::close_in() {
    if ((saved_lo_ & 2) == 0 || gByte_802E8BF0.get(rdram_) == 0 ||
        !(gCameraCloseInStart.get(rdram_) < gModeFrames.get(rdram_))) {
        return;
    }
    const float factor = gCameraCloseIn.get(rdram_);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const float look = qv::read_f32(rdram_, gCameraLook.at(axis));
        eye_f_[axis] = (eye_f_[axis] - look) * factor + look;
    }
    if (static_cast<double>(factor) > f64_at(kCameraCloseInFloor)) {
        gCameraCloseIn.set(rdram_, static_cast<float>(static_cast<double>(factor) - f64_at(kCameraCloseInStep)));
    }
}

void Run::reflection_matrix() {
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const float look = qv::read_f32(rdram_, gCameraLook.at(axis));
        look_shaken_[axis] = (static_cast<float>(shake_[axis]) + look * 32.0f) / 32.0f;
    }
    flat_dx_ = std::fabs(eye_f_[0] - look_shaken_[0]);
    flat_dz_ = std::fabs(eye_f_[2] - look_shaken_[2]);
    // An eye straight above the look point moves aside, off the up vector.
    const bool above = flat_dx_ <= 0.5f && flat_dz_ <= 0.5f;
    const float offset = above ? 2.0f : 0.0f;
    const uint32_t matrix = qv::read_u32(rdram_, frame_.at(kReflectMatrixArg));
    const uint32_t look_at = qv::read_u32(rdram_, frame_.at(kLookAtRecordArg));
    if (above) {
        qv::call_guest(rdram_, ctx_, guLookAtReflect, matrix, look_at, eye_f_[0] + offset, eye_f_[1],
                       eye_f_[2] + offset, look_shaken_[0], look_shaken_[1], look_shaken_[2], 0.0f, 1.0f, 0.0f);
    } else {
        qv::call_guest(rdram_, ctx_, guLookAtReflect, matrix, look_at, eye_f_[0], eye_f_[1], eye_f_[2],
                       look_shaken_[0], look_shaken_[1], look_shaken_[2], 0.0f, 1.0f, 0.0f);
    }
}

void Run::heading() {
    const float lx = qv::read_f32(rdram_, gCameraLook.at(0));
    const float lz = qv::read_f32(rdram_, gCameraLook.at(2));
    const float ex = eye_f_[0], ez = eye_f_[2];
    float flat = square_root((ex - lx) * (ex - lx) + (ez - lz) * (ez - lz));
    if (flat < 1.0f) flat = 1.0f;
    auto term = [&](float difference, uint32_t quadrant) {
        const double scale = f64_at(kCameraHeadingScales + 8 * quadrant);
        return angle_of(static_cast<double>(difference) * scale / static_cast<double>(flat)) >> 4;
    };
    int32_t heading;
    if (ex >= lx && ez >= lz) {
        heading = term(ex - lx, 0);
    } else if (ex >= lx && lz > ez) {
        heading = term(lz - ez, 1) + 0x400;
    } else if (lx > ex && lz > ez) {
        heading = term(lx - ex, 2) + 0x800;
    } else {
        heading = term(ez - lz, 3) + 0xC00;
    }
    gCameraHeading.set(rdram_, static_cast<int16_t>(heading));
}

void Run::pitch() {
    float d[3];
    for (uint32_t axis = 0; axis < 3; ++axis) d[axis] = eye_f_[axis] - qv::read_f32(rdram_, gCameraLook.at(axis));
    const float full = square_root(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float ey = eye_f_[1], ly = qv::read_f32(rdram_, gCameraLook.at(1));
    const bool above = ey >= ly;
    const float h = above ? ey - ly : ly - ey;
    // With the eye on the look point the ratio is 0 / 0: the conversion's
    // defined value goes to the lookup.
    int16_t pitch_a;
    if (above) {
        pitch_a = static_cast<int16_t>(angle_of(static_cast<double>(h) * f64_at(kCameraPitchAboveScale) /
                                                static_cast<double>(full)) >> 3);
    } else {
        pitch_a = static_cast<int16_t>(0x1000 - (angle_of(static_cast<double>(h) * f64_at(kCameraPitchBelowScale) /
                                                          static_cast<double>(full)) >> 3));
    }
    const CameraPitchTerm& t = above ? kCameraPitchAbove : kCameraPitchBelow;
    const double wide = static_cast<double>(h);
    const double argument = wide * f64_at(t.test_factor) / f64_at(t.test_divisor) > f64_at(t.limit)
                                ? f64_at(t.capped)
                                : wide * f64_at(t.factor) / f64_at(t.divisor);
    const int32_t term = angle_of(argument) >> 3;
    const int16_t pitch_b = static_cast<int16_t>(above ? term : 0x1000 - term);
    gCameraPitch.set(rdram_, static_cast<int16_t>(pitch_a - pitch_b));
}

void Run::view_matrix() {
    float look[3];
    for (uint32_t axis = 0; axis < 3; ++axis) look[axis] = qv::read_f32(rdram_, gCameraLook.at(axis));
    qv::call_guest(rdram_, ctx_, func_80254E54, eye_f_[0], eye_f_[1], eye_f_[2], look[0], look[1], look[2]);
    const float factor = qv::result_f32(ctx_);
    float eye[3];
    for (uint32_t axis = 0; axis < 3; ++axis) eye[axis] = look[axis] + (eye_f_[axis] - look[axis]) * factor;
    const uint32_t matrix = qv::read_u32(rdram_, frame_.at(kViewMatrixArg));
    if (flat_dx_ <= 0.5f && flat_dz_ <= 0.5f) {
        qv::call_guest(rdram_, ctx_, guLookAt, matrix, eye[0] + 2.0f, eye[1], eye[2] + 2.0f, look[0], look[1], look[2],
                       0.0f, 1.0f, 0.0f);
    } else {
        qv::call_guest(rdram_, ctx_, guLookAt, matrix, eye[0], eye[1], eye[2], look[0], look[1], look[2], 0.0f, 1.0f,
                       0.0f);
    }
}

}  // namespace Camera

// f12, f14 = eye x, y; a2, a3 = eye z, look x; stack +16, +20 = look y, z
// (floats in their words). f0 = the factor that scales the eye's distance
// from the look point.
QV_GUEST_FUNCTION(0x80254E54, func_80254E54) {
    const float eye[3] = {ctx->f32(qv::freg::f12), ctx->f32(qv::freg::f14), std::bit_cast<float>(ctx->u32(qv::reg::a2))};
    const float look[3] = {std::bit_cast<float>(ctx->u32(qv::reg::a3)),
                           std::bit_cast<float>(qv::guest_arg_u32(rdram, ctx, 4)),
                           std::bit_cast<float>(qv::guest_arg_u32(rdram, ctx, 5))};
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    const uint8_t type = gVehicleType.get(rdram);
    // Type 12 (no module) and types past the table leave the eye where it is.
    float k = 1.0f;
    if (type < kDistanceFactorTypes) {
        switch (type) {
        case 0: k = 3.5f; break;
        case 4:
        case 5:
        case 10: k = 5.0f; break;
        case 1: k = qv::read_f32(rdram, 0x80308AEC); break;
        case 2: k = qv::read_f32(rdram, 0x80308AF0); break;
        case 3: k = qv::read_f32(rdram, 0x80308AF4); break;
        case 6: k = qv::read_f32(rdram, 0x80308AF8); break;
        case 7: k = qv::read_f32(rdram, 0x80308AFC); break;
        case 8: k = qv::read_f32(rdram, 0x80308B00); break;
        case 9: k = qv::read_f32(rdram, 0x80308B04); break;
        case 11:
        case 17:
        case 18: k = qv::read_f32(rdram, 0x80308B08); break;
        case 12: break;
        case 13: k = qv::read_f32(rdram, 0x80308B0C); break;
        case 14: k = qv::read_f32(rdram, 0x80308B10); break;
        case 15: k = qv::read_f32(rdram, 0x80308B14); break;
        case 16: k = qv::read_f32(rdram, 0x80308B18); break;
        default: qv::jump_table_error("func_80254E54", 0x80254E54, kDistanceFactorTable);
        }
    }
    float d[3];
    for (uint32_t axis = 0; axis < 3; ++axis) d[axis] = eye[axis] - look[axis];
    qv::call_guest(rdram, ctx, sqrtf, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float distance = qv::result_f32(ctx);
    if (k * distance > qv::read_f32(rdram, kDistanceFactorLimit)) {
        k = k - (k * distance - qv::read_f32(rdram, kDistanceFactorTarget)) / distance;
    }
    qv::return_f32(ctx, k);
}
