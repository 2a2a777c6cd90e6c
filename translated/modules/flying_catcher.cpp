// The flying catcher (level object A, kind 254): built like a vehicle module
// but boarded by nobody. It circles until it is given a target point, flies
// there, brakes and settles over it, sinks to 4000 units above the target's
// height, plays its catch animation and raises its caught flag, then climbs
// back to its flight height and circles again. The runner tracker hands it
// its targets and learns of its catches; at a level start it is first sent
// to the route object, and in the hand-over state it turns toward the
// player's start once within the level's hand-over radius.
//
// Channels: 0 body pose, 1 started at init, 2 positioned by the speed and 3
// by the turn rate (rotor step), 4 the catch animation. Every entry keeps
// every general register.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_frame.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace Catcher = CatcherBlock;
using ModuleFrame::channel_key;
using ModuleFrame::channel_modes;
using ModuleFrame::channel_start;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;
using qv::reg::gp;
using qv::reg::s0;
using qv::reg::s1;
using qv::reg::s4;
using qv::reg::s5;
using qv::reg::s6;
using qv::reg::s7;
using qv::reg::t0;
using qv::reg::t1;
using qv::reg::t2;
using qv::reg::t3;
using qv::reg::t4;
using qv::reg::t5;
using qv::reg::t6;
using qv::reg::t7;
using qv::reg::t8;
using qv::reg::v0;
using qv::reg::v1;

const qv::RegisterSet kCatcherKeepAll{};

constexpr uint32_t kCatcherKind = 254;
constexpr uint32_t kCatcherScale = 21000;  // 16.16
constexpr uint32_t kCatcherLoop = 0xFFFF;
constexpr uint32_t kCatcherRotorSpeedChannel = 2, kCatcherRotorTurnChannel = 3, kCatcherCatchChannel = 4;
constexpr int16_t kCatcherLoopSound = 19, kCatcherCatchSound = 40;
constexpr uint32_t kCatcherPanEvent = 4, kCatcherVolumeEvent = 8, kCatcherPitchEvent = 16;
constexpr int32_t kCatcherHearing = 16000, kCatcherFullVolume = 500;
constexpr int16_t kCatcherMinSpeed = 20, kCatcherMaxSpeed = 160;
constexpr int32_t kCatcherNear = 2000;       // nearer than this it brakes
constexpr int32_t kCatcherClimbStep = 20;    // height change per frame
constexpr int32_t kCatcherHoverHeight = 4000;
constexpr int32_t kCatcherCircleTurn = 4;
constexpr uint32_t kCatcherHandOverWindow = 0x4000;
constexpr GameState kCatcherHandOverState = state_lo(0x800);
constexpr GameState kCatcherCarryState = state_lo(0x1000);
// Game data.
constexpr uint32_t kCatcherPitchBase = 0x8030D910;   // f32
constexpr uint32_t kCatcherPitchScale = 0x8030D914;  // f32
constexpr uint32_t kCatcherHandOverFormat = 0x80305D40;
constexpr uint32_t kCatcherPointList = 0, kCatcherPointListEnd = 4;  // model data words

int32_t catcher_s32(const uint8_t* rdram, uint32_t address) { return qv::read_s32(rdram, address); }
int16_t catcher_speed(const uint8_t* rdram) { return qv::read_s16(rdram, Catcher::kLayout.motion + VehicleMotion::kSpeed); }
void set_catcher_speed(uint8_t* rdram, int32_t speed) {
    qv::write_s16(rdram, Catcher::kLayout.motion + VehicleMotion::kSpeed, static_cast<int16_t>(speed));
}
uint16_t catcher_target_heading(const uint8_t* rdram) {
    return qv::read_u16(rdram, Catcher::kLayout.motion + VehicleMotion::kTravelDirection);
}
uint8_t catcher_state(const uint8_t* rdram) { return qv::read_u8(rdram, Catcher::kState); }
void set_catcher_state(uint8_t* rdram, uint8_t state) { qv::write_u8(rdram, Catcher::kState, state); }
int16_t catcher_turn_rate(const uint8_t* rdram) { return qv::read_s16(rdram, Catcher::kTurnRate); }
void set_catcher_turn_rate(uint8_t* rdram, int32_t rate) {
    qv::write_s16(rdram, Catcher::kTurnRate, static_cast<int16_t>(rate));
}

