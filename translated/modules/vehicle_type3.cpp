// Vehicle type 3: a ground vehicle of the shared form with a boost on L or R
// that draws on a meter, a tilting part worked by A and by B or Z, a side
// part worked by the D-pad, skid puffs, ground marks that a boost also lays,
// and a bounce off buildings. A parked one rides on the vehicle under it.
//
// Channels: 0 body pose, 1 travel, 2 the side part, 3 the tilting part;
// keyed: the boost part. Every entry keeps gp and every general register it
// does not return.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/modules/ground_vehicle_form.h"
#include "translated/modules/module_frame.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

constexpr VehicleInstance::Layout kType3Layout = *VehicleInstance::of_type(3);
constexpr uint32_t kType3BoostSound = 0x803EE388;    // u32: the boost sound's instance, 0 none
constexpr uint32_t kType3Tilt = 0x803EE3A4;          // f32: phase of channel 3, rest 0.5
constexpr uint32_t kType3GripWord = 0x803EE3A8;      // u16
constexpr uint32_t kType3MarkStrength = 0x803EE3AC;  // s16: 120 while no boost runs
constexpr uint32_t kType3SidePart = 0x803EE3AF;      // byte 0..100, rest 50
constexpr uint32_t kType3Meter = 0x803EE3B1;         // byte: the boost meter, 0..100
constexpr uint32_t kType3BoostStarted = 0x803EE3B3;  // byte: the boost sound runs for this boost
static_assert(kType3Layout.motion + 168 == kType3BoostSound && kType3BoostSound + 4 == kType3Layout.position);
static_assert(kType3Layout.buffer2() + 8 == kType3GripWord);

// Game floats: the tilt's steps down and up and its drift toward rest.
constexpr uint32_t kType3TiltDown = 0x8030D8C4, kType3TiltUp = 0x8030D8C8, kType3TiltRestStep = 0x8030D8CC;

constexpr uint32_t kType3TravelChannel = 1, kType3SideChannel = 2, kType3TiltChannel = 3;
constexpr uint32_t kType3BoostKey = 0x802C2314;
constexpr uint32_t kType3FlameRecord = 0x802C37C0, kType3FlameSize = 100000;
constexpr uint32_t kType3Hold = 0xFFFFFFFF;  // a channel start's -1
constexpr float kType3TiltRest = 0.5f;
constexpr uint32_t kType3BandMargin = 10;
constexpr int32_t kType3TravelDivisor = 30;
constexpr uint8_t kType3MeterFull = 100, kType3MeterDrain = 4, kType3SideRest = 50;
constexpr int32_t kType3BoostGain = 40, kType3BoostTop = 400;
constexpr int32_t kType3CruiseTop = 250, kType3CruiseDrop = 25;
constexpr int16_t kType3MarkFull = 120, kType3MarkDrop = 8;
constexpr uint32_t kType3SkidMark = 50;
constexpr uint32_t kType3BoostSoundId = 141;
constexpr float kType3AirborneDivisor = 11.0f, kType3GroundDivisor = 2.5f;
constexpr uint16_t kType3LooseGrip = 2000, kType3FirmGrip = 15000;

const qv::RegisterSet kType3KeepAll{};

// clang-format off
const GroundVehicleForm::Row kType3Row = {
    kType3Layout,
    kType3GripWord, 0x803EE3AA, 0x803EE3AE, 0x803EE3B0, 0x803EE3B2,
    {304, 362}, {320, 370},
    {-180, 5, 2,  0, 120, 4,  120, 160, 5,  160, 220, 2,  220, 250, 2},
    true,
    724, 608, 11000,
    80, 31, 31,
    140, 0,
    kType3FirmGrip, 20,
    {false, 0, 0, kType3AirborneDivisor, 0},
    4.0f, 60, 3,
    0x80305D00, 1, 6, 100,
    0x8030D8C0,
    false, false,
    {80, 0, 80, 0, true},
    {400, -300, -400, -300, 4},
    {15, 2, {170000, 170000}, 2, 1},
    func_802B30B0, func_802B37B0, func_802B3F78, func_802B3FF0, func_802B327C, func_802B3E40,
    0, false, false, false,
};
// clang-format on

int32_t type3_speed(const uint8_t* rdram) { return GroundVehicleForm::speed(rdram, kType3Row); }
void type3_set_speed(uint8_t* rdram, int32_t speed) {
    qv::write_s16(rdram, kType3Layout.motion + VehicleMotion::kSpeed, static_cast<int16_t>(speed));
}

// The boost sound stopped and its handle cleared, when one runs.
void type3_stop_boost_sound(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t sound = qv::read_u32(rdram, kType3BoostSound);
    if (sound == 0) return;
    qv::call_guest(rdram, ctx, func_802608C8, sound);
    qv::write_u32(rdram, kType3BoostSound, 0);
}

