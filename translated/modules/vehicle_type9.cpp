// Vehicle type 9 (module 12): the entries of the module, the per-frame
// driving with type 9's values for the shared steps, the draw and the
// routines around them. On the ground it steps; A, L or R lift it into the
// air within the level's flight band, from where it can dive; after 30 still
// frames it sits down to rest. The mode machine that moves it between those
// is in vehicle_type9_modes.cpp; the driven update calls it at one point.
//
// Every entry keeps gp and every general register it does not return.
#include <cstdlib>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_frame.h"
#include "translated/modules/module_layout.h"
#include "translated/modules/vehicle_type9_modes.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using namespace Type9Instance;
using ModuleFrame::channel_modes;
using ModuleFrame::channel_start;
using ModuleFrame::channel_stop;
using qv::reg::gp;

constexpr qv::GuestVar<uint8_t> gByte_803A742B{0x803A742B};  // the collision query knocked the vehicle back

constexpr uint32_t kScale = 17000;
constexpr uint32_t kIgnoreList = 0x80306400;
constexpr int32_t kContactSize = 120;
constexpr int32_t kHighStepRise = 200;

const qv::RegisterSet kType9KeepAll{};

// clang-format off
constexpr int16_t kGroundBands[15] = {-100, 0, 4,  0, 150, 4,  0, 150, 4,  0, 150, 4,  0, 150, 4};
constexpr int16_t kAirBands[15] = {-200, 0, 2,  0, 250, 2,  0, 250, 2,  0, 250, 2,  0, 250, 2};
// clang-format on

void set_speed(uint8_t* rdram, int32_t value) { qv::write_s16(rdram, m(VehicleMotion::kSpeed), static_cast<int16_t>(value)); }
bool airborne(const uint8_t* rdram, uint32_t contact) {
    return qv::read_u8(rdram, m(VehicleMotion::kContactState + contact)) == 1;
}
int32_t position(const uint8_t* rdram, uint32_t axis) { return qv::read_s32(rdram, kLayout.position + 4 * axis); }
bool channel_running(uint8_t* rdram, GuestCpuContext* ctx, uint32_t channel) {
    return ModuleFrame::channel_read(rdram, ctx, kLayout.channels, channel).running;
}

// Knocked back, with the hit flag for the next frame's mode machine.
void knock_back(uint8_t* rdram) {
    set_mode(rdram, kKnockBack);
    qv::write_u8(rdram, kHit, 1);
}

void clear_turn(uint8_t* rdram) {
    qv::write_u8(rdram, kTurned, 0);
    qv::write_u8(rdram, kTurnedToo, 0);
}

// The deflection after a hit: collision strength, the contact-range
// bisector and the turn away from the contact.
void deflect(uint8_t* rdram, GuestCpuContext* ctx) {
    func_8029A914(rdram, ctx);
    qv::write_u8(rdram, kTurned, 1);
    func_802A6F6C(rdram, ctx);
    ModuleFrame::deflected_turn(rdram, ctx, 0.25f, kTurnHeading);
}

// The buildings-pass flag of the collision query.
uint32_t buildings_flag(const uint8_t* rdram) {
    const uint8_t current = mode(rdram);
    if (current >= kAir && current <= kHardHit) return 1;
    if (current == kDive) return 2;
    if (current == kGround && qv::read_s32(rdram, kSinceDiveStart) <= 2) return 2;
    return 0;
}

// Collision and its response, after the draw.
void collide(uint8_t* rdram, GuestCpuContext* ctx) {
    qv::write_u8(rdram, kHit, 0);
    if (mode(rdram) == kRest) {
        clear_turn(rdram);
        return;
    }
    ModuleFrame::query(rdram, ctx, kLayout, {kIgnoreList, 1, 0, 0, 0, buildings_flag(rdram), kType});
    const uint8_t current = mode(rdram);
    if (gByte_803A742B.get(rdram) != 0 && current >= kAir && current <= kDive) knock_back(rdram);
    if (ModuleFrame::query_hit(rdram)) {
        deflect(rdram, ctx);
        return;
    }
    ModuleFrame::clear_query_contact(rdram);
    ModuleFrame::buildings(rdram, ctx, kLayout, kType);
    if (!ModuleFrame::query_contact(rdram) && qv::read_u8(rdram, m(kBuildingHit)) == 0) {
        clear_turn(rdram);
        return;
    }
    switch (mode(rdram)) {
    case kDive: clear_turn(rdram); return;
    case kGround:
        if (qv::read_s32(rdram, kSinceDiveMid) > 2 && !airborne(rdram, 0)) {
            deflect(rdram, ctx);
            return;
        }
        knock_back(rdram);
        return;
    default: knock_back(rdram); return;  // modes 1 to 3
    }
}