// Moves a value by `step` toward `goal`, never past it.
int32_t catcher_toward(int32_t value, int32_t goal, int32_t step) {
    return value < goal ? std::min(value + step, goal) : std::max(value - step, goal);
}

// The hand-over radius of a level.
int32_t catcher_hand_over_radius(int32_t level) {
    switch (level) {
    case 4:
    case 26:
        return 48000;
    case 13:
    case 29:
    case 58:
        return 70000;
    default:
        return 30000;
    }
}

int32_t catcher_target_distance(uint8_t* rdram, GuestCpuContext* ctx) {
    func_802B988C(rdram, ctx);
    return ctx->s32(s1);
}

uint32_t catcher_model_section(const uint8_t* rdram, uint32_t word) {
    const uint32_t model = qv::read_u32(rdram, Catcher::kLayout.model);
    return model + qv::read_u32(rdram, model + word);
}

// One frame of flight by the flight state, with the steps every state shares.
class CatcherFlight {
public:
    CatcherFlight(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    void run() {
        switch (catcher_state(rdram_)) {
        case Catcher::kCircle:
            circle();
            break;
        case Catcher::kFlyToTarget:
            fly_to_target();
            break;
        case Catcher::kBrake:
            brake();
            break;
        case Catcher::kSettle:
            settle();
            break;
        case Catcher::kDescend:
            descend();
            break;
        case Catcher::kClimb:
            climb();
            break;
        case Catcher::kGiveUp:
            give_up();
            break;
        default:
            return;  // no other state is ever set
        }
        const uint8_t state = catcher_state(rdram_);
        if (state != Catcher::kDescend && state != Catcher::kClimb) tail();
    }

private:
    void circle() {
        set_catcher_turn_rate(rdram_, catcher_toward(catcher_turn_rate(rdram_), kCatcherCircleTurn, 1));
        heading_step();
    }

    void fly_to_target() {
        const int32_t d = catcher_target_distance(rdram_, ctx_);
        if (gGameState.get(rdram_) == kCatcherHandOverState && d <= catcher_hand_over_radius(gCurrentLevel.get(rdram_))) {
            gGameStatePending.set(rdram_, state_lo(1));
            qv::call_guest(rdram_, ctx_, func_8029A7E4, kCatcherHandOverFormat);
            qv::write_s32(rdram_, Catcher::kTargetX, gTrackerPlayerX.get(rdram_));
            qv::write_s32(rdram_, Catcher::kTargetZ, gTrackerPlayerZ.get(rdram_));
            qv::call_guest(rdram_, ctx_, func_8026AF6C, kCatcherHandOverWindow);
        }
        if (d < kCatcherNear) {
            set_catcher_state(rdram_, Catcher::kBrake);
            heading_step();
            return;
        }
        set_catcher_speed(rdram_, std::min<int32_t>(catcher_speed(rdram_) + 2, kCatcherMaxSpeed));
        turn_rate_step(desired_heading(d));
        heading_step();
    }

    void brake() {
        const int16_t speed = catcher_speed(rdram_);
        if (speed > kCatcherMinSpeed) {
            set_catcher_speed(rdram_, speed - 4);
            heading_step();
            return;
        }
        set_catcher_speed(rdram_, kCatcherMinSpeed);
        set_catcher_state(rdram_, Catcher::kSettle);
        qv::write_s32(rdram_, Catcher::kLastDistance, catcher_target_distance(rdram_, ctx_));
        settle();
    }

    // Slides straight toward the target at the speed while that brings it
    // nearer; then (or at the target) it snaps onto it and starts the catch.
    void settle() {
        set_catcher_turn_rate(rdram_, catcher_toward(catcher_turn_rate(rdram_), 0, 1));
        const uint32_t d = static_cast<uint32_t>(catcher_target_distance(rdram_, ctx_));
        if (d != 0) {
            const uint32_t speed = static_cast<uint32_t>(static_cast<int32_t>(catcher_speed(rdram_)));
            slide(Catcher::kLayout.x(), Catcher::kTargetX, d, speed);
            slide(Catcher::kLayout.z(), Catcher::kTargetZ, d, speed);
            const int32_t now = catcher_target_distance(rdram_, ctx_);
            if (now < catcher_s32(rdram_, Catcher::kLastDistance)) {
                qv::write_s32(rdram_, Catcher::kLastDistance, now);
                return;
            }
        }
        qv::write_s32(rdram_, Catcher::kLayout.x(), catcher_s32(rdram_, Catcher::kTargetX));
        qv::write_s32(rdram_, Catcher::kLayout.z(), catcher_s32(rdram_, Catcher::kTargetZ));
        set_catcher_state(rdram_, Catcher::kDescend);
        channel_start(rdram_, ctx_, Catcher::kLayout.channels, kCatcherCatchChannel, 1);
    }

    void slide(uint32_t axis, uint32_t target, uint32_t d, uint32_t speed) {
        const int32_t from = catcher_s32(rdram_, axis);
        const int32_t to = catcher_s32(rdram_, target);
        const int32_t offset = qv::sub32(to, from);
        const uint32_t magnitude = static_cast<uint32_t>(offset < 0 ? -static_cast<int64_t>(offset) : offset);
        const uint32_t step = ((magnitude << 10) / d * speed) >> 10;
        const int32_t signed_step = offset < 0 ? -static_cast<int32_t>(step) : offset > 0 ? static_cast<int32_t>(step) : 0;
        qv::write_s32(rdram_, axis, qv::add32(from, signed_step));
    }

    void descend() {
        const int32_t hover = qv::add32(gTrackerTargetY.get(rdram_), kCatcherHoverHeight);
        const int32_t y = catcher_s32(rdram_, Catcher::kLayout.y());
        if (y != hover) {
            qv::write_s32(rdram_, Catcher::kLayout.y(), catcher_toward(y, hover, kCatcherClimbStep));
            return;
        }
        if (ModuleFrame::channel_read(rdram_, ctx_, Catcher::kLayout.channels, kCatcherCatchChannel).running) return;
        qv::write_u8(rdram_, Catcher::kCaught, 1);
        if (gGameState.get(rdram_) != kCatcherCarryState) {
            qv::call_guest(rdram_, ctx_, func_8026A610, qv::read_s32(rdram_, gPlayerPos.at(0)), qv::read_s32(rdram_, gPlayerPos.at(2)),
                           catcher_s32(rdram_, Catcher::kLayout.x()), catcher_s32(rdram_, Catcher::kLayout.z()));
            const int32_t volume = 35000 - 2 * qv::result_s32(ctx_);
            if (volume > 4000) {
                qv::call_guest(rdram_, ctx_, func_80260650, gSfxBank.get(rdram_), int32_t{kCatcherCatchSound}, 0u);
                qv::call_guest(rdram_, ctx_, func_80260AB8, qv::result_u32(ctx_), kCatcherVolumeEvent,
                               std::min(volume, 32767));
            }
        }
        set_catcher_state(rdram_, Catcher::kClimb);
        channel_start(rdram_, ctx_, Catcher::kLayout.channels, kCatcherCatchChannel, 1);
    }

    void climb() {
        if (!ModuleFrame::channel_read(rdram_, ctx_, Catcher::kLayout.channels, kCatcherCatchChannel).running) {
            qv::write_u8(rdram_, Catcher::kCatchDone, 1);
        }
        const int32_t y = catcher_s32(rdram_, Catcher::kLayout.y());
        const int32_t flight = catcher_s32(rdram_, Catcher::kFlightHeight);
        if (y != flight) {
            qv::write_s32(rdram_, Catcher::kLayout.y(), catcher_toward(y, flight, kCatcherClimbStep));
            return;
        }
        if (qv::read_u8(rdram_, Catcher::kCatchDone) != 0) {
            set_catcher_state(rdram_, Catcher::kCircle);
            qv::write_u8(rdram_, Catcher::kCatchDone, 0);
        }
    }

    void give_up() {
        ModuleFrame::channel_read(rdram_, ctx_, Catcher::kLayout.channels, kCatcherCatchChannel);
        if (ctx_->f32(qv::freg::f0) != 0.0f) {
            ModuleFrame::channel_direction(rdram_, ctx_, Catcher::kLayout.channels, kCatcherCatchChannel, 1);
            channel_start(rdram_, ctx_, Catcher::kLayout.channels, kCatcherCatchChannel, 1);
        }
        set_catcher_state(rdram_, Catcher::kCircle);
        circle();
    }

    // The target heading turned by the turn rate (wrapped with 4095), then a
    // move along it at the speed.
    void heading_step() {
        int32_t h = catcher_target_heading(rdram_) + catcher_turn_rate(rdram_);
        if (h >= 4096) h -= 4095;
        if (h < 0) h += 4095;
        qv::write_u16(rdram_, Catcher::kLayout.motion + VehicleMotion::kHeading, static_cast<uint16_t>(h));
        qv::write_u16(rdram_, Catcher::kLayout.motion + VehicleMotion::kTravelDirection, static_cast<uint16_t>(h));
        ctx_->set_u32(t6, Catcher::kLayout.motion + VehicleMotion::kSpeed);
        ctx_->set_u32(t7, Catcher::kLayout.x());
        ctx_->set_u32(s1, Catcher::kLayout.z());
        ctx_->set_s32(t4, h);
        ctx_->set_f32(qv::freg::f12, 0.0f);
        func_802A860C(rdram_, ctx_);
        qv::write_s32(rdram_, Catcher::kLayout.x(), ctx_->s32(t0));
        qv::write_s32(rdram_, Catcher::kLayout.z(), ctx_->s32(t1));
    }

    // The flight height under the catcher, and a climb or sink toward it.
    void tail() {
        qv::call_guest(rdram_, ctx_, func_802A5604, gLevelData.get(rdram_));
        const int32_t y = catcher_s32(rdram_, Catcher::kLayout.y());
        qv::write_s32(rdram_, Catcher::kLayout.y(), catcher_toward(y, catcher_s32(rdram_, Catcher::kFlightHeight), kCatcherClimbStep));
    }

    // The chord angle at the catcher between the target and the point d
    // units along (dx, dz).
    int32_t chord_angle(int32_t dx, int32_t dz) {
        ctx_->set_s32(t7, catcher_s32(rdram_, Catcher::kLayout.x()));
        ctx_->set_s32(s0, catcher_s32(rdram_, Catcher::kLayout.z()));
        ctx_->set_s32(t3, catcher_s32(rdram_, Catcher::kTargetX));
        ctx_->set_s32(t4, catcher_s32(rdram_, Catcher::kTargetZ));
        ctx_->set_s32(t5, dx);
        ctx_->set_s32(t6, dz);
        func_802ABB1C(rdram_, ctx_);
        return ctx_->s32(s6);
    }

    // |dx| + |dz| from the target to the point d units from the catcher along `heading`.
    int64_t miss(int32_t d, int32_t heading) {
        qv::call_guest(rdram_, ctx_, func_802ACE38, 0u, 0u, d, heading);
        const int64_t x = int64_t{catcher_s32(rdram_, Catcher::kLayout.x())} + ctx_->s32(a3);
        const int64_t z = int64_t{catcher_s32(rdram_, Catcher::kLayout.z())} + ctx_->s32(t1);
        return std::llabs(x - catcher_s32(rdram_, Catcher::kTargetX)) + std::llabs(z - catcher_s32(rdram_, Catcher::kTargetZ));
    }

    // The heading from the catcher to its target, d its distance.
    int32_t desired_heading(int32_t d) {
        int32_t a = chord_angle(0, d);
        if (a > 1024) {
            a = 1024 + chord_angle(d, 0);
            if (a > 2048) a = 2048 + chord_angle(0, -d);
        }
        return miss(d, a) < miss(d, 4095 - a) ? a : 4095 - a;
    }

    // The turn rate moves by 1 toward the short way round, limited by the
    // size of the error over 64.
    void turn_rate_step(int32_t desired) {
        const int32_t e = catcher_target_heading(rdram_) - desired;
        int32_t m = e;
        if (e < 0 && e > -2048) m = -e;
        else if (e <= -2048) m = e + 4095;
        else if (e >= 2048) m = 4095 - e;
        const int32_t limit = m >> 6;
        const int32_t rate = catcher_turn_rate(rdram_);
        if ((e > 0 && e < 2048) || e < -2048) {
            set_catcher_turn_rate(rdram_, std::max(rate - 1, -limit));
        } else {
            set_catcher_turn_rate(rdram_, std::min(rate + 1, limit));
        }
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
};

}  // namespace

// Init, s2 = the model data: buffers, the model registration, the motion
// fields, channels, the object-type record, one update, then the body matrix
// copied into the other buffer. The position stays where it was.
QV_GUEST_FUNCTION(0x802B8480, func_802B8480) {
    qv::KeepRegisters keep(ctx, kCatcherKeepAll);
    const uint32_t model = ctx->u32(qv::reg::s2);
    // a1 = 0 like every other module, not whatever the level start left in it.
    const ModuleFrame::Buffers buffers = ModuleFrame::register_model(rdram, ctx, Catcher::kLayout, model, 0);

    ctx->set_u32(gp, Catcher::kLayout.motion);
    qv::write_u16(rdram, Catcher::kLayout.motion + VehicleMotion::kHeading, 0);
    qv::write_u16(rdram, Catcher::kLayout.motion + VehicleMotion::kTravelDirection, 0);
    qv::write_u16(rdram, Catcher::kTargetHeadingCopy, 0);
    set_catcher_speed(rdram, kCatcherMinSpeed);
    qv::write_s16(rdram, Catcher::kLastSpeed, 0);
    qv::write_s16(rdram, Catcher::kSpeedCopy, 0);

    ModuleFrame::first_pose(rdram, ctx, Catcher::kLayout.channels, model, buffers);

    channel_modes(rdram, ctx, Catcher::kLayout.channels, 1, 9, 0, 0);
    channel_start(rdram, ctx, Catcher::kLayout.channels, 1, kCatcherLoop);
    channel_start(rdram, ctx, Catcher::kLayout.channels, kCatcherRotorSpeedChannel, kCatcherLoop);
    channel_start(rdram, ctx, Catcher::kLayout.channels, kCatcherRotorTurnChannel, kCatcherLoop);
    channel_modes(rdram, ctx, Catcher::kLayout.channels, kCatcherCatchChannel, 1, 1, 1);
    channel_start(rdram, ctx, Catcher::kLayout.channels, kCatcherCatchChannel, 1);

    qv::write_u16(rdram, Catcher::kState, 0);  // the flight state and the caught flag
    set_catcher_turn_rate(rdram, 0);
    qv::write_s32(rdram, Catcher::kGroundHeight, 0);
    qv::call_guest(rdram, ctx, func_80258230, kCatcherKind, 120u, 45u, 45u);

    func_802B899C(rdram, ctx);

    ModuleFrame::copy_body_matrix(rdram, ctx, buffers, model);
}

// Update: the flight and rotor steps, the animation pass, the draw, the hook
// point and the ground under the catcher.
QV_GUEST_FUNCTION(0x802B899C, func_802B899C) {
    qv::KeepRegisters keep(ctx, kCatcherKeepAll);
    ctx->set_u32(gp, Catcher::kLayout.motion);
    func_802B8D04(rdram, ctx);
    func_802B98E0(rdram, ctx);
    ModuleFrame::animate(rdram, ctx, Catcher::kLayout, func_802B9B4C);
    ctx->set_u32(v0, kCatcherKind);
    ctx->set_u32(v1, 1);
    func_802ABC88(rdram, ctx);
    const uint32_t point = ctx->u32(a0);
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_s32(rdram, Catcher::kHook + 4 * axis, catcher_s32(rdram, point + 4 * axis));
    }
    func_802B8C18(rdram, ctx);
}

