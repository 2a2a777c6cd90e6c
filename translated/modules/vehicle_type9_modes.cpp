// The mode machine of vehicle type 9, run once a frame by its driven update:
// ground, air, knock-back, hard hit, dive and rest (Type9Instance::Mode).
// It drives the vertical motion of the three contacts through their launch
// velocity, launch height and frame count (the ground contact step moves
// airborne contacts from those), plays the type's sounds, starts its effects
// and poses its lean, step, sit-down, rest and landing animations.
//
// To launch with velocity v: for all three contacts the launch height := y,
// the frame count := 1 and the launch velocity := v.
//
// Every routine keeps every register but the result it names.
#include <cmath>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_frame.h"
#include "translated/modules/module_layout.h"
#include "translated/modules/vehicle_type9_modes.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using namespace Type9Instance;
using ModuleFrame::channel_key;
using ModuleFrame::channel_modes;
using ModuleFrame::channel_start;
using ModuleFrame::channel_stop;
using ModuleFrame::channel_sub_part;

// The game's lean steps and limits.
constexpr qv::GuestVar<float> gFloat_8030D950{0x8030D950};  // fore-aft lean of a take-off from rest
constexpr qv::GuestVar<float> gFloat_8030D954{0x8030D954};  // side lean step toward the lower limit
constexpr qv::GuestVar<float> gFloat_8030D958{0x8030D958};  // toward the upper limit
constexpr qv::GuestVar<float> gFloat_8030D95C{0x8030D95C};  // side lean's return step to neutral
constexpr qv::GuestVar<float> gFloat_8030D960{0x8030D960};  // fore-aft step factor
constexpr qv::GuestVar<float> gFloat_8030D964{0x8030D964};  // fore-aft return step to neutral
constexpr qv::GuestVar<float> gFloat_8030D968{0x8030D968};  // a side limit above this ...
constexpr qv::GuestVar<float> gFloat_8030D96C{0x8030D96C};  // ... becomes this
constexpr qv::GuestVar<float> gFloat_8030D970{0x8030D970};  // below this ...
constexpr qv::GuestVar<float> gFloat_8030D974{0x8030D974};  // ... becomes this

constexpr uint32_t kLiftChannel = 1, kForeAftChannel = 3, kSideChannel = 4, kDiveChannel = 5, kStepChannel = 6;
constexpr uint32_t kSitChannel = 7, kRestChannel = 8, kStandChannel = 9, kLandingChannel = 30;
constexpr uint32_t kLiftSoundId = 2, kGlideSoundId = 15, kStepSoundA = 90, kStepSoundB = 91, kDiveSound = 92;
constexpr uint32_t kDiveLandingSound = 125;
constexpr int32_t kTakeOffVelocity = 30, kBounceVelocity = 330, kDiveVelocity = -1200;
constexpr int32_t kBoost = 30;
constexpr uint8_t kLockout = 10, kAirEntryFrames = 9, kDiveFrames = 20, kRestFrames = 30, kTapWindow = 4;
constexpr int32_t kLowLaunch = 200, kHighLaunch = 3000;
constexpr uint8_t kLaunchSurface = 100;
constexpr uint32_t kDiveLandingSprite = 0x802C28E4, kLiftSprite = 0x802C3804;