void publish(uint8_t* rdram, GuestCpuContext* ctx) {
    ModuleFrame::publish(rdram, ctx, kLayout, kType);
    const uint8_t current = mode(rdram);
    gByte_803F7C3F.set(rdram, current >= kAir && current <= kDive ? 1 : 0);
}

// The speed moves `step` toward zero and stops there.
void toward_zero(uint8_t* rdram, int32_t step) {
    const int32_t v = speed(rdram);
    if (v > 0) set_speed(rdram, v - step < 0 ? 0 : v - step);
    if (v < 0) set_speed(rdram, v + step > 0 ? 0 : v + step);
}

// Steering and throttle with type 9's registers.
void drive_input(uint8_t* rdram, GuestCpuContext* ctx, int32_t turn_rate) {
    const auto registers = [&] {
        ctx->set_u32(qv::reg::t7, 4);
        ctx->set_u32(qv::reg::t6, m(VehicleMotion::kSpeed));
        ctx->set_u32(qv::reg::s0, m(VehicleMotion::kContactState));
        ctx->set_u32(qv::reg::s1, m(VehicleMotion::kSpeedBands));
        ctx->set_u32(qv::reg::s2, qv::read_u8(rdram, kBrakeStep));
        ctx->set_s32(qv::reg::s3, turn_rate);
        ctx->set_u32(qv::reg::s4, m(VehicleMotion::kHeading));
    };
    registers();
    func_802A7E70(rdram, ctx);
    registers();
    func_802A785C(rdram, ctx);
}

// Climb ratio, clamp and drag, the collision turn's heading and the advance;
// the next x and z come back in t0, t1.
void advance(uint8_t* rdram, GuestCpuContext* ctx) {
    qv::write_u16(rdram, m(VehicleMotion::kTravelDirection), qv::read_u16(rdram, m(VehicleMotion::kHeading)));
    float climb = 0.0f;
    if (!airborne(rdram, 0)) {
        ctx->set_u32(qv::reg::t8, m(VehicleMotion::kClimbRatio));
        ctx->set_u32(qv::reg::s7, m(VehicleMotion::kHeightHistory));
        ctx->set_u32(qv::reg::s0, m(VehicleMotion::kContactState));
        ctx->set_u32(qv::reg::t6, m(VehicleMotion::kSpeed));
        func_802A83B8(rdram, ctx);
        climb = qv::read_f32(rdram, m(VehicleMotion::kClimbRatio));
    }
    if (mode(rdram) == kGround) {
        ctx->set_u32(qv::reg::t8, 1);
        ctx->set_f32(qv::freg::f2, 120.0f);
        ctx->set_u32(qv::reg::t7, kType);
        ctx->set_u32(qv::reg::s2, qv::read_u8(rdram, kBrakeStep));
        ctx->set_u32(qv::reg::s7, m(VehicleMotion::kHeightHistory));
        ctx->set_u32(qv::reg::s0, m(VehicleMotion::kContactState));
        ctx->set_u32(qv::reg::t6, m(VehicleMotion::kSpeed));
        func_802A843C(rdram, ctx);
    } else {
        toward_zero(rdram, 1);
    }
    if (qv::read_u8(rdram, kTurned) != 0) {
        ctx->set_u32(qv::reg::t7, kTurnHeading);
        func_802A7070(rdram, ctx);
    }
    ctx->set_u32(qv::reg::t7, kLayout.x());
    ctx->set_u32(qv::reg::s1, kLayout.z());
    ctx->set_u32(qv::reg::t4, qv::read_u16(rdram, m(VehicleMotion::kTravelDirection)));
    ctx->set_u32(qv::reg::t6, m(VehicleMotion::kSpeed));
    ctx->set_f32(qv::freg::f12, climb);
    func_802A860C(rdram, ctx);
}