// Proximity sound: the loop plays within 16000 units of the player, at full
// volume within 500 and one step quieter per unit beyond, panned by the x
// offset; farther away it is stopped.
QV_GUEST_FUNCTION(0x802B8794, func_802B8794) {
    qv::KeepRegisters keep(ctx, kCatcherKeepAll);
    const int32_t x = catcher_s32(rdram, Catcher::kLayout.x());
    const int32_t d = ModuleFrame::point_distance(rdram, ctx, qv::read_s32(rdram, gPlayerPos.at(0)), qv::read_s32(rdram, gPlayerPos.at(1)),
                                       qv::read_s32(rdram, gPlayerPos.at(2)), x, catcher_s32(rdram, Catcher::kLayout.y()),
                                       catcher_s32(rdram, Catcher::kLayout.z()));
    if (d > kCatcherHearing) {
        const uint32_t handle = qv::read_u32(rdram, Catcher::kLoopSound);
        if (handle != 0) {
            qv::call_guest(rdram, ctx, func_802608C8, handle);
            qv::write_u32(rdram, Catcher::kLoopSound, 0);
        }
        return;
    }
    if (qv::read_u32(rdram, Catcher::kLoopSound) == 0) {
        qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), int32_t{kCatcherLoopSound}, Catcher::kLoopSound);
    }
    const uint32_t handle = qv::read_u32(rdram, Catcher::kLoopSound);
    qv::call_guest(rdram, ctx, func_80260AB8, handle, kCatcherVolumeEvent, 32767 - std::max(0, d - kCatcherFullVolume));
    const int32_t pan = std::clamp(64 + qv::shift_right_arith(qv::sub32(qv::read_s32(rdram, gPlayerPos.at(0)), x), 5), 0, 127);
    qv::call_guest(rdram, ctx, func_80260AB8, handle, kCatcherPanEvent, pan);
}

