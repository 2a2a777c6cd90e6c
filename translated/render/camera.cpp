// The game's camera, run once per rendered frame by the frame display-list
// builder: the C-button yaw turn, the cut flags and window views, the
// smoothing factors, the camera mode and the speed-dependent lead, then the
// eye and look goals (camera_goals.cpp) and the smoothing, shake and view
// matrices (camera_smoothing.cpp).
//
// func_802507C8 (a0 reflection view matrix, a1 its LookAt record, a2 plain
// look-at matrix), no result.
#include <algorithm>
#include <cmath>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/camera_run.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

// The camera-mode dispatch of the lead rows (modes 0..18).
constexpr uint32_t kCameraLeadModeTable = 0x80308834;
constexpr int16_t kCameraLeadModeCount = 19;

// Eye factor rows (three f32 each) and the look factors.
constexpr uint32_t kCameraEyeFactorsFailed = 0x803087F0;
constexpr uint32_t kCameraEyeFactorsWindow = 0x803087FC;
constexpr uint32_t kCameraEyeFactorsTitle = 0x80308808;
constexpr uint32_t kCameraEyeFactorsPlay = 0x80308814;
constexpr uint32_t kCameraEyeFactorYType9 = 0x80308820;
constexpr uint32_t kCameraEyeFactorY = 0x80308824;
constexpr uint32_t kCameraLookFactors = 0x80308828;

// Lead-angle wrap (doubles) and the angle scale of the lead offset.
constexpr uint32_t kCameraLeadWrapAbove = 0x80308880;
constexpr uint32_t kCameraLeadWrapDown = 0x80308888;
constexpr uint32_t kCameraLeadWrapUp = 0x80308890;
constexpr uint32_t kCameraLeadCosScale = 0x80308898;
constexpr uint32_t kCameraLeadSinScale = 0x803088A0;

// One row of the lead table. A look height of kCameraKeepLookHeight leaves it.
constexpr int32_t kCameraKeepLookHeight = INT32_MIN;
struct CameraLeadRow {
    float step_speed;
    float step_angle;
    int32_t look_height;
    int16_t speed_max;
    int32_t scale;
    int16_t speed_min;
};

int16_t camera_half_toward_zero(int16_t value) { return static_cast<int16_t>(value / 2); }

}  // namespace