uint8_t byte(const uint8_t* rdram, uint32_t address) { return qv::read_u8(rdram, address); }
void set_byte(uint8_t* rdram, uint32_t address, uint32_t value) {
    qv::write_u8(rdram, address, static_cast<uint8_t>(value));
}
void clamp_speed(uint8_t* rdram, int32_t low, int32_t high) {
    const int32_t v = speed(rdram);
    qv::write_s16(rdram, m(VehicleMotion::kSpeed), static_cast<int16_t>(v < low ? low : v > high ? high : v));
}
int32_t height(const uint8_t* rdram) { return qv::read_s32(rdram, kLayout.y()); }
bool contact_airborne(const uint8_t* rdram) { return byte(rdram, m(VehicleMotion::kContactState)) == 1; }
bool held(const uint8_t* rdram, uint32_t flag) { return DrivingInput::held(rdram, flag); }
bool lift_pressed(const uint8_t* rdram) {
    return held(rdram, InputState::kAFlag) || held(rdram, DrivingInput::kL) || held(rdram, DrivingInput::kR);
}
bool b_held(const uint8_t* rdram) { return held(rdram, InputState::kAFlag + 1); }
bool running(uint8_t* rdram, GuestCpuContext* ctx, uint32_t channel) {
    return ModuleFrame::channel_read(rdram, ctx, kLayout.channels, channel).running;
}

void launch(uint8_t* rdram, int32_t velocity) {
    const int32_t y = height(rdram);
    for (uint32_t i = 0; i < 3; ++i) {
        qv::write_s32(rdram, m(VehicleMotion::kFallStartHeight) + 4 * i, y);
        qv::write_s32(rdram, m(VehicleMotion::kFallFrame) + 4 * i, 1);
        qv::write_s32(rdram, m(VehicleMotion::kFallSpeed) + 4 * i, velocity);
    }
}
void set_airborne(uint8_t* rdram) {
    for (uint32_t i = 0; i < 3; ++i) set_byte(rdram, m(VehicleMotion::kContactState) + i, 1);
}
int32_t lift_velocity(uint8_t* rdram, GuestCpuContext* ctx) {
    func_802C6FD8(rdram, ctx);
    return ctx->s32(qv::reg::s6);
}

// One animation played from its start on a channel: key 0, the given speed,
// forward, the sub-part flag and rate, the end mode, then started.
void play_from_start(uint8_t* rdram, GuestCpuContext* ctx, uint32_t channel, uint32_t play_speed, uint32_t flag,
                     float rate, uint32_t target) {
    const uint32_t table = kLayout.channels;
    channel_key(rdram, ctx, table, channel, 0, 0.0f);
    ModuleFrame::channel_speed(rdram, ctx, table, channel, play_speed);
    ModuleFrame::channel_direction(rdram, ctx, table, channel, 0);
    channel_sub_part(rdram, ctx, table, channel, flag, rate);
    ctx->set_u32(qv::reg::a0, table);
    ctx->set_u32(qv::reg::v0, channel);
    ctx->set_u32(qv::reg::v1, 1);
    func_802A040C(rdram, ctx);
    channel_start(rdram, ctx, table, channel, target);
}

// Moves a lean value toward 0.5 by `step` without passing it.
float toward_neutral(float value, float step) {
    if (value > 0.5f) return value - step < 0.5f ? 0.5f : value - step;
    if (value < 0.5f) return value + step > 0.5f ? 0.5f : value + step;
    return value;
}

// A lean value on its channel: key 2 above neutral, key 1 below.
void pose_lean(uint8_t* rdram, GuestCpuContext* ctx, uint32_t channel, float value) {
    if (value > 0.5f) {
        channel_key(rdram, ctx, kLayout.channels, channel, 2, (value - 0.5f) * 2.0f);
    } else {
        channel_key(rdram, ctx, kLayout.channels, channel, 1, value * 2.0f);
    }
}

float side_limit(uint8_t* rdram, GuestCpuContext* ctx, uint32_t upper) {
    ctx->set_u32(qv::reg::s2, upper);
    func_802C7C1C(rdram, ctx);
    return ctx->f32(qv::freg::f2);
}

// The air and ground step, step by step.
class AirGroundStep {
public:
    AirGroundStep(uint8_t* rdram, GuestCpuContext* ctx) : rdram_(rdram), ctx_(ctx) {}

    void run() {
        counters();
        lift();
        rest_ends();
        landing_and_take_off();
        func_802C70E8(rdram_, ctx_);
        func_802C7354(rdram_, ctx_);
        dive_landing();
        per_mode();
        final_part();
    }

