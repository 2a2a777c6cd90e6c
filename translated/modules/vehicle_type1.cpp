// Vehicle type 1: a driven vehicle whose speed decides how fast it turns,
// with an upper part that follows the camera's aim, an elevation moved with
// the D-pad and a shot on L or R that uses up rounds.
//
// Channels: 0 base pose, 1 running gear, 2 upper part, 3 elevation, 5 the
// firing action. Every entry keeps gp and every general register it does
// not return.
#include <utility>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_frame.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using ModuleFrame::channel_key;
using ModuleFrame::channel_modes;
using ModuleFrame::channel_read;
using ModuleFrame::channel_start;

constexpr qv::GuestVar<float> gFloat_8030D8A0{0x8030D8A0};     // deflection factor
constexpr qv::GuestVar<float> gFloat_8030D8A4{0x8030D8A4};     // aim remainder per phase unit
constexpr qv::GuestVar<float> gFloat_8030D8A8{0x8030D8A8};     // turn-rate divisor on the ground
constexpr uint32_t kIgnoreList = 0x80305CE0;
constexpr uint32_t kKeyedChannel = 0x802C2390;

constexpr uint32_t kType = 1;
constexpr uint32_t kScale = 7000;
constexpr uint32_t kGearChannel = 1, kAimChannel = 2, kElevationChannel = 3, kFiringChannel = 5;
constexpr uint32_t kLoop = 0xFFFF;
constexpr uint32_t kEngineSound = 54, kShotSound = 55;
constexpr uint8_t kCooldown = 10;
constexpr int32_t kAimStep = 1365;  // a third of a turn
constexpr uint8_t kElevationStep = 5, kElevationRest = 50, kElevationTop = 100;
constexpr int32_t kGearDivisor = 14;
constexpr float kAirborneTurnDivisor = 6.0f;

// clang-format off
constexpr int16_t kBands[15] = {-180, 0, 5,  0, 60, 5,  60, 100, 4,  100, 180, 3,  180, 220, 2};
// clang-format on

const qv::RegisterSet kKeepAll{};

int32_t motion_speed(const uint8_t* rdram) { return qv::read_s16(rdram, Type1Instance::kLayout.motion + VehicleMotion::kSpeed); }
int32_t magnitude(int32_t value) { return value < 0 ? -value : value; }
bool airborne(const uint8_t* rdram) {
    for (uint32_t point = 0; point < 3; ++point) {
        if (qv::read_u8(rdram, Type1Instance::kLayout.motion + VehicleMotion::kContactState + point) == 1) return true;
    }
    return false;
}
bool flag_held(const uint8_t* rdram, uint32_t flag) { return qv::read_u8(rdram, InputState::field(flag)) != 0; }

// Upper part: the aim turned by half a turn picks the key by thirds of a turn.
void aim_upper_part(uint8_t* rdram, GuestCpuContext* ctx) {
    int32_t aim = static_cast<uint16_t>(gCameraHeading.get(rdram)) + 2048;
    if (aim > 4095) aim -= 4095;
    const int32_t third = aim / kAimStep;
    const int32_t rest = aim % kAimStep;
    const uint32_t key = third >= 2 ? 2 : static_cast<uint32_t>(third);
    channel_key(rdram, ctx, Type1Instance::kLayout.channels, kAimChannel, key,
                static_cast<float>(rest) / gFloat_8030D8A4.get(rdram));
}

// A shot on L or R while rounds are left, the action is over and the cooldown ran out.
void fire(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint8_t cooldown = qv::read_u8(rdram, Type1Instance::kCooldown);
    if (cooldown != 0) {
        qv::write_u8(rdram, Type1Instance::kCooldown, static_cast<uint8_t>(cooldown - 1));
        return;
    }
    if (channel_read(rdram, ctx, Type1Instance::kLayout.channels, kFiringChannel).running) return;
    if (!flag_held(rdram, DrivingInput::kL) && !flag_held(rdram, DrivingInput::kR)) return;
    const int16_t rounds = qv::read_s16(rdram, Type1Instance::kRounds);
    if (rounds <= 0) return;
    qv::write_s16(rdram, Type1Instance::kRounds, static_cast<int16_t>(rounds - 1));
    channel_start(rdram, ctx, Type1Instance::kLayout.channels, kFiringChannel, 2);
    qv::write_u8(rdram, Type1Instance::kCooldown, kCooldown);
    start_sound(rdram, ctx, kShotSound);
}

