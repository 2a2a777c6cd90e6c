// Where the camera's eye should be and where it should look, before any
// smoothing: by game state, the playing sub-state, the level's flags, the
// open window's view and the level. Also func_80255034, the follow eye's
// offset on a circle around the player.
#include <bit>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/render/camera_run.h"
#include "translated/objects/object_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

// The objective's 12-bit yaw, beside its focus point.
constexpr qv::GuestVar<int16_t> gHalf_803FCD68{0x803FCD68};
// The window-77 view box: two opposite corners, s16 at +0 and +0x12, units of 32.
constexpr uint32_t kCameraViewBoxCornerA = 0x00;
constexpr uint32_t kCameraViewBoxCornerB = 0x12;
// RDU beacons: the beacon order by RDUs found, and the beacon table (136-byte
// records, s16 position at +0 in units of 32).
constexpr uint32_t kCameraBeaconSize = 136;

// The playing sub-state dispatch (sub-states 1..32).
constexpr uint32_t kCameraSubStateTable = 0x803088B8;

// Orbit-yaw sine and cosine scales (doubles), by where they are used.
constexpr uint32_t kCameraOrbitState256 = 0x803088A8;
constexpr uint32_t kCameraOrbitFocusSub = 0x80308938;
constexpr uint32_t kCameraOrbitBehind = 0x80308948;
constexpr uint32_t kCameraOrbitFront = 0x80308958;
constexpr uint32_t kCameraOrbitIntro = 0x80308968;
constexpr uint32_t kCameraRaisedBandLow = 0x80308978;
constexpr uint32_t kCameraOrbitLate = 0x80308980;

// func_80255034's constants: degrees to radians, and the yaw band that
// negates z.
constexpr uint32_t kCircleDegrees = 0x80308B28;
constexpr uint32_t kCircleRadians = 0x80308B30;
constexpr uint32_t kCircleNegateFrom = 0x80308B38;
constexpr uint32_t kCircleNegateTo = 0x80308B40;

int32_t camera_fixed_eye(int32_t world) { return qv::shift_left(world, 11); }

}  // namespace