    // From the rest-loop start on, as the second entry reaches it.
    void run_from_rest_loop() {
        rest_loop();
        final_part();
    }

private:
    void counters() {
        start_mode_ = mode(rdram_);
        set_byte(rdram_, m(kModeAtStart), start_mode_);
        const uint8_t entry = byte(rdram_, kAirEntry);
        if (start_mode_ >= kAir && start_mode_ <= kHardHit) {
            if (entry != 0) set_byte(rdram_, kAirEntry, entry - 1);
        } else {
            set_byte(rdram_, kAirEntry, kAirEntryFrames);
        }
        uint8_t countdown = byte(rdram_, kDiveCountdown);
        if (countdown != 0) set_byte(rdram_, kDiveCountdown, --countdown);
        const auto count = [&](uint32_t word, bool reset) {
            qv::write_s32(rdram_, word, reset ? 0 : qv::add32(qv::read_s32(rdram_, word), 1));
        };
        count(kSinceDiveMid, countdown == 2 || countdown == 3);
        count(kSinceDiveStart, countdown == 4);
        set_byte(rdram_, kLifting, 0);
    }

    // Held A, L or R lifts in every frame, up to the band's high height.
    void lift() {
        if (height(rdram_) > gWord_803F7C14.get(rdram_)) return;
        const uint8_t current = mode(rdram_);
        if (current == kKnockBack || current == kDive) return;
        const uint8_t lockout = byte(rdram_, kPressLockout);
        if (lockout != 0) {
            set_byte(rdram_, kPressLockout, lockout - 1);
            return;
        }
        if (!lift_pressed(rdram_)) return;
        if (contact_airborne(rdram_)) {
            launch(rdram_, lift_velocity(rdram_, ctx_));
        } else {
            launch(rdram_, kTakeOffVelocity);
            set_airborne(rdram_);
        }
        set_byte(rdram_, kLifting, 1);
    }

    void rest_ends() {
        if (mode(rdram_) != kRest) return;
        if (speed(rdram_) == 0 && !contact_airborne(rdram_)) return;
        set_mode(rdram_, kGround);
        Type9Modes::stand_up(rdram_, ctx_);
    }

    void landing_and_take_off() {
        const uint32_t table = kLayout.channels;
        if (byte(rdram_, m(kProtectedHit)) != 0) {
            set_mode(rdram_, kHardHit);
            set_byte(rdram_, kHit, 1);
            return;
        }
        const bool before = byte(rdram_, kAirbornePrevious) == 1;
        const bool now = contact_airborne(rdram_);
        if (before && !now && byte(rdram_, kHit) == 0) {
            const int32_t y = height(rdram_);
            for (uint32_t i = 0; i < 9; ++i) qv::write_s32(rdram_, m(VehicleMotion::kHeightHistory) + 4 * i, y);
            channel_key(rdram_, ctx_, table, kStepChannel, 2, 0.0f);
            for (uint32_t channel : {kDiveChannel, kSideChannel, kForeAftChannel}) channel_stop(rdram_, ctx_, table, channel);
            if (start_mode_ != kDive) {
                ctx_->set_u32(qv::reg::a0, table);
                ctx_->set_u32(qv::reg::v0, kForeAftChannel);
                ctx_->set_u32(qv::reg::v1, kSideChannel);
                func_8029FC74(rdram_, ctx_);
                ModuleFrame::channel_blend(rdram_, ctx_, table, kLandingChannel, kStepChannel);
                channel_modes(rdram_, ctx_, table, kBlendChannel, 50, 0, 0);
                channel_start(rdram_, ctx_, table, kBlendChannel, 1);
            }
            clamp_speed(rdram_, -100, 150);
            set_mode(rdram_, kGround);
        } else if (!before && now) {
            channel_stop(rdram_, ctx_, table, kStepChannel);
            channel_stop(rdram_, ctx_, table, kStandChannel);
            qv::write_f32(rdram_, kForeAftLean, start_mode_ == kRest ? gFloat_8030D950.get(rdram_) : 0.5f);
            qv::write_f32(rdram_, kSideLean, 0.5f);
            set_mode(rdram_, kAir);
        }
    }