// One boost frame: the meter drains, the sound starts on the first frame,
// the boost part shows, a flame starts and the speed rises to 400.
void type3_boost_frame(uint8_t* rdram, GuestCpuContext* ctx) {
    qv::write_u8(rdram, kType3Meter, static_cast<uint8_t>(qv::read_u8(rdram, kType3Meter) - kType3MeterDrain));
    if (qv::read_u8(rdram, kType3BoostStarted) == 0) {
        qv::write_u8(rdram, kType3BoostStarted, 1);
        start_sound(rdram, ctx, kType3BoostSoundId, kType3BoostSound);
    }
    GroundVehicleForm::keyed_key(rdram, ctx, kType3BoostKey, 1, 0.0f);
    GroundVehicleForm::start_sprite(rdram, ctx, kType3Row, kType3FlameRecord, 1, kType3FlameSize, 0);
    const int32_t v = type3_speed(rdram);
    type3_set_speed(rdram, v < kType3BoostTop ? v + kType3BoostGain : kType3BoostTop);
}

// A frame without boost: the lock counts down, the boost sound stops, the
// marks and the boost part reset, a cruise above 250 falls back by 25 and
// the meter refills by 1.
void type3_cruise_frame(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint8_t lock = qv::read_u8(rdram, kType3Row.throttle_lock);
    if (lock != 0) qv::write_u8(rdram, kType3Row.throttle_lock, static_cast<uint8_t>(lock - 1));
    type3_stop_boost_sound(rdram, ctx);
    qv::write_s16(rdram, kType3MarkStrength, kType3MarkFull);
    qv::write_u8(rdram, kType3BoostStarted, 0);
    GroundVehicleForm::keyed_key(rdram, ctx, kType3BoostKey, 0, 0.0f);
    const int32_t v = type3_speed(rdram);
    if (v > kType3CruiseTop) type3_set_speed(rdram, v - kType3CruiseDrop < kType3CruiseTop ? kType3CruiseTop : v - kType3CruiseDrop);
    const uint8_t meter = qv::read_u8(rdram, kType3Meter);
    qv::write_u8(rdram, kType3Meter, meter >= kType3MeterFull ? kType3MeterFull : static_cast<uint8_t>(meter + 1));
}

}  // namespace

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address. The
// level start then sets up overlay model A.
QV_GUEST_FUNCTION(0x802B29C0, func_802B29C0) {
    qv::KeepRegisters keep(ctx, kType3KeepAll);
    GroundVehicleForm::init(rdram, ctx, kType3Row, [&] {
        gEngineSoundLevel.set(rdram, 0);
        qv::write_f32(rdram, kType3Tilt, kType3TiltRest);
        qv::write_u8(rdram, kType3SidePart, kType3SideRest);
        qv::write_u8(rdram, kType3Meter, kType3MeterFull);
        qv::write_u32(rdram, kType3BoostSound, 0);
    });
    gByte_80364A69.set(rdram, 1);
}

// Enter: travel, side and tilting channels and the boost part held, the
// camera and the engine.
QV_GUEST_FUNCTION(0x802B2D7C, func_802B2D7C) {
    qv::KeepRegisters keep(ctx, kType3KeepAll);
    GroundVehicleForm::enter(rdram, ctx, kType3Row, [&] {
        const uint32_t table = kType3Layout.channels;
        ModuleFrame::channel_modes(rdram, ctx, table, kType3TravelChannel, 0, 0, 0);
        ModuleFrame::channel_start(rdram, ctx, table, kType3TravelChannel, kType3Hold);
        for (uint32_t channel : {kType3SideChannel, kType3TiltChannel}) {
            ModuleFrame::channel_modes(rdram, ctx, table, channel, 0, 0, 1);
            ModuleFrame::channel_start(rdram, ctx, table, channel, kType3Hold);
        }
        GroundVehicleForm::keyed_hold(rdram, ctx, kType3BoostKey);
    });
}

// Exit check: v0 = 0 while a contact point is off the ground, else 1.
QV_GUEST_FUNCTION(0x802B2EF8, func_802B2EF8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    GroundVehicleForm::exit_check(rdram, ctx, kType3Row);
}

// Exit: stopped, both buffers hold the final pose and the sounds stop. The
// boost sound stops too: no driven frame follows that would stop it.
QV_GUEST_FUNCTION(0x802B2F54, func_802B2F54) {
    qv::KeepRegisters keep(ctx, kType3KeepAll);
    GroundVehicleForm::exit(rdram, ctx, kType3Row);
    type3_stop_boost_sound(rdram, ctx);
    qv::write_u8(rdram, kType3BoostStarted, 0);
}

QV_GUEST_FUNCTION(0x802B2FA0, func_802B2FA0) {
    qv::KeepRegisters keep(ctx, kType3KeepAll);
    GroundVehicleForm::parked(rdram, ctx, kType3Row);
}

QV_GUEST_FUNCTION(0x802B30B0, func_802B30B0) {
    qv::KeepRegisters keep(ctx, kType3KeepAll);
    GroundVehicleForm::trigger(rdram, ctx, kType3Row);
}

QV_GUEST_FUNCTION(0x802B30F4, func_802B30F4) {
    qv::KeepRegisters keep(ctx, kType3KeepAll);
    GroundVehicleForm::rider_board(rdram, ctx, kType3Row);
}