void copy_buffer(uint8_t* rdram, GuestCpuContext* ctx, uint32_t from, uint32_t to) {
    qv::call_guest(rdram, ctx, func_802A7764, qv::read_u32(rdram, from), qv::read_u32(rdram, to),
                   kLayout.buffer_size);
}


}  // namespace

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address.
QV_GUEST_FUNCTION(0x802C5120, func_802C5120) {
    qv::KeepRegisters keep(ctx, kType9KeepAll);
    const ModuleFrame::InitConstants constants{kLayout, 0, {0, 0}, {400, 400}, nullptr, kScale, 100, 45, 45,
                                               func_802C5AFC};
    const auto own_fields = [&] {
        set_mode(rdram, kGround);
        qv::write_u8(rdram, m(kModeAtStart), kGround);
        for (uint32_t byte = kTurned; byte <= kLiftCounter; ++byte) qv::write_u8(rdram, byte, 0);
        for (uint32_t byte : {kPressLockout, kDiveCountdown, kAirEntry, kBPrevious, kAirbornePrevious, kLTaps + 1,
                              kRTaps + 1, kDivePending}) {
            qv::write_u8(rdram, byte, 0);
        }
        gStickHeadingError.set(rdram, 0);
        qv::write_u8(rdram, kTurnRamp, 20);
        qv::write_u8(rdram, kRestCountdown, 30);
        qv::write_f32(rdram, kForeAftLean, 0.5f);
        qv::write_f32(rdram, kSideLean, 0.5f);
        qv::write_s32(rdram, kSinceDiveMid, 999999);
        qv::write_s32(rdram, kSinceDiveStart, 999999);
    };
    const auto stepping = [&] {
        ModuleFrame::channel_key(rdram, ctx, kLayout.channels, 6, 2, 0.0f);
        channel_start(rdram, ctx, kLayout.channels, 6, kLoop);
    };
    const auto copy_pose = [&] { copy_buffer(rdram, ctx, kLayout.buffer2(), kLayout.buffer1()); };
    ModuleFrame::init(rdram, ctx, constants, {}, own_fields, stepping, copy_pose);
    gEngineSoundHandle.set(rdram, 0);
}

// Enter: the lean channels and the lift cycle loop; no camera, no engine.
QV_GUEST_FUNCTION(0x802C5714, func_802C5714) {
    qv::KeepRegisters keep(ctx, kType9KeepAll);
    ctx->set_u32(gp, kLayout.motion);
    qv::write_u8(rdram, m(VehicleMotion::kSkidLatch), 0);
    const uint32_t table = kLayout.channels;
    for (uint32_t channel : {3u, 4u}) {
        channel_modes(rdram, ctx, table, channel, 0, 0, 1);
        ModuleFrame::channel_sub_part(rdram, ctx, table, channel, 1, 1.0f);
        channel_start(rdram, ctx, table, channel, kLoop);
    }
    channel_modes(rdram, ctx, table, 1, 0, 0, 0);
    channel_start(rdram, ctx, table, 1, kLoop);
}

// Exit check: v0 = 0 refuses (contact 0 in the air), 1 leaves now, 2 stays
// silently; in rest mode the vehicle stands up and stays.
QV_GUEST_FUNCTION(0x802C5508, func_802C5508) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    uint32_t answer = 2;
    if (airborne(rdram, 0)) {
        answer = 0;
    } else if (airborne(rdram, 1) || airborne(rdram, 2)) {
        answer = 2;
    } else if (mode(rdram) == kRest) {
        set_mode(rdram, kGround);
        Type9Modes::stand_up(rdram, ctx);
    } else if (mode(rdram) == kGround) {
        answer = channel_running(rdram, ctx, kBlendChannel) || channel_running(rdram, ctx, 9) ? 2 : 1;
    }
    ctx->set_u32(qv::reg::v0, answer);
}

QV_GUEST_FUNCTION(0x802C5688, func_802C5688) {
    qv::KeepRegisters keep(ctx, kType9KeepAll);
    set_speed(rdram, 0);
    copy_buffer(rdram, ctx, kLayout.buffer1(), kLayout.buffer2());
    channel_stop(rdram, ctx, kLayout.channels, kBlendChannel);
    Type9Modes::stop_sound_in(rdram, ctx, kLiftSound);
    Type9Modes::stop_sound_in(rdram, ctx, kGlideSound);
}