// D-pad left lowers, right raises, neither lets it settle at the rest value.
void elevate(uint8_t* rdram, GuestCpuContext* ctx) {
    int32_t elevation = qv::read_u8(rdram, Type1Instance::kElevation);
    if (flag_held(rdram, InputState::kButtonFlags + 0)) {  // D-pad left
        elevation = elevation - kElevationStep < 0 ? 0 : elevation - kElevationStep;
    } else if (flag_held(rdram, InputState::kButtonFlags + 1)) {  // D-pad right
        elevation = elevation + kElevationStep > kElevationTop ? kElevationTop : elevation + kElevationStep;
    } else if (elevation > kElevationRest) {
        elevation = elevation - kElevationStep < kElevationRest ? kElevationRest : elevation - kElevationStep;
    } else if (elevation < kElevationRest) {
        elevation = elevation + kElevationStep > kElevationRest ? kElevationRest : elevation + kElevationStep;
    }
    qv::write_u8(rdram, Type1Instance::kElevation, static_cast<uint8_t>(elevation));
    channel_key(rdram, ctx, Type1Instance::kLayout.channels, kElevationChannel, 0, static_cast<float>(elevation) / 100.0f);
}

}  // namespace

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address.
QV_GUEST_FUNCTION(0x802AFC60, func_802AFC60) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    const ModuleFrame::InitConstants constants{
        Type1Instance::kLayout, 0, {360, 360}, {380, 380}, kBands, kScale, 150, 60, 60, func_802B03F4};
    ModuleFrame::init(rdram, ctx, constants, [&] {
        qv::write_u8(rdram, Type1Instance::kElevation, kElevationRest);
        qv::write_s16(rdram, Type1Instance::kRounds, 0);
        qv::write_u8(rdram, Type1Instance::kCooldown, 0);
        qv::write_u8(rdram, Type1Instance::kDeflected, 0);
    });
    gLoadOverlayC.set(rdram, 1);
}

// Enter: the channels the driven vehicle animates, the camera and the engine.
QV_GUEST_FUNCTION(0x802AFFD4, func_802AFFD4) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    ctx->set_u32(qv::reg::gp, Type1Instance::kLayout.motion);
    qv::write_u8(rdram, Type1Instance::kLayout.motion + VehicleMotion::kSkidLatch, 0);
    const uint32_t table = Type1Instance::kLayout.channels;
    channel_modes(rdram, ctx, table, kGearChannel, 0, 0, 0);
    channel_start(rdram, ctx, table, kGearChannel, kLoop);
    channel_modes(rdram, ctx, table, kAimChannel, 0, 0, 1);
    channel_start(rdram, ctx, table, kAimChannel, kLoop);
    channel_modes(rdram, ctx, table, kFiringChannel, 7, 0, 1);
    channel_modes(rdram, ctx, table, kElevationChannel, 0, 0, 1);
    channel_start(rdram, ctx, table, kElevationChannel, kLoop);

    using KeyedSetter = std::pair<GuestFunction*, uint32_t>;
    for (auto [setter, value] : {KeyedSetter{func_802A05D0, 100}, KeyedSetter{func_802A05F8, 0},
                                 KeyedSetter{func_802A0620, 1}, KeyedSetter{func_802A0508, kLoop}}) {
        ctx->set_u32(qv::reg::v0, kKeyedChannel);
        ctx->set_u32(qv::reg::v1, value);
        setter(rdram, ctx);
    }
    const BoardingParameters::Row& boarding = BoardingParameters::of_type(kType);
    gCameraDistance.set(rdram, boarding.camera_a);
    gCameraHeightOffset.set(rdram, boarding.camera_b);
    ctx->set_u32(qv::reg::a1, kEngineSound);
    func_802C4310(rdram, ctx);
}

// Exit check: v0 = 0 while a contact point is off the ground or the firing
// action runs, else 1.
QV_GUEST_FUNCTION(0x802B01DC, func_802B01DC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    bool refuse = airborne(rdram);
    if (!refuse) refuse = channel_read(rdram, ctx, Type1Instance::kLayout.channels, kFiringChannel).running;
    ctx->set_u32(qv::reg::v0, refuse ? 0 : 1);
}

// Exit: stopped, both buffers hold the final pose, the sounds stop.
QV_GUEST_FUNCTION(0x802B0254, func_802B0254) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    qv::write_s16(rdram, Type1Instance::kLayout.motion + VehicleMotion::kSpeed, 0);
    ModuleFrame::exit(rdram, ctx, Type1Instance::kLayout);
}

QV_GUEST_FUNCTION(0x802B02A0, func_802B02A0) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    ModuleFrame::parked(rdram, ctx, Type1Instance::kLayout, kType, func_802B0B3C);
}

// Trigger volumes at the position.
QV_GUEST_FUNCTION(0x802B03B0, func_802B03B0) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    ModuleFrame::trigger_volumes(rdram, ctx, Type1Instance::kLayout, 1);
}