    void dive_landing() {
        if (start_mode_ != kDive || mode(rdram_) != kGround) return;
        start_sound(rdram_, ctx_, kDiveLandingSound);
        gCameraShakeFrames.set(rdram_, 20);
        gCameraShakeAmplitude.set(rdram_, 800);
        using namespace qv::reg;
        ctx_->set_u32(t0, kDiveLandingSprite);
        ctx_->set_u32(t1, 140000);
        ctx_->set_u32(t2, 0);
        ctx_->set_u32(t3, static_cast<uint32_t>(qv::read_s32(rdram_, kLayout.x())) * 2048u);
        ctx_->set_u32(t4, static_cast<uint32_t>(qv::read_s32(rdram_, kLayout.y())) * 2048u);
        ctx_->set_u32(t5, static_cast<uint32_t>(qv::read_s32(rdram_, kLayout.z())) * 2048u);
        for (int r : {t6, t7, s0, s1, s2, s3, s4, s5, a3}) ctx_->set_u32(r, 0);
        func_802A6274(rdram_, ctx_);
    }

    void rest_loop() {
        play_from_start(rdram_, ctx_, kRestChannel, 1, 1, 0.5f, kLoop);
    }

    void stepping() {
        const uint32_t table = kLayout.channels;
        if (running(rdram_, ctx_, kBlendChannel) || running(rdram_, ctx_, kStandChannel)) return;
        const int32_t v = speed(rdram_);
        ModuleFrame::channel_direction(rdram_, ctx_, table, kStepChannel, v < 0 ? 1 : 0);
        ModuleFrame::channel_speed(rdram_, ctx_, table, kStepChannel, static_cast<uint32_t>((v < 0 ? -v : v) >> 4));
        channel_sub_part(rdram_, ctx_, table, kStepChannel, 1, 0.5f);
        ctx_->set_u32(qv::reg::a0, table);
        ctx_->set_u32(qv::reg::v0, kStepChannel);
        ctx_->set_u32(qv::reg::v1, 0);
        func_802A040C(rdram_, ctx_);
        channel_start(rdram_, ctx_, table, kStepChannel, kLoop);
        const uint32_t key = ModuleFrame::channel_read(rdram_, ctx_, table, kStepChannel).key;
        if (static_cast<int16_t>(key) != qv::read_s16(rdram_, kStepKey)) {
            if (key == 0) start_sound(rdram_, ctx_, kStepSoundA);
            if (key == 3) start_sound(rdram_, ctx_, kStepSoundB);
        }
        qv::write_s16(rdram_, kStepKey, static_cast<int16_t>(key));
    }

    void dive_mode() {
        if (byte(rdram_, kDivePending) != 0 && !running(rdram_, ctx_, kDiveChannel)) {
            launch(rdram_, kDiveVelocity);
            set_byte(rdram_, kDivePending, 0);
        }
        set_byte(rdram_, kPressLockout, kLockout);
    }