namespace Camera {

Run::Run(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx), frame_(rdram, ctx, kFrameSize) {
    qv::write_u32(rdram_, frame_.at(kReflectMatrixArg), ctx->u32(qv::reg::a0));
    qv::write_u32(rdram_, frame_.at(kLookAtRecordArg), ctx->u32(qv::reg::a1));
    qv::write_u32(rdram_, frame_.at(kViewMatrixArg), ctx->u32(qv::reg::a2));
}

int32_t Run::player(uint32_t axis) const { return qv::read_s32(rdram_, gPlayerPos.at(axis)); }

void Run::run() {
    view_changed_ = 0;
    qv::call_guest(rdram_, ctx_, func_80255190);
    cut_flags_and_window_views();
    smoothing_factors();
    camera_mode();
    lead_parameters();
    lead_distance_angle_and_offset();

    eye_goal();
    look_goal();
    late_overrides();

    zoom_out();
    eye_smoothing();
    collision_height();
    raised_band_height();
    look_lag_reset();
    look_smoothing();
    shake();
    eye_in_look_units();
    close_in();
    reflection_matrix();
    heading();
    pitch();
    view_matrix();

    gCameraCut.set(rdram_, 0);
}

void Run::cut_flags_and_window_views() {
    const GameState state = gGameState.get(rdram_);
    if (gCameraFocusOrbit.get(rdram_) != 0 && state.lo_has(0x600)) gCameraFocusOrbit.set(rdram_, 0);
    focus_cut_ = gFocusPointMode.get(rdram_) != 0 && (state.lo_has(0x940) || gCameraFocusOrbit.get(rdram_) != 0);

    const int16_t window = gWindowCurrentId.get(rdram_);
    const int16_t window_state = gWindowState.get(rdram_);
    // The signed half at +0x18 of the open window's record.
    auto record_half = [&] {
        return qv::read_s16(rdram_, WindowRecord::at(static_cast<uint32_t>(window)) + WindowRecord::kCursor);
    };
    auto update = [&](const qv::GuestVar<uint8_t>& flag, bool holds) {
        const uint8_t value = holds ? 1 : 0;
        const bool changed = flag.get(rdram_) != value;
        if (changed) view_changed_ = 1;
        flag.set(rdram_, value);
        return changed;
    };
    update(gCameraViewWin75,
           state == state_lo(8) || (window == 75 && window_state == 2 && record_half() == 333));
    update(gCameraViewWin73, window == 73 && window_state == 2 && record_half() == 304);
    update(gCameraViewWin77, window == 77 && window_state == 2 && record_half() != 356);
    if (update(gCameraViewWin88, window == 88 && window_state != 8 && gCameraFixedMode.get(rdram_) == 0)) {
        gCameraCut.set(rdram_, 1);
    }

    const bool cut = gCameraCut.get(rdram_) != 0 || focus_cut_ != 0 || state == state_lo(256) ||
                     gModeFrames.get(rdram_) < 2;
    gCameraCut.set(rdram_, cut ? 1 : 0);
}

void Run::smoothing_factors() {
    const GameState state = gGameState.get(rdram_);
    const int16_t window = gWindowCurrentId.get(rdram_);
    const bool ending = state.hi_has(0x1000) || state.lo_has(0x600);
    const uint32_t play = gLevelKind.get(rdram_);
    auto row = [&](uint32_t address) {
        for (uint32_t axis = 0; axis < 3; ++axis) eye_factor_[axis] = f32_at(address + 4 * axis);
    };
    if (gLevelFailed.get(rdram_) != 0 && ending) {
        row(kCameraEyeFactorsFailed);
    } else if (gWindowState.get(rdram_) == 2 && (window == 77 || window == 75 || window == 73)) {
        row(kCameraEyeFactorsWindow);
    } else if (gLevelComplete.get(rdram_) != 0 && ending) {
        row(kCameraEyeFactorsWindow);
    } else if (state == state_lo(8)) {
        row(kCameraEyeFactorsWindow);
    } else if (state.lo_has(0x1801)) {
        row(kCameraEyeFactorsTitle);
    } else if ((play == 16 || play == 64) && state == state_lo(64)) {
        row(kCameraEyeFactorsPlay);
    } else {
        const uint32_t y = gVehicleType.get(rdram_) == 9 ? kCameraEyeFactorYType9 : kCameraEyeFactorY;
        eye_factor_[0] = 0.5f;
        eye_factor_[1] = f32_at(y);
        eye_factor_[2] = 0.5f;
    }
    // The look point has smoothing constants of its own; these factors are
    // kept with the eye's for their one exception.
    for (uint32_t axis = 0; axis < 3; ++axis) look_factor_[axis] = f32_at(kCameraLookFactors + 4 * axis);
    if (state == state_lo(64) && gCurrentLevel.get(rdram_) == 59) {
        for (uint32_t axis = 0; axis < 3; ++axis) eye_factor_[axis] = look_factor_[axis] = 1.0f;
    }
    saved_hi_ = state.hi;
    saved_lo_ = state.lo;
}

void Run::camera_mode() {
    const bool focus = gFocusPointMode.get(rdram_) != 0;
    int16_t mode = gVehicleType.get(rdram_);
    if (saved_hi_ == 0) {
        if (saved_lo_ == 1 || saved_lo_ == 2048 || saved_lo_ == 4096) mode = focus ? 253 : 254;
        if (saved_lo_ == 256 || saved_lo_ == 512 || saved_lo_ == 1024) mode = focus ? 253 : 255;
    }
    gCameraMode.set(rdram_, mode);
    lead_speed_ = gPlayerSpeed.get(rdram_);
    if (gByte_803649EC.get(rdram_) == 0) {
        qv::call_guest(rdram_, ctx_, func_802A56C4);
        gCameraLookHeight.set(rdram_, qv::result_s32(ctx_));
    }
}

void Run::lead_parameters() {
    // Modes without a row (12 and 19..252) leave the closed gate's values.
    lead_scale_ = 0;
    lead_step_speed_ = 0.0f;
    lead_step_angle_ = 0.0f;
    const bool gate_closed = gByte_803649EC.get(rdram_) == 0 ||
                             ((saved_lo_ & 2) != 0 && gByte_802E8BF0.get(rdram_) != 0);
    if (!gate_closed) {
        const int16_t mode = gCameraMode.get(rdram_);
        auto apply = [&](const CameraLeadRow& row) {
            lead_step_speed_ = row.step_speed;
            lead_step_angle_ = row.step_angle;
            if (row.look_height != kCameraKeepLookHeight) gCameraLookHeight.set(rdram_, row.look_height);
            gLeadSpeedMax.set(rdram_, row.speed_max);
            lead_scale_ = row.scale;
            gLeadSpeedMin.set(rdram_, row.speed_min);
        };
        if (mode == 253) {
            apply({0.75f, 30.0f, 0, 0, 11, 0});
            lead_speed_ = camera_half_toward_zero(lead_speed_);
            gPlayerHeading.set(rdram_, camera_half_toward_zero(gPlayerHeading.get(rdram_)));
        } else if (mode == 254) {
            apply({0.75f, 30.0f, 0, 0, 11, 0});
            // The flying catcher leads: its target heading and speed.
            gPlayerHeading.set(rdram_, qv::read_s16(rdram_, CatcherBlock::kTargetHeadingCopy));
            lead_speed_ = qv::read_s16(rdram_, CatcherBlock::kSpeedCopy);
        } else if (mode == 255) {
            apply({0.75f, 30.0f, kCameraKeepLookHeight, 0, 11, 0});
            lead_speed_ = camera_half_toward_zero(lead_speed_);
        } else if (mode >= 0 && mode < kCameraLeadModeCount) {
            switch (mode) {
            case 0: apply({0.25f, 15.0f, 0, 85, 20, -25}); break;
            case 1: apply({0.75f, 30.0f, 0, 205, 11, -165}); break;
            case 2: apply({0.75f, 30.0f, 2000, 145, 11, -85}); break;
            case 3: apply({3.0f, 30.0f, 0, 235, 7, -165}); break;
            case 4: apply({0.75f, 30.0f, 0, 235, 9, -165}); break;
            case 5: apply({0.75f, 30.0f, 0, 205, 9, -105}); break;
            case 6: apply({0.75f, 30.0f, 5000, 0, 11, 0}); break;
            case 7: apply({0.75f, 30.0f, 0, 235, 11, -165}); break;
            case 8: apply({3.0f, 30.0f, 0, 335, 7, -165}); break;
            case 9: apply({0.75f, 30.0f, 1000, 135, 11, -85}); break;
            case 10: apply({0.75f, 30.0f, 0, 245, 9, -135}); break;
            case 11:
            case 17:
            case 18: apply({0.75f, 30.0f, 0, 235, 11, -165}); break;
            case 12: break;  // no vehicle module of type 12
            case 13: apply({3.0f, 30.0f, 0, 325, 7, -165}); break;
            case 14: apply({3.0f, 30.0f, 0, 315, 7, -165}); break;
            case 15: apply({3.0f, 30.0f, 0, 305, 7, -165}); break;
            case 16: apply({0.75f, 30.0f, 600, 145, 2, -85}); break;
            default: qv::jump_table_error("func_802507C8", 0x802507C8, kCameraLeadModeTable);
            }
        }
    }
    if (lo_state(64)) lead_scale_ /= 2;
    lead_speed_ = std::min(lead_speed_, gLeadSpeedMax.get(rdram_));
    lead_speed_ = std::max(lead_speed_, gLeadSpeedMin.get(rdram_));
}

void Run::lead_distance_angle_and_offset() {
    const float speed = static_cast<float>(lead_speed_);
    float distance = gLeadDistance.get(rdram_);
    const bool a_held = qv::read_u8(rdram_, InputState::field(InputState::kButtonFlags + 7)) != 0;
    const bool b_held = qv::read_u8(rdram_, InputState::field(InputState::kButtonFlags + 8)) != 0;
    const bool slow = gPaused.get(rdram_) == 0 && (saved_lo_ & 0x106) != 0 &&
                      ((lead_speed_ > 0 && a_held) || (lead_speed_ < 0 && b_held));
    if (slow) {
        if (speed > distance) distance += lead_step_speed_;
        if (distance > speed) distance -= lead_step_speed_;
    } else {
        if (speed > distance && lead_speed_ <= 0) {
            distance += 10.0f * lead_step_speed_;
            if (distance > speed) distance = speed;
        }
        if (distance > speed && lead_speed_ >= 0) {
            distance -= 10.0f * lead_step_speed_;
            if (distance < speed) distance = speed;
        }
    }
    gLeadDistance.set(rdram_, distance);

    const float heading = static_cast<float>(gPlayerHeading.get(rdram_));
    float angle = gLeadAngle.get(rdram_);
    if (std::fabs(heading - angle) <= 2048.0f) {
        if (angle > heading) {
            angle -= lead_step_angle_;
            if (angle < heading) angle = heading;
        }
        if (heading > angle) {
            angle += lead_step_angle_;
            if (angle > heading) angle = heading;
        }
    } else if (angle > heading) {
        angle += lead_step_angle_;
        if (static_cast<double>(angle) > f64_at(kCameraLeadWrapAbove)) {
            angle = static_cast<float>(static_cast<double>(angle) - f64_at(kCameraLeadWrapDown));
            if (angle > heading) angle = heading;
        }
    } else {
        angle -= lead_step_angle_;
        if (angle < 0.0f) {
            angle = static_cast<float>(static_cast<double>(angle) + f64_at(kCameraLeadWrapUp));
            if (angle < heading) angle = heading;
        }
    }
    gLeadAngle.set(rdram_, angle);

    const float radius = static_cast<float>(lead_scale_) * distance;
    const int16_t phi = static_cast<int16_t>(static_cast<int16_t>(qv::trunc_w(angle)) % 1024);
    const double turn = static_cast<double>(phi) / 1024.0;
    qv::call_guest(rdram_, ctx_, func_80257514, static_cast<float>(turn * f64_at(kCameraLeadCosScale)));
    const int16_t c = static_cast<int16_t>(qv::trunc_w(radius * qv::result_f32(ctx_)));
    qv::call_guest(rdram_, ctx_, func_802574F0, static_cast<float>(turn * f64_at(kCameraLeadSinScale)));
    const int16_t s = static_cast<int16_t>(qv::trunc_w(radius * qv::result_f32(ctx_)));
    // An angle outside [0, 4096) leaves no lead.
    lead_x_ = 0;
    lead_z_ = 0;
    if (angle >= 0.0f && angle < 1024.0f) {
        lead_x_ = s;
        lead_z_ = c;
    } else if (angle >= 1024.0f && angle < 2048.0f) {
        lead_x_ = c;
        lead_z_ = -s;
    } else if (angle >= 2048.0f && angle < 3072.0f) {
        lead_x_ = -s;
        lead_z_ = -c;
    } else if (angle >= 3072.0f && angle < 4096.0f) {
        lead_x_ = -c;
        lead_z_ = s;
    }
}

}  // namespace Camera

QV_GUEST_FUNCTION(0x802507C8, func_802507C8) {
    Camera::Run run(rdram, ctx);
    run.run();
}