QV_GUEST_FUNCTION(0x802C5860, func_802C5860) {
    qv::KeepRegisters keep(ctx, kType9KeepAll);
    ModuleFrame::parked(rdram, ctx, kLayout, kType, func_802C7CB0);
}

// Rider-board hook: a3 = the carrier's type; keeps the place on its deck.
QV_GUEST_FUNCTION(0x802C59B4, func_802C59B4) {
    qv::KeepRegisters keep(ctx, kType9KeepAll);
    ctx->set_s32(qv::reg::t0, position(rdram, 0));
    ctx->set_s32(qv::reg::t1, position(rdram, 2));
    func_802AAD0C(rdram, ctx);
    qv::write_u16(rdram, m(kRiderPosition), static_cast<uint16_t>(ctx->u32(qv::reg::t3)));
    qv::write_u16(rdram, m(kRiderPosition + 2), static_cast<uint16_t>(ctx->u32(qv::reg::t4)));
}

// Rider update: a3 = the carrier's type; carried along its deck.
QV_GUEST_FUNCTION(0x802C5A14, func_802C5A14) {
    qv::KeepRegisters keep(ctx, kType9KeepAll);
    ctx->set_u32(gp, kLayout.motion);
    ctx->set_s32(qv::reg::t0, qv::read_s16(rdram, m(kRiderPosition)));
    ctx->set_s32(qv::reg::t1, qv::read_s16(rdram, m(kRiderPosition + 2)));
    func_802AAE54(rdram, ctx);
    const int32_t x = ctx->s32(qv::reg::t3);
    const int32_t z = ctx->s32(qv::reg::t4);
    func_802C7ECC(rdram, ctx);
    func_802C7F28(rdram, ctx);
    gLandingSoundOn.set(rdram, 0);
    ModuleFrame::contact_step(rdram, ctx, kLayout, x, z, kContactSize, kContactSize, kType);
    func_802C7CB0(rdram, ctx);
    ctx->set_s32(qv::reg::v0, position(rdram, 0));
    ctx->set_s32(qv::reg::v1, position(rdram, 1));
    ctx->set_s32(qv::reg::a0, position(rdram, 2));
    ctx->set_u32(qv::reg::a1, kType);
    func_802A133C(rdram, ctx);
}

QV_GUEST_FUNCTION(0x802C5970, func_802C5970) {
    qv::KeepRegisters keep(ctx, kType9KeepAll);
    ModuleFrame::trigger_volumes(rdram, ctx, kLayout, kType);
}

// Driven update.
QV_GUEST_FUNCTION(0x802C5AFC, func_802C5AFC) {
    qv::KeepRegisters keep(ctx, kType9KeepAll);
    ctx->set_u32(gp, kLayout.motion);
    func_802C5970(rdram, ctx);
    func_802C7ECC(rdram, ctx);
    if (qv::read_u8(rdram, m(VehicleMotion::kModuleByte154)) == 0) {
        func_802C61F0(rdram, ctx);
        func_802C7410(rdram, ctx);
    }
    func_802C7F28(rdram, ctx);
    func_802C7DFC(rdram, ctx);
    drive_input(rdram, ctx, ctx->s32(qv::reg::s3));
    if (mode(rdram) == kGround) {
        func_802A77D0(rdram, ctx);
    } else {
        func_802C617C(rdram, ctx);
    }
    advance(rdram, ctx);
    const int32_t x = ctx->s32(qv::reg::t0);
    const int32_t z = ctx->s32(qv::reg::t1);
    func_802C71FC(rdram, ctx);
    gLandingSoundOn.set(rdram, 0);
    ModuleFrame::contact_step(rdram, ctx, kLayout, x, z, kContactSize, kContactSize, kType);
    ModuleFrame::animate(rdram, ctx, kLayout, func_802C7CB0);
    collide(rdram, ctx);
    publish(rdram, ctx);
}

// Fall rate: the level's base rate, four times over in knock-back.
QV_GUEST_FUNCTION(0x802C7ECC, func_802C7ECC) {
    gGravity.set(rdram, gFloat_803EBBF0.get(rdram) * (mode(rdram) == kKnockBack ? 4.0f : 1.0f));
}