// Hand-over step: the copies the camera reads, the driver on foot carried at
// the hook, the descent aimed 4000 above the ground; while carrying, the fade
// once the climb starts or the hook reaches the ground, else the carry state
// requested once the descent starts.
QV_GUEST_FUNCTION(0x802B8AE4, func_802B8AE4) {
    qv::KeepRegisters keep(ctx, kCatcherKeepAll);
    qv::write_u16(rdram, Catcher::kTargetHeadingCopy, catcher_target_heading(rdram));
    qv::write_s16(rdram, Catcher::kSpeedCopy, catcher_speed(rdram));
    for (uint32_t axis = 0; axis < 3; ++axis) {
        qv::write_s32(rdram, OnFootInstance::kLayout.position + 4 * axis, catcher_s32(rdram, Catcher::kHook + 4 * axis));
    }
    const int32_t ground = catcher_s32(rdram, Catcher::kGroundHeight);
    gTrackerTargetY.set(rdram, ground);
    const uint8_t state = catcher_state(rdram);
    if (gGameState.get(rdram) == kCatcherCarryState) {
        if (state == Catcher::kClimb || ground >= catcher_s32(rdram, Catcher::kHook + 4)) {
            qv::call_guest(rdram, ctx, func_80275390, 0u, 8192u);
        }
    } else if (state == Catcher::kDescend) {
        gGameStatePending.set(rdram, kCatcherCarryState);
    }
}