    // Modes 1 to 3: lean, bounce after a hit, and the dive.
    void in_the_air() {
        const uint32_t table = kLayout.channels;
        channel_stop(rdram_, ctx_, table, kBlendChannel);
        channel_stop(rdram_, ctx_, table, kStepChannel);
        channel_start(rdram_, ctx_, table, kSideChannel, kLoop);
        channel_start(rdram_, ctx_, table, kForeAftChannel, kLoop);
        func_802C7864(rdram_, ctx_);
        if (byte(rdram_, kHit) != 0) {
            if (byte(rdram_, m(kBuildingHit)) == 0) clamp_speed(rdram_, -20, 20);
            launch(rdram_, kBounceVelocity);
            set_airborne(rdram_);
            return;
        }
        if (byte(rdram_, kDiveCountdown) != 0 || byte(rdram_, kAirEntry) != 0) return;
        if (byte(rdram_, m(VehicleMotion::kTopSurfaceClass)) == kLaunchSurface) return;
        func_802C770C(rdram_, ctx_);
        const bool b_pressed = b_held(rdram_) && byte(rdram_, kBPrevious) == 0;
        if (byte(rdram_, kLTaps) != 3 && !b_pressed) return;
        for (uint32_t tap = kLTaps; tap < kLTaps + 4; ++tap) set_byte(rdram_, tap, 0);
        set_byte(rdram_, kDiveCountdown, kDiveFrames);
        set_byte(rdram_, kDivePending, 1);
        set_mode(rdram_, kDive);
        launch(rdram_, 0);
        channel_stop(rdram_, ctx_, table, kSideChannel);
        channel_stop(rdram_, ctx_, table, kForeAftChannel);
        channel_modes(rdram_, ctx_, table, kDiveChannel, 10, 0, 1);
        channel_key(rdram_, ctx_, table, kDiveChannel, 0, 0.0f);
        channel_start(rdram_, ctx_, table, kDiveChannel, 1);
        start_sound(rdram_, ctx_, kDiveSound);
    }

    void per_mode() {
        switch (mode(rdram_)) {
        case kRest:
            if (!running(rdram_, ctx_, kSitChannel) && !running(rdram_, ctx_, kRestChannel)) rest_loop();
            return;
        case kGround: stepping(); return;
        case kDive: dive_mode(); return;
        case kKnockBack:
            set_byte(rdram_, kPressLockout, kLockout);
            if (lift_pressed(rdram_)) {
                launch(rdram_, lift_velocity(rdram_, ctx_));
                set_byte(rdram_, kLifting, 1);
                set_mode(rdram_, kAir);
            }
            in_the_air();
            return;
        case kAir:
        case kHardHit: in_the_air(); return;
        default: qv::jump_table_error("func_802C61F0", 0x802C61F0, 0);
        }
    }

    void final_part() {
        func_802C7544(rdram_, ctx_);
        func_802C6DAC(rdram_, ctx_);
        func_802C6ECC(rdram_, ctx_);
        set_byte(rdram_, kAirbornePrevious, byte(rdram_, m(VehicleMotion::kContactState)));
        set_byte(rdram_, kBPrevious, byte(rdram_, InputState::field(InputState::kAFlag + 1)));
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint8_t start_mode_ = 0;
};

void surface_search(uint8_t* rdram, GuestCpuContext* ctx, int32_t x, int32_t y, int32_t z) {
    ctx->set_s32(qv::reg::t0, x);
    ctx->set_s32(qv::reg::t2, y);
    ctx->set_s32(qv::reg::t1, z);
    func_802AC0BC(rdram, ctx);
}

void lift_sprite(uint8_t* rdram, GuestCpuContext* ctx, uint32_t point) {
    using namespace qv::reg;
    ctx->set_u32(t0, kLiftSprite);
    ctx->set_u32(t1, 90000);
    ctx->set_u32(t2, 1);
    ctx->set_u32(t3, kType);
    ctx->set_u32(t4, point);
    ctx->set_u32(t5, 1);
    ctx->set_u32(s5, 1);
    ctx->set_u32(a3, 1);
    func_802A6274(rdram, ctx);
}


void tap_counter(uint8_t* rdram, uint32_t count_address, bool pressed) {
    const uint32_t window_address = count_address + 1;
    const uint8_t count = byte(rdram, count_address);
    const uint8_t window = byte(rdram, window_address);
    if (window == 0) {
        set_byte(rdram, count_address, 0);
        set_byte(rdram, window_address, kTapWindow);
    } else if ((count % 2 == 0 && pressed) || (count % 2 == 1 && !pressed)) {
        set_byte(rdram, count_address, count + 1);
        set_byte(rdram, window_address, kTapWindow);
    } else {
        set_byte(rdram, window_address, window - 1);
    }
}

}  // namespace