// Ground parameters and the speed bands and brake step of the mode.
QV_GUEST_FUNCTION(0x802C7F28, func_802C7F28) {
    gLandingThreshold.set(rdram, 255);
    gBounceDivisor.set(rdram, 255);
    const bool ground = mode(rdram) == kGround;
    const int16_t* bands = ground ? kGroundBands : kAirBands;
    for (uint32_t i = 0; i < VehicleMotion::kBandRows * 3; ++i) {
        qv::write_s16(rdram, m(VehicleMotion::kSpeedBands) + 2 * i, bands[i]);
    }
    qv::write_u8(rdram, kBrakeStep, ground ? 12 : 4);
}

// Turn rate into s3: speed / 1.5 on the ground and at rest (mirrored when
// reversing); in the air a ramp that grows while the stick is far out.
QV_GUEST_FUNCTION(0x802C7DFC, func_802C7DFC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s3}));
    const uint8_t current = mode(rdram);
    if (current == kGround || current == kRest) {
        ctx->set_s32(qv::reg::s3, qv::round_w(static_cast<double>(speed(rdram)) / 1.5));
        return;
    }
    const int32_t x = DrivingInput::stick(rdram, DrivingInput::kStickX);
    int32_t ramp = qv::read_u8(rdram, kTurnRamp);
    if (x > 50 || x < -50) {
        ramp = ramp + 2 > 100 ? 100 : ramp + 2;
    } else {
        ramp = 20;
    }
    qv::write_u8(rdram, kTurnRamp, static_cast<uint8_t>(ramp));
    ctx->set_s32(qv::reg::s3, ramp);
}

// Coasting outside ground mode: without drive input the speed moves 8 toward zero.
QV_GUEST_FUNCTION(0x802C617C, func_802C617C) {
    if (qv::read_u8(rdram, InputState::field(InputState::kControlMode)) != 0) return;
    if (DrivingInput::stick(rdram, DrivingInput::kStickY) != 0) return;
    toward_zero(rdram, 8);
}

// High-step check at the next position t0, t1: ground 200 or more above the
// body keeps the contacts from landing on it.
QV_GUEST_FUNCTION(0x802C71FC, func_802C71FC) {
    qv::KeepRegisters keep(ctx, kType9KeepAll);
    gByte_803F7C49.set(rdram, 0);
    const int32_t y = position(rdram, 1);
    ctx->set_s32(qv::reg::t2, y);
    func_802AC0BC(rdram, ctx);
    if (ctx->u32(qv::reg::a1) != 1) return;
    const int32_t height = gLevelSurfaceHeight.get(rdram);
    if (height >= y && height - y >= kHighStepRise) gByte_803F7C49.set(rdram, 1);
}

// Camera heights: the two camera halves follow the height through the flight band.
QV_GUEST_FUNCTION(0x802C7410, func_802C7410) {
    const int32_t y = position(rdram, 1);
    const int32_t low = gWord_803F7C10.get(rdram);
    const int32_t high = gWord_803F7C14.get(rdram);
    int32_t distance = 3400, offset = 600;
    if (y >= high) {
        distance = 1000;
        offset = 3000;
    } else if (y >= low) {
        const int32_t d = y - low;
        const int32_t r = high - low;
        distance = 3400 + qv::div32(qv::mul32(-2400, d), r, 0x802C7410).quotient;
        offset = 600 + qv::div32(qv::mul32(2400, d), r, 0x802C7410).quotient;
    }
    gCameraDistance.set(rdram, static_cast<int16_t>(distance));
    gCameraHeightOffset.set(rdram, static_cast<int16_t>(offset));
}

// Draw: upright at the heading; in rest mode the boxes stay where they were.
QV_GUEST_FUNCTION(0x802C7CB0, func_802C7CB0) {
    qv::KeepRegisters keep(ctx, kType9KeepAll);
    const int16_t heading = static_cast<int16_t>(qv::read_u16(rdram, m(VehicleMotion::kHeading)));
    ModuleFrame::draw_at_yaw(rdram, ctx, kLayout, kScale, heading, mode(rdram) != kRest);
}

QV_GUEST_FUNCTION(0x802C8074, func_802C8074) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    ModuleFrame::save_snapshot(rdram, ctx, kLayout);
}

QV_GUEST_FUNCTION(0x802C80A0, func_802C80A0) {
    qv::KeepRegisters keep(ctx, kType9KeepAll);
    ModuleFrame::restore_snapshot(rdram, ctx, kLayout);
}