namespace Camera {

void Run::set_eye_goal(int32_t x, int32_t y, int32_t z) {
    qv::write_s32(rdram_, gCameraEyeGoal.at(0), camera_fixed_eye(x));
    qv::write_s32(rdram_, gCameraEyeGoal.at(1), camera_fixed_eye(y));
    qv::write_s32(rdram_, gCameraEyeGoal.at(2), camera_fixed_eye(z));
}

void Run::set_look_goal(float x, float y, float z) {
    qv::write_f32(rdram_, gCameraLookGoal.at(0), x);
    qv::write_f32(rdram_, gCameraLookGoal.at(1), y);
    qv::write_f32(rdram_, gCameraLookGoal.at(2), z);
}

void Run::set_look_goal_world(int32_t x, int32_t y, int32_t z) {
    constexpr float kLookUnit = 1.0f / 32.0f;
    set_look_goal(static_cast<float>(x) * kLookUnit, static_cast<float>(y) * kLookUnit,
                  static_cast<float>(z) * kLookUnit);
}

void Run::orbit_yaw(int16_t target, bool snap, uint32_t ks, uint32_t kc) {
    const int16_t goal = static_cast<int16_t>(qv::shift_left(target, 4));
    int16_t orbit = gCameraOrbitYaw.get(rdram_);
    if (snap) {
        orbit = goal;
    } else {
        const int16_t difference = static_cast<int16_t>(goal - orbit);
        orbit = static_cast<int16_t>(orbit + difference / 10);
    }
    gCameraOrbitYaw.set(rdram_, orbit);
    const float turns = static_cast<float>(orbit) * (1.0f / 16384.0f);
    qv::call_guest(rdram_, ctx_, func_802574F0, static_cast<float>(static_cast<double>(turns) * f64_at(ks)));
    orbit_sin_ = qv::result_f32(ctx_);
    qv::call_guest(rdram_, ctx_, func_80257514, static_cast<float>(static_cast<double>(turns) * f64_at(kc)));
    orbit_cos_ = qv::result_f32(ctx_);
}

void Run::focus_orbit(bool snap, uint32_t ks, uint32_t kc) {
    orbit_yaw(gHalf_803FCD68.get(rdram_), snap, ks, kc);
    const int32_t x = qv::read_s32(rdram_, gFocusPoint.at(0));
    const int32_t y = qv::read_s32(rdram_, gFocusPoint.at(1));
    const int32_t z = qv::read_s32(rdram_, gFocusPoint.at(2));
    set_eye_goal(qv::trunc_w(static_cast<float>(x) - 8000.0f * orbit_sin_ + static_cast<float>(lead_x_)), y + 3500,
                 qv::trunc_w(static_cast<float>(z) - 8000.0f * orbit_cos_ + static_cast<float>(lead_z_)));
}

void Run::circle_offset(int32_t distance, float yaw, int32_t& x, int32_t& z) {
    qv::call_guest(rdram_, ctx_, func_80255034, distance, yaw, frame_.at(kOffsetX), frame_.at(kOffsetZ));
    x = qv::read_s32(rdram_, frame_.at(kOffsetX));
    z = qv::read_s32(rdram_, frame_.at(kOffsetZ));
}

void Run::eye_goal() {
    const bool focus = gFocusPointMode.get(rdram_) != 0;
    const bool failed = gLevelFailed.get(rdram_) != 0;
    const int32_t px = player(0), py = player(1), pz = player(2);
    auto tracked = [&](uint32_t axis) { return qv::read_s32(rdram_, gRouteObjectPos.at(axis)); };
    auto focus_at = [&](uint32_t axis) { return qv::read_s32(rdram_, gFocusPoint.at(axis)); };
    const int32_t level_0_raise = gCurrentLevel.get(rdram_) == 0 ? 3000 : 0;

    if (lo_state(1) || lo_state(2048)) {
        if (!focus) {
            set_eye_goal(px + lead_x_ - 500, py + 6000, pz + lead_z_ + 500);
        } else {
            focus_orbit(gModeFrames.get(rdram_) < 2, kCameraOrbitIntro, kCameraOrbitIntro + 8);
        }
    } else if (lo_state(64)) {
        eye_goal_play_substate();
    } else if (lo_state(256)) {
        if (!focus) {
            set_eye_goal(tracked(0) + 4000, tracked(1) + 25000, tracked(2) + gMapScroll.get(rdram_) + 7000);
        } else {
            focus_orbit(gCameraCut.get(rdram_) != 0, kCameraOrbitState256, kCameraOrbitState256 + 8);
        }
    } else if (lo_state(512)) {
        if (focus) {
            set_eye_goal(focus_at(0) + lead_x_ - 6000, focus_at(1) + 3400, focus_at(2) + lead_z_ + 6000);
        } else if (failed) {
            set_eye_goal(tracked(0) + lead_x_ + 16000, tracked(1) + 15000, tracked(2) + lead_z_ - 3000);
        } else {
            set_eye_goal(tracked(0) + lead_x_ + 4000, tracked(1) + 2400 + level_0_raise, tracked(2) + lead_z_ - 4000);
        }
    } else if (lo_state(1024)) {
        if (focus) {
            set_eye_goal(focus_at(0) + lead_x_ + 6000, focus_at(1) + 3400, focus_at(2) + lead_z_ - 6000);
        } else if (failed) {
            // The one row that subtracts the lead's z.
            set_eye_goal(tracked(0) + lead_x_ - 16000, tracked(1) + 15000, tracked(2) - lead_z_ + 3000);
        } else {
            set_eye_goal(tracked(0) + lead_x_ - 4000, tracked(1) + 2400 + level_0_raise, tracked(2) + lead_z_ + 4000);
        }
    } else if (lo_state(4096)) {
        set_eye_goal(px + lead_x_ - 4000, py + 5000, pz + lead_z_ + 4000);
    } else {
        eye_goal_follow();
    }
}

void Run::eye_goal_play_substate() {
    const int32_t px = player(0), py = player(1), pz = player(2);
    const int32_t distance2 = 2 * gCameraDistance.get(rdram_);
    const int32_t height_min = gCameraHeightMin.get(rdram_);
    const bool cut = gCameraCut.get(rdram_) != 0;
    auto horizontal = [&](int32_t base, float offset, int32_t lead) {
        return qv::trunc_w(static_cast<float>(base) + offset + static_cast<float>(lead));
    };
    auto front = [&] {  // sub-states 2 and 32: in front of the player, raised by the stick
        orbit_yaw(gPlayerHeading.get(rdram_), cut, kCameraOrbitFront, kCameraOrbitFront + 8);
        const int32_t stick_y = qv::read_s8(rdram_, InputState::field(InputState::kProcessedY));
        set_eye_goal(horizontal(px, static_cast<float>(distance2) * orbit_sin_, lead_x_),
                     50 * stick_y + height_min + py,
                     horizontal(pz, static_cast<float>(distance2) * orbit_cos_, lead_z_));
    };
    auto behind = [&] {  // sub-states 4 and 8
        orbit_yaw(gPlayerHeading.get(rdram_), cut, kCameraOrbitBehind, kCameraOrbitBehind + 8);
        set_eye_goal(horizontal(px, -(static_cast<float>(distance2) * orbit_sin_), lead_x_), height_min + py,
                     horizontal(pz, -(static_cast<float>(distance2) * orbit_cos_), lead_z_));
    };
    auto object = [&] {  // sub-states 1 and 128: the tracked object, then the focus orbit
        const bool tracked_mode = gTrackedObjectMode.get(rdram_) != 0;
        const bool focus_mode = gFocusPointMode.get(rdram_) != 0;
        if (tracked_mode) {
            auto tracked = [&](uint32_t axis) { return qv::read_s32(rdram_, gRouteObjectPos.at(axis)); };
            set_eye_goal(tracked(0) + lead_x_, tracked(1) + 2000, tracked(2) + lead_z_);
        }
        if (focus_mode) focus_orbit(gModeFrames.get(rdram_) < 2, kCameraOrbitFocusSub, kCameraOrbitFocusSub + 8);
        if (!tracked_mode && !focus_mode) behind();
    };
    auto beacon = [&] {  // sub-states 16 and 64: the next RDU beacon
        const int16_t found = qv::read_s16(rdram_, Tally::kCurrent + Tally::kRdusFound);
        const int16_t index = qv::read_s16(rdram_, gRduCollectOrder.address + 2 * static_cast<uint32_t>(found));
        const uint32_t record = gRduBeacons.get(rdram_) + kCameraBeaconSize * static_cast<uint32_t>(index);
        set_eye_goal(qv::read_s16(rdram_, record + 0) * 32 + lead_x_, qv::read_s16(rdram_, record + 2) * 32 + 2000,
                     qv::read_s16(rdram_, record + 4) * 32 + lead_z_);
    };

    const uint32_t sub_state = gLevelKind.get(rdram_);
    if (sub_state == 64) return beacon();
    if (sub_state == 128) return object();
    if (sub_state < 1 || sub_state > 32) return;  // no row: the eye goal stays
    switch (sub_state) {
    case 1: return object();
    case 2:
    case 32: return front();
    case 4:
    case 8: return behind();
    case 16: return beacon();
    case 3: case 5: case 6: case 7: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 17:
    case 18: case 19: case 20: case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28: case 29:
    case 30: case 31: return;  // no row: the eye goal stays
    default: qv::jump_table_error("func_802507C8", 0x802507C8, kCameraSubStateTable);
    }
}

void Run::eye_goal_follow() {
    if (gCameraFixedMode.get(rdram_) != 0) {
        for (uint32_t axis = 0; axis < 3; ++axis) {
            qv::write_s32(rdram_, gCameraEyeGoal.at(axis), qv::read_s32(rdram_, gCameraFixedEye.at(axis)));
        }
        return;
    }
    if (gLevelKind.get(rdram_) == 64) {
        gCameraDistance.set(rdram_, 9000);
        gCameraHeightMin.set(rdram_, 11000);
        gCameraHeight.set(rdram_, 11000);
    }
    const bool objective_view = gObjectiveView.get(rdram_) != 0;
    auto offset = [&](uint32_t axis) { return qv::read_s32(rdram_, gObjectiveViewOffset.at(axis)); };
    const float yaw = gCameraYaw.get(rdram_);
    const int32_t px = player(0), py = player(1), pz = player(2);
    int32_t ox = 0, oz = 0;

    if (gFocusPointMode.get(rdram_) != 0 && objective_view) {
        auto focus_at = [&](uint32_t axis) { return qv::read_s32(rdram_, gFocusPoint.at(axis)); };
        set_eye_goal(focus_at(0) + offset(0), focus_at(1) + offset(1), focus_at(2) + offset(2));
    } else if (gTrackedObjectMode.get(rdram_) != 0 && objective_view) {
        auto tracked = [&](uint32_t axis) { return qv::read_s32(rdram_, gRouteObjectPos.at(axis)); };
        set_eye_goal(tracked(0) + offset(0), tracked(1) + offset(1), tracked(2) + offset(2));
    } else if (gCameraViewWin75.get(rdram_) != 0) {
        circle_offset(2500, yaw, ox, oz);
        auto point = [&](uint32_t axis) { return static_cast<int32_t>(qv::read_s16(rdram_, gModel56Position.at(axis))); };
        set_eye_goal(point(0) * 32 + ox, point(1) * 32 + 5000, point(2) * 32 + oz);
    } else if (gCameraViewWin73.get(rdram_) != 0) {
        circle_offset(2500, yaw, ox, oz);
        auto point = [&](uint32_t axis) { return qv::read_s32(rdram_, gTargetPoint.at(axis)); };
        set_eye_goal(point(0) + ox, point(1) + 5000, point(2) + oz);
    } else if (gCameraViewWin77.get(rdram_) != 0) {
        const uint32_t box = gMarkedTargetQuad.get(rdram_);
        if (box == 0) return;  // no box: the eye goal stays
        circle_offset(2500, yaw, ox, oz);
        auto middle = [&](uint32_t axis) {
            return (qv::read_s16(rdram_, box + kCameraViewBoxCornerA + 2 * axis) +
                    qv::read_s16(rdram_, box + kCameraViewBoxCornerB + 2 * axis)) / 2;
        };
        set_eye_goal(middle(0) * 32 + ox, middle(1) * 32 + 5000, middle(2) * 32 + oz);
    } else if (gCameraViewWin88.get(rdram_) != 0) {
        // The view from the heading: no lead, for the eye nor for the look.
        const int32_t degrees = (gPlayerHeading.get(rdram_) * 360) / 4096;
        int16_t r = static_cast<int16_t>(qv::trunc_w(static_cast<float>(degrees) - yaw + 180.0f));
        if (r < 0) r = static_cast<int16_t>(r + 360);
        if (r >= 360) r = static_cast<int16_t>(r % 360);
        const uint8_t type = gVehicleType.get(rdram_);
        const int16_t distance = gCameraDistance.get(rdram_);
        circle_offset(type == 2 || type == 9 ? distance : distance / 2, static_cast<float>(r), ox, oz);
        const int32_t y = py + qv::mul32(3, gCameraHeight.get(rdram_)) / 5;
        lead_x_ = 0;
        lead_z_ = 0;
        set_eye_goal(px + ox + lead_x_, y, pz + oz + lead_z_);
    } else {
        circle_offset(gCameraDistance.get(rdram_), yaw, ox, oz);
        const bool raised = gByte_80364411.get(rdram_) != 0 &&
                            f64_at(kCameraRaisedBandLow) <= static_cast<double>(yaw) && yaw <= 136.0f;
        const int32_t y = py + (raised ? 14600 : gCameraHeight.get(rdram_));
        set_eye_goal(px + ox + lead_x_, y, pz + oz + lead_z_);
    }
}

void Run::look_goal() {
    const bool focus = gFocusPointMode.get(rdram_) != 0;
    auto tracked = [&](uint32_t axis) { return qv::read_s32(rdram_, gRouteObjectPos.at(axis)); };
    auto focus_at = [&](uint32_t axis) { return qv::read_s32(rdram_, gFocusPoint.at(axis)); };
    auto focus_look = [&] { set_look_goal_world(focus_at(0), focus_at(1) + 2000, focus_at(2)); };

    if (lo_state(1) || lo_state(2048) || lo_state(4096)) {
        if (!focus) {
            set_look_goal_world(lead_x_ + qv::read_s32(rdram_, gLevelViewPoint.at(0)), qv::read_s32(rdram_, CatcherBlock::kHook + 4),
                                lead_z_ + qv::read_s32(rdram_, gLevelViewPoint.at(2)));
        } else {
            focus_look();
        }
    } else if (lo_state(64)) {
        if (focus) {
            focus_look();
        } else {
            look_goal_follow();
        }
    } else if (lo_state(256)) {
        if (!focus) {
            set_look_goal_world(tracked(0), tracked(1), gMapScroll.get(rdram_) + tracked(2) + 11000);
        } else {
            focus_look();
        }
    } else if (lo_state(512) || lo_state(1024)) {
        if (!focus) {
            set_look_goal_world(tracked(0) + lead_x_, tracked(1), tracked(2) + lead_z_);
        } else {
            set_look_goal_world(focus_at(0) + lead_x_, focus_at(1) + 2000, focus_at(2) + lead_z_);
        }
    } else {
        look_goal_follow();
    }
}

void Run::look_goal_follow() {
    const bool objective_view = gObjectiveView.get(rdram_) != 0;
    if (gFocusPointMode.get(rdram_) != 0 && objective_view) {
        set_look_goal_world(qv::read_s32(rdram_, gFocusPoint.at(0)), qv::read_s32(rdram_, gFocusPoint.at(1)) + 6000,
                            qv::read_s32(rdram_, gFocusPoint.at(2)));
    } else if (gTrackedObjectMode.get(rdram_) != 0 && objective_view) {
        set_look_goal_world(qv::read_s32(rdram_, gRouteObjectPos.at(0)), qv::read_s32(rdram_, gRouteObjectPos.at(1)),
                            qv::read_s32(rdram_, gRouteObjectPos.at(2)));
    } else if (gCameraViewWin75.get(rdram_) != 0) {
        // Already in look units.
        set_look_goal(static_cast<float>(qv::read_s16(rdram_, gModel56Position.at(0))),
                      static_cast<float>(qv::read_s16(rdram_, gModel56Position.at(1))),
                      static_cast<float>(qv::read_s16(rdram_, gModel56Position.at(2))));
    } else if (gCameraViewWin73.get(rdram_) != 0) {
        set_look_goal_world(qv::read_s32(rdram_, gTargetPoint.at(0)), qv::read_s32(rdram_, gTargetPoint.at(1)),
                            qv::read_s32(rdram_, gTargetPoint.at(2)));
    } else if (gCameraViewWin77.get(rdram_) != 0) {
        const uint32_t box = gMarkedTargetQuad.get(rdram_);
        if (box == 0) return;  // no box: the look goal stays
        auto middle = [&](uint32_t axis) {
            const int32_t sum = qv::read_s16(rdram_, box + kCameraViewBoxCornerA + 2 * axis) +
                                qv::read_s16(rdram_, box + kCameraViewBoxCornerB + 2 * axis);
            return static_cast<float>(static_cast<double>(static_cast<float>(sum)) / 2.0);
        };
        set_look_goal(middle(0), middle(1), middle(2));
    } else {
        set_look_goal_world(player(0) + lead_x_, gCameraLookHeight.get(rdram_) + player(1), player(2) + lead_z_);
    }
}

void Run::late_overrides() {
    if (gLevelFailed.get(rdram_) != 0 && gCurrentLevel.get(rdram_) == 49) {
        auto tracked = [&](uint32_t axis) { return qv::read_s32(rdram_, gRouteObjectPos.at(axis)); };
        set_eye_goal(tracked(0) + lead_x_ + 16000, tracked(1) + 15000, tracked(2) + lead_z_ - 3000);
    }
    if (gFocusPointMode.get(rdram_) != 0 && gCameraFocusOrbit.get(rdram_) != 0) {
        focus_orbit(gCameraCut.get(rdram_) != 0, kCameraOrbitLate, kCameraOrbitLate + 8);
        set_look_goal_world(qv::read_s32(rdram_, gFocusPoint.at(0)), qv::read_s32(rdram_, gFocusPoint.at(1)) + 2000,
                            qv::read_s32(rdram_, gFocusPoint.at(2)));
    }
    if (lo_state(64) && gCurrentLevel.get(rdram_) == 59) {
        set_eye_goal(player(0) + 6400, player(1) + 12400, player(2) - 6400);
        set_look_goal_world(player(0), player(1), player(2));
    }
}

}  // namespace Camera