// Rider update: carried with the surface under it; the driven byte is left alone.
QV_GUEST_FUNCTION(0x802B3180, func_802B3180) {
    qv::KeepRegisters keep(ctx, kType3KeepAll);
    GroundVehicleForm::rider_update(rdram, ctx, kType3Row);
}

QV_GUEST_FUNCTION(0x802B327C, func_802B327C) {
    qv::KeepRegisters keep(ctx, kType3KeepAll);
    GroundVehicleForm::driven(rdram, ctx, kType3Row);
}

// Control step: puffs, tilt, side part, travel channel, then a boost frame
// (L or R, no throttle lock, at least 4 in the meter) or a cruise frame,
// then the marks.
QV_GUEST_FUNCTION(0x802B37B0, func_802B37B0) {
    qv::KeepRegisters keep(ctx, kType3KeepAll);
    const uint32_t table = kType3Layout.channels;
    GroundVehicleForm::puffs(rdram, ctx, kType3Row);

    const float tilt = GroundVehicleForm::tilt(rdram, ctx, kType3BandMargin, qv::read_f32(rdram, kType3Tilt),
                                               kType3TiltDown, kType3TiltUp, kType3TiltRestStep);
    qv::write_f32(rdram, kType3Tilt, tilt);
    ModuleFrame::channel_key(rdram, ctx, table, kType3TiltChannel, 0, tilt);

    const uint8_t side = GroundVehicleForm::side_value(rdram, qv::read_u8(rdram, kType3SidePart));
    qv::write_u8(rdram, kType3SidePart, side);
    ModuleFrame::channel_key(rdram, ctx, table, kType3SideChannel, 0, static_cast<float>(side) / 100.0f);

    GroundVehicleForm::travel_channel(rdram, ctx, kType3Row, kType3TravelChannel, kType3TravelDivisor);

    const bool trigger = DrivingInput::held(rdram, DrivingInput::kL) || DrivingInput::held(rdram, DrivingInput::kR);
    if (qv::read_u8(rdram, kType3Row.throttle_lock) == 0 && trigger &&
        qv::read_u8(rdram, kType3Meter) >= kType3MeterDrain) {
        type3_boost_frame(rdram, ctx);
    } else {
        type3_cruise_frame(rdram, ctx);
    }
    func_802B3C68(rdram, ctx);
}

// Marks: full while skidding; during a boost at the mark strength, which
// falls by 8 a frame; else none.
QV_GUEST_FUNCTION(0x802B3C68, func_802B3C68) {
    qv::KeepRegisters keep(ctx, kType3KeepAll);
    uint32_t strength = kType3SkidMark;
    if (qv::read_u8(rdram, kType3Layout.motion + VehicleMotion::kSkidLatch) == 0) {
        if (qv::read_u8(rdram, kType3BoostStarted) == 0) return;
        const int16_t mark = qv::read_s16(rdram, kType3MarkStrength);
        const int16_t faded = static_cast<int16_t>((mark < kType3MarkDrop ? kType3MarkDrop : mark) - kType3MarkDrop);
        qv::write_s16(rdram, kType3MarkStrength, faded);
        strength = static_cast<uint32_t>(faded);
    }
    GroundVehicleForm::lay_marks(rdram, ctx, kType3Row, 2, strength, strength, 0);
}

QV_GUEST_FUNCTION(0x802B3E40, func_802B3E40) {
    qv::KeepRegisters keep(ctx, kType3KeepAll);
    GroundVehicleForm::draw(rdram, ctx, kType3Row);
}

// Turn rate into s3: the speed over 11.0 with a contact point off the
// ground, else over 2.5, rounded to nearest.
QV_GUEST_FUNCTION(0x802B3F78, func_802B3F78) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s3}));
    const float divisor = GroundVehicleForm::airborne(rdram, kType3Row) ? kType3AirborneDivisor : kType3GroundDivisor;
    ctx->set_s32(qv::reg::s3, qv::round_w(static_cast<float>(type3_speed(rdram)) / divisor));
}

// Ground parameters, and the grip: loose with A at rest or reversing and
// with B or Z moving forward.
QV_GUEST_FUNCTION(0x802B3FF0, func_802B3FF0) {
    GroundVehicleForm::ground_parameters(rdram, kType3Row);
    const bool forward = type3_speed(rdram) >= 1;
    const bool loose = forward ? DrivingInput::held(rdram, InputState::kBOrZ)
                               : DrivingInput::held(rdram, InputState::kAFlag);
    qv::write_u16(rdram, kType3GripWord, loose ? kType3LooseGrip : kType3FirmGrip);
}

QV_GUEST_FUNCTION(0x802B40A8, func_802B40A8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    ModuleFrame::save_snapshot(rdram, ctx, kType3Layout);
}

QV_GUEST_FUNCTION(0x802B40D4, func_802B40D4) {
    qv::KeepRegisters keep(ctx, kType3KeepAll);
    ModuleFrame::restore_snapshot(rdram, ctx, kType3Layout);
}