// Flight step by the flight state (see CatcherFlight).
QV_GUEST_FUNCTION(0x802B8D04, func_802B8D04) {
    qv::KeepRegisters keep(ctx, kCatcherKeepAll);
    CatcherFlight(rdram, ctx).run();
}

// Distance to the target in the ground plane, into s1.
QV_GUEST_FUNCTION(0x802B988C, func_802B988C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({s1}));
    ModuleFrame::point_distance(rdram, ctx, catcher_s32(rdram, Catcher::kLayout.x()), 0, catcher_s32(rdram, Catcher::kLayout.z()),
                     catcher_s32(rdram, Catcher::kTargetX), 0, catcher_s32(rdram, Catcher::kTargetZ));
}

// Rotor step: channel 2 by the speed, the loop's pitch on a speed change, and
// channel 3 by the turn rate (a rate of 1 either way shows as none).
QV_GUEST_FUNCTION(0x802B98E0, func_802B98E0) {
    qv::KeepRegisters keep(ctx, kCatcherKeepAll);
    const int16_t speed = catcher_speed(rdram);
    channel_key(rdram, ctx, Catcher::kLayout.channels, kCatcherRotorSpeedChannel, 0,
                static_cast<float>(static_cast<double>(160 - speed) / 320.0));
    if (speed != qv::read_s16(rdram, Catcher::kLastSpeed)) {
        qv::write_s16(rdram, Catcher::kLastSpeed, speed);
        const uint32_t handle = qv::read_u32(rdram, Catcher::kLoopSound);
        if (handle != 0) {
            const float pitch =
                static_cast<float>(speed) * qv::read_f32(rdram, kCatcherPitchScale) + qv::read_f32(rdram, kCatcherPitchBase);
            qv::call_guest(rdram, ctx, func_80260AB8, handle, kCatcherPitchEvent, std::bit_cast<uint32_t>(pitch));
        }
    }
    int32_t rate = catcher_turn_rate(rdram);
    if (rate == 1 || rate == -1) rate = 0;
    channel_key(rdram, ctx, Catcher::kLayout.channels, kCatcherRotorTurnChannel, 0,
                static_cast<float>(0.5 - static_cast<double>(rate) / 64.0));
}