// The follow eye's offset: a0 = distance, a1 = yaw in degrees (f32 bits), a2
// and a3 = addresses of the s32 results x and z.
QV_GUEST_FUNCTION(0x80255034, func_80255034) {
    const int32_t distance = ctx->s32(qv::reg::a0);
    const float yaw = std::bit_cast<float>(ctx->u32(qv::reg::a1));
    const uint32_t x_address = ctx->u32(qv::reg::a2), z_address = ctx->u32(qv::reg::a3);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);

    qv::call_guest(rdram, ctx, sqrtf, static_cast<float>(qv::mul32(distance, distance)) * 2.0f);
    const float c = qv::result_f32(ctx);
    const double degrees = static_cast<double>(static_cast<float>(static_cast<double>(yaw) /
                                                                  qv::read_f64(rdram, kCircleDegrees)));
    const float angle = static_cast<float>(qv::read_f64(rdram, kCircleRadians) * degrees);
    qv::call_guest(rdram, ctx, sinf, angle);
    const int32_t x = qv::trunc_w(c * qv::result_f32(ctx));
    qv::call_guest(rdram, ctx, sqrtf, c * c - static_cast<float>(qv::mul32(x, x)));
    int32_t z = qv::trunc_w(qv::result_f32(ctx));
    const double wide_yaw = static_cast<double>(yaw);
    if (qv::read_f64(rdram, kCircleNegateFrom) <= wide_yaw && wide_yaw < qv::read_f64(rdram, kCircleNegateTo)) z = qv::neg32(z);
    if (z >= -100 && z <= 100) z = 0;
    qv::write_s32(rdram, x_address, x);
    qv::write_s32(rdram, z_address, z);
}