// Driven update.
QV_GUEST_FUNCTION(0x802B03F4, func_802B03F4) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    const uint32_t motion = Type1Instance::kLayout.motion;
    ctx->set_u32(qv::reg::gp, motion);
    func_802B03B0(rdram, ctx);
    if (qv::read_u8(rdram, motion + VehicleMotion::kModuleByte154) == 0) func_802B07DC(rdram, ctx);
    func_802B0CE8(rdram, ctx);
    func_802B0C74(rdram, ctx);
    ModuleFrame::DriveConstants drive{};
    drive.turn_rate = ctx->s32(qv::reg::s3);
    drive.brake_step = 20;
    drive.grip = 18000;
    drive.skid_sound = 1;
    drive.clamp_t8 = 1;
    drive.length = 720.0f;
    drive.clamp_t7 = 1;
    drive.deflection_heading = Type1Instance::kDeflectionHeading;
    drive.deflected = qv::read_u8(rdram, Type1Instance::kDeflected) != 0;
    drive.contact_length = 720;
    drive.contact_width = 720;
    drive.probe_mode = 1;
    drive.contact_type = kType;
    ModuleFrame::drive(rdram, ctx, Type1Instance::kLayout, drive);
    ModuleFrame::animate(rdram, ctx, Type1Instance::kLayout, func_802B0B3C);
    ModuleFrame::collide(rdram, ctx, Type1Instance::kLayout, {kIgnoreList, 0, 1, 7, 100, 0, kType});
    func_802B0AAC(rdram, ctx);
    ModuleFrame::deflect(rdram, ctx, gFloat_8030D8A0.get(rdram), Type1Instance::kDeflectionHeading,
                         Type1Instance::kDeflected);
    ModuleFrame::publish(rdram, ctx, Type1Instance::kLayout, kType);
}

// Control step: upper part, firing, elevation, running gear, engine pitch.
QV_GUEST_FUNCTION(0x802B07DC, func_802B07DC) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    aim_upper_part(rdram, ctx);
    fire(rdram, ctx);
    elevate(rdram, ctx);
    const int32_t speed = motion_speed(rdram);
    ModuleFrame::channel_direction(rdram, ctx, Type1Instance::kLayout.channels, kGearChannel, speed < 0 ? 1 : 0);
    ModuleFrame::channel_speed(rdram, ctx, Type1Instance::kLayout.channels, kGearChannel,
                               static_cast<uint32_t>(magnitude(speed) / kGearDivisor));
    ctx->set_s32(qv::reg::s5, magnitude(speed) / kGearDivisor);
    func_802C4584(rdram, ctx);
}

// Hit reaction: a shot that strikes with extra box 4 or 5 runs back and shakes the camera.
QV_GUEST_FUNCTION(0x802B0AAC, func_802B0AAC) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    if (!channel_read(rdram, ctx, Type1Instance::kLayout.channels, kFiringChannel).running) return;
    bool struck = false;
    for (uint32_t box : {4u, 5u}) {
        ctx->set_u32(qv::reg::v0, box);
        func_802BCD80(rdram, ctx);
        if (ctx->u32(qv::reg::v1) == 1) {
            struck = true;
            break;
        }
    }
    if (!struck) return;
    ModuleFrame::channel_direction(rdram, ctx, Type1Instance::kLayout.channels, kFiringChannel, 1);
    channel_start(rdram, ctx, Type1Instance::kLayout.channels, kFiringChannel, 1);
    gCameraShakeFrames.set(rdram, 10);
    gCameraShakeAmplitude.set(rdram, 600);
}

// Turn rate into s3: the speed over the divisor, rounded to nearest; a
// stopped vehicle cannot turn.
QV_GUEST_FUNCTION(0x802B0C74, func_802B0C74) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s3}));
    const float divisor = airborne(rdram) ? kAirborneTurnDivisor : gFloat_8030D8A8.get(rdram);
    const float rate = static_cast<float>(motion_speed(rdram)) / divisor;
    ctx->set_s32(qv::reg::s3, qv::round_w(rate));
}

QV_GUEST_FUNCTION(0x802B0CE8, func_802B0CE8) { ModuleFrame::ground_parameters(rdram, 4.0f, 40, 3); }

QV_GUEST_FUNCTION(0x802B0B3C, func_802B0B3C) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    ModuleFrame::draw(rdram, ctx, Type1Instance::kLayout, kScale, false);
}

QV_GUEST_FUNCTION(0x802B0D44, func_802B0D44) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    ModuleFrame::save_snapshot(rdram, ctx, Type1Instance::kLayout);
}

QV_GUEST_FUNCTION(0x802B0D70, func_802B0D70) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    ModuleFrame::restore_snapshot(rdram, ctx, Type1Instance::kLayout);
}