namespace Type9Modes {

void stop_sound_in(uint8_t* rdram, GuestCpuContext* ctx, uint32_t handle) {
    const uint32_t instance = qv::read_u32(rdram, handle);
    if (instance != 0) qv::call_guest(rdram, ctx, func_802608C8, instance);
}

void stand_up(uint8_t* rdram, GuestCpuContext* ctx) {
    channel_stop(rdram, ctx, kLayout.channels, kSitChannel);
    channel_stop(rdram, ctx, kLayout.channels, kRestChannel);
    channel_key(rdram, ctx, kLayout.channels, kStepChannel, 2, 0.0f);
    play_from_start(rdram, ctx, kStandChannel, 3, 0, 0.0f, 1);
}

}  // namespace Type9Modes

// Air and ground step.
QV_GUEST_FUNCTION(0x802C61F0, func_802C61F0) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    AirGroundStep(rdram, ctx).run();
}

// Second entry of the step, which nothing calls: the rest loop's start and the final part.
QV_GUEST_FUNCTION(0x802C6878, func_802C6878) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    AirGroundStep(rdram, ctx).run_from_rest_loop();
}

// Rest timer: 30 still frames on the ground sit the vehicle down.
QV_GUEST_FUNCTION(0x802C6DAC, func_802C6DAC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    if (mode(rdram) != kGround || speed(rdram) != 0) {
        set_byte(rdram, kRestCountdown, kRestFrames);
        return;
    }
    uint8_t countdown = byte(rdram, kRestCountdown);
    if (countdown != 0) set_byte(rdram, kRestCountdown, --countdown);
    if (countdown != 0) return;
    set_mode(rdram, kRest);
    channel_stop(rdram, ctx, kLayout.channels, kStepChannel);
    play_from_start(rdram, ctx, kSitChannel, 3, 0, 0.0f, 1);
}

// Air sounds: the lift sound while lifting, the glide loop in the air otherwise.
QV_GUEST_FUNCTION(0x802C6ECC, func_802C6ECC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    const uint8_t current = mode(rdram);
    if (current == kGround || current == kDive) Type9Modes::stop_sound_in(rdram, ctx, kGlideSound);
    if (byte(rdram, kLifting) == 0) {
        Type9Modes::stop_sound_in(rdram, ctx, kLiftSound);
        if (current >= kAir && current <= kHardHit && qv::read_u32(rdram, kGlideSound) == 0) {
            start_sound(rdram, ctx, kGlideSoundId, kGlideSound);
        }
        return;
    }
    if (qv::read_u32(rdram, kLiftSound) == 0) start_sound(rdram, ctx, kLiftSoundId, kLiftSound);
    Type9Modes::stop_sound_in(rdram, ctx, kGlideSound);
}

// Lift velocity into s6: contact 0's present vertical velocity plus a boost
// that falls from 30 at the band's low height to 0 at its high height. A band
// whose high height is not above its low one gives no boost.
QV_GUEST_FUNCTION(0x802C6FD8, func_802C6FD8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s6}));
    const float g = gGravity.get(rdram);
    const int32_t v = qv::read_s32(rdram, m(VehicleMotion::kFallSpeed));
    const int32_t t = qv::read_s32(rdram, m(VehicleMotion::kFallFrame));
    const auto rise = [&](int32_t n) {
        return qv::add32(qv::mul32(v, n), qv::round_w(g * static_cast<float>(qv::mul32(n, n))));
    };
    int32_t velocity = qv::sub32(rise(t), rise(t - 1));
    const int32_t y = height(rdram);
    const int32_t low = gWord_803F7C10.get(rdram);
    const int32_t high = gWord_803F7C14.get(rdram);
    if (y < low) {
        velocity += kBoost;
    } else if (high > low) {
        velocity += kBoost - qv::div32(qv::mul32(y - low, kBoost), high - low, 0x802C6FD8).quotient;
    }
    ctx->set_s32(qv::reg::s6, velocity);
}