// Draw: the body matrix upright at the heading, at scale 21000, and the points.
QV_GUEST_FUNCTION(0x802B9B4C, func_802B9B4C) {
    qv::KeepRegisters keep(ctx, kCatcherKeepAll);
    const uint32_t buffer = ModuleFrame::frame_buffer(rdram, Catcher::kLayout);
    gBodyPitch.set(rdram, 0);
    gBodyRoll.set(rdram, 0);
    gBodyYaw.set(rdram, static_cast<int16_t>(qv::read_u16(rdram, Catcher::kLayout.motion + VehicleMotion::kHeading)));
    ctx->set_u32(t8, buffer + ModuleFrame::matrix_offset(rdram, qv::read_u32(rdram, Catcher::kLayout.model)));
    ctx->set_u32(s4, qv::read_u32(rdram, Catcher::kLayout.x()));
    ctx->set_u32(s5, qv::read_u32(rdram, Catcher::kLayout.y()));
    ctx->set_u32(s6, qv::read_u32(rdram, Catcher::kLayout.z()));
    ctx->set_u32(s7, kCatcherScale);
    func_802AA764(rdram, ctx);
    ctx->set_u32(t0, kCatcherKind);
    ctx->set_u32(t1, catcher_model_section(rdram, kCatcherPointList));
    ctx->set_u32(t2, catcher_model_section(rdram, kCatcherPointListEnd));
    ctx->set_u32(s4, buffer);
    func_802ABBEC(rdram, ctx);
}

