// One run of the game's camera, func_802507C8: the per-run values its steps
// share (the smoothing factors, the lead, the window views' change flag, the
// shake and the eye in look units) and the steps themselves, in three
// sources: camera.cpp (the run's order, cut flags, factors, camera mode and
// lead), camera_goals.cpp (eye and look goals) and camera_smoothing.cpp
// (smoothing, collision height, shake, the view matrices, heading and pitch).
//
// Units: the eye in world units x 2048 (fixed eye units), the look point in
// world units / 32 (look units), the yaw in degrees, headings 4096 a turn.
#pragma once

#include <cstdint>

#include "core/guest/guest_toolkit.h"

namespace Camera {

// The run's guest frame: the outgoing argument words at its bottom, the two
// result words of the circle offset, and the three arguments kept for the
// matrix calls.
inline constexpr uint32_t kFrameSize = 0x100;
inline constexpr uint32_t kOffsetX = 0x40;  // s32 results of func_80255034
inline constexpr uint32_t kOffsetZ = 0x44;
inline constexpr uint32_t kReflectMatrixArg = 0xF0;  // a0
inline constexpr uint32_t kLookAtRecordArg = 0xF4;   // a1
inline constexpr uint32_t kViewMatrixArg = 0xF8;     // a2

class Run {
public:
    Run(uint8_t* rdram, GuestCpuContext* ctx);

    // The whole camera step, in its order.
    void run();

private:
    // camera.cpp: the first phases.
    void cut_flags_and_window_views();
    void smoothing_factors();
    void camera_mode();
    void lead_parameters();
    void lead_distance_angle_and_offset();

    // camera_goals.cpp.
    void eye_goal();
    void eye_goal_play_substate();
    void eye_goal_follow();
    void look_goal();
    void look_goal_follow();
    void late_overrides();
    // The orbit-yaw step toward a 12-bit target; leaves its sine and cosine.
    void orbit_yaw(int16_t target, bool snap, uint32_t ks, uint32_t kc);
    // The orbit around the objective's focus point, into the eye goal.
    void focus_orbit(bool snap, uint32_t ks, uint32_t kc);
    // func_80255034 through the frame's result words: (x, z).
    void circle_offset(int32_t distance, float yaw, int32_t& x, int32_t& z);
    void set_eye_goal(int32_t x, int32_t y, int32_t z);
    void set_look_goal(float x, float y, float z);  // already in look units
    void set_look_goal_world(int32_t x, int32_t y, int32_t z);

    // camera_smoothing.cpp.
    void zoom_out();
    void eye_smoothing();
    void collision_height();
    void raised_band_height();
    void look_lag_reset();
    void look_smoothing();
    void shake();
    void eye_in_look_units();
    void close_in();
    void reflection_matrix();
    void heading();
    void pitch();
    void view_matrix();
    // func_802AD7D4 of a value computed in double precision, truncated.
    int32_t angle_of(double ratio);
    float square_root(float value);

    bool state_is(uint32_t hi, uint32_t lo) const { return saved_hi_ == hi && saved_lo_ == lo; }
    bool lo_state(uint32_t lo) const { return saved_hi_ == 0 && saved_lo_ == lo; }
    float f32_at(uint32_t address) const { return qv::read_f32(rdram_, address); }
    double f64_at(uint32_t address) const { return qv::read_f64(rdram_, address); }
    int32_t player(uint32_t axis) const;

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    qv::GuestStackFrame frame_;

    uint8_t view_changed_ = 0;
    uint8_t focus_cut_ = 0;
    float eye_factor_[3] = {};
    float look_factor_[3] = {};
    int16_t lead_speed_ = 0;
    int32_t lead_scale_ = 0;
    float lead_step_speed_ = 0.0f;
    float lead_step_angle_ = 0.0f;
    int32_t lead_x_ = 0;
    int32_t lead_z_ = 0;
    uint32_t saved_hi_ = 0;
    uint32_t saved_lo_ = 0;
    float orbit_sin_ = 0.0f;
    float orbit_cos_ = 0.0f;

    int32_t shake_[3] = {};
    float eye_f_[3] = {};
    float look_shaken_[3] = {};
    float flat_dx_ = 0.0f;
    float flat_dz_ = 0.0f;
};

}  // namespace Camera