// Launch-surface check: a surface a little above the body launches it.
QV_GUEST_FUNCTION(0x802C70E8, func_802C70E8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    const int32_t y = height(rdram);
    surface_search(rdram, ctx, qv::read_s32(rdram, kLayout.x()), y, qv::read_s32(rdram, kLayout.z()));
    if (ctx->u32(qv::reg::a1) != 1) return;
    const int32_t surface = gLevelSurfaceHeight.get(rdram);
    if (surface < y) return;
    const int32_t rise = surface - y;
    if (rise >= kHighLaunch) return;
    set_mode(rdram, kAir);
    launch(rdram, rise < kLowLaunch ? kTakeOffVelocity : 0);
    set_airborne(rdram);
    if (rise < kLowLaunch) set_byte(rdram, kLifting, 1);
}

// Surface-kind launch: on surface kind 100 the vehicle launches until it is
// 2500 above the type's object-type height.
QV_GUEST_FUNCTION(0x802C7354, func_802C7354) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    if (byte(rdram, m(VehicleMotion::kTopSurfaceClass)) != kLaunchSurface) return;
    if (mode(rdram) != kAir) {
        qv::write_f32(rdram, kForeAftLean, 0.5f);
        qv::write_f32(rdram, kSideLean, 0.5f);
    }
    qv::call_guest(rdram, ctx, func_80258500, kType);
    if (height(rdram) >= qv::add32(qv::result_s32(ctx), 2500)) return;
    launch(rdram, kTakeOffVelocity);
    set_airborne(rdram);
    set_mode(rdram, kAir);
    set_byte(rdram, kLifting, 1);
}

// Take-off effects, the lift counter and the lift sprites.
QV_GUEST_FUNCTION(0x802C7544, func_802C7544) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    const bool lifting = byte(rdram, kLifting) != 0;
    if (byte(rdram, kAirbornePrevious) == 0 && contact_airborne(rdram) && lifting) {
        ctx->set_u32(qv::reg::v0, kType);
        ctx->set_u32(qv::reg::v1, 1);
        func_802ABC88(rdram, ctx);
        const uint32_t point = ctx->u32(qv::reg::a0);
        qv::GuestStackFrame frame(rdram, ctx, 0x18);
        // The effect reads a fifth word from the stack; it gets 0.
        qv::call_guest(rdram, ctx, func_80288284, 4u, qv::read_u32(rdram, point), qv::read_u32(rdram, point + 4),
                       qv::read_u32(rdram, point + 8), 0u);
    }
    const uint8_t current = mode(rdram);
    int32_t counter = qv::read_s8(rdram, kLiftCounter);
    if (current == kRest || lifting) {
        counter = counter + 1 > 50 ? 50 : counter + 1;
    } else {
        counter = counter - 1 < 0 ? 0 : counter - 1;
    }
    qv::write_s8(rdram, kLiftCounter, static_cast<int8_t>(counter));
    ModuleFrame::channel_speed(rdram, ctx, kLayout.channels, kLiftChannel, static_cast<uint32_t>(counter >> 2));

    const uint8_t countdown = byte(rdram, kSpriteCountdown);
    if (countdown != 0) {
        set_byte(rdram, kSpriteCountdown, countdown - 1);
        return;
    }
    if (current != kRest && !lifting) return;
    set_byte(rdram, kSpriteCountdown, current == kRest ? 4 : 1);
    lift_sprite(rdram, ctx, 1);
    lift_sprite(rdram, ctx, 2);
}

// Tap counters of L and R: every press or release within 4 frames of the last one counts.
QV_GUEST_FUNCTION(0x802C770C, func_802C770C) {
    tap_counter(rdram, kLTaps, held(rdram, DrivingInput::kL));
    tap_counter(rdram, kRTaps, held(rdram, DrivingInput::kR));
}