// Ground probe: the ground height under the catcher while it is inside the
// level's extent, then its object-type record and the heading copy.
QV_GUEST_FUNCTION(0x802B8C18, func_802B8C18) {
    qv::KeepRegisters keep(ctx, kCatcherKeepAll);
    ctx->set_u32(gp, Catcher::kLayout.motion);
    const int32_t x = catcher_s32(rdram, Catcher::kLayout.x());
    const int32_t z = catcher_s32(rdram, Catcher::kLayout.z());
    const int32_t extent_x = 32 * int32_t{qv::read_s16(rdram, gLevelBounds.at(1))};
    const int32_t extent_z = 32 * int32_t{qv::read_s16(rdram, gLevelBounds.at(3))};
    if (x > 0 && x < extent_x && z > 0 && z < extent_z) {
        ctx->set_s32(t0, x);
        ctx->set_s32(t1, z);
        ctx->set_s32(t2, catcher_s32(rdram, Catcher::kGroundHeight));
        ctx->set_u32(t8, kCatcherKind);
        ctx->set_u32(v0, 0);
        func_802A9B1C(rdram, ctx);
        qv::write_s32(rdram, Catcher::kGroundHeight, ctx->s32(t3));
    }
    const uint16_t heading = qv::read_u16(rdram, Catcher::kLayout.motion + VehicleMotion::kHeading);
    qv::GuestStackFrame frame(rdram, ctx, 0x20);
    qv::call_guest(rdram, ctx, func_802582C4, kCatcherKind, x, catcher_s32(rdram, Catcher::kGroundHeight), z,
                   catcher_s32(rdram, Catcher::kLayout.y()), 0u, 0u, uint32_t{heading});
    qv::write_u16(rdram, Catcher::kHeadingCopy, heading);
}