// Lean channels: the side lean follows the stick's x while the stick is far
// from the heading (or in the alternative layout), the fore-aft lean its y.
QV_GUEST_FUNCTION(0x802C7864, func_802C7864) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    float side = qv::read_f32(rdram, kSideLean);
    const int16_t error = gStickHeadingError.get(rdram);
    const bool by_stick = qv::read_u8(rdram, InputState::field(InputState::kControlMode)) != 0 || error < -3999 ||
                          error > 3999;
    const int32_t x = DrivingInput::stick(rdram, DrivingInput::kStickX);
    if (by_stick && x >= 31) {
        const float limit = side_limit(rdram, ctx, 1);
        side = side + gFloat_8030D958.get(rdram) > limit ? limit : side + gFloat_8030D958.get(rdram);
    } else if (by_stick && x <= -31) {
        const float limit = side_limit(rdram, ctx, 0);
        side = side - gFloat_8030D954.get(rdram) < limit ? limit : side - gFloat_8030D954.get(rdram);
    } else {
        side = toward_neutral(side, gFloat_8030D95C.get(rdram));
    }
    qv::write_f32(rdram, kSideLean, side);
    const float mirrored = 1.0f - side;
    if (mirrored > 0.5f) {
        channel_key(rdram, ctx, kLayout.channels, kSideChannel, 2, (mirrored - 0.5f) * 2.0f);
    } else {
        channel_key(rdram, ctx, kLayout.channels, kSideChannel, 1, mirrored * 2.0f);
    }

    float fore_aft = qv::read_f32(rdram, kForeAftLean);
    const float distance = fore_aft > 0.5f ? fore_aft - 0.5f : 0.5f - fore_aft;
    const float step = (0.5f - distance) * 2.0f * gFloat_8030D960.get(rdram);
    const int32_t y = DrivingInput::stick(rdram, DrivingInput::kStickY);
    func_802C7BC0(rdram, ctx);
    const float target = ctx->f32(4);
    if (y == 0 || (y < 0 && fore_aft < target) || (y > 0 && fore_aft > target)) {
        fore_aft = toward_neutral(fore_aft, gFloat_8030D964.get(rdram));
    } else if (y < 0) {
        fore_aft = fore_aft - step < target ? target : fore_aft - step;
    } else {
        fore_aft = fore_aft + step > target ? target : fore_aft + step;
    }
    qv::write_f32(rdram, kForeAftLean, fore_aft);
    pose_lean(rdram, ctx, kForeAftChannel, fore_aft);
}

// Fore-aft lean target into f4 from the stick's y: back toward 0 when pulled,
// forward toward 1 when pushed.
QV_GUEST_FUNCTION(0x802C7BC0, func_802C7BC0) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::fprs({4}));
    const int32_t y = DrivingInput::stick(rdram, DrivingInput::kStickY);
    const float reach = (1.0f - static_cast<float>(y < 0 ? -y : y) / 80.0f) * 0.5f;
    ctx->set_f32(4, y < 0 ? reach : 1.0f - reach);
}

// Side lean limit into f2: s2 = 1 the upper, 0 the lower; wider with speed.
QV_GUEST_FUNCTION(0x802C7C1C, func_802C7C1C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::fprs({2}));
    const int32_t v = speed(rdram);
    const float spread = static_cast<float>(v < 0 ? -v : v) / 270.0f * 0.5f;
    float limit = ctx->u32(qv::reg::s2) == 1 ? 0.5f + spread : 0.5f - spread;
    if (limit > gFloat_8030D968.get(rdram)) limit = gFloat_8030D96C.get(rdram);
    if (limit < gFloat_8030D970.get(rdram)) limit = gFloat_8030D974.get(rdram);
    ctx->set_f32(2, limit);
}
