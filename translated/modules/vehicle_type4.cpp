// Vehicle type 4: a ground vehicle of the shared form whose two drive
// channels run against each other when it turns on the spot, with a body
// part that A tilts up and B or Z tilts down, a heading gauge, a hit
// reaction, skid marks and puffs, and a bounce off buildings.
//
// Channels: 0 body pose, 1 hit reaction, 2 the tilting part; keyed: the two
// drive channels and the heading gauge. Every entry keeps gp and every
// general register it does not return.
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

using GroundVehicleForm::keyed_direction;
using GroundVehicleForm::keyed_key;
using GroundVehicleForm::keyed_speed;

constexpr VehicleInstance::Layout kType4Layout = *VehicleInstance::of_type(4);
constexpr uint32_t kType4Tilt = 0x803EE780;  // f32: phase of channel 2, rest 0.5
constexpr uint32_t kType4Grip = 0x803EE784;  // u16
static_assert(kType4Layout.buffer2() + 8 == kType4Grip);

// Game floats: the tilt's steps down and up and its drift toward rest.
constexpr uint32_t kType4TiltDown = 0x8030D8D4, kType4TiltUp = 0x8030D8D8, kType4TiltRestStep = 0x8030D8DC;

constexpr uint32_t kType4DriveKeyA = 0x802C2190, kType4DriveKeyB = 0x802C21A4, kType4GaugeKey = 0x802C21B8;
constexpr uint32_t kType4HitChannel = 1, kType4TiltChannel = 2;
constexpr uint32_t kType4Loop = 0xFFFFFFFF;  // -1
constexpr float kType4TiltRest = 0.5f;
constexpr int32_t kType4GaugeLow = 853, kType4GaugeHigh = 2218, kType4GaugeStep = 76;
constexpr uint32_t kType4BandMargin = 30;
constexpr uint32_t kType4MoveOffSound = 10, kType4HitSound = 1;
constexpr uint32_t kType4MoveOffPuff = 120000;

const qv::RegisterSet kType4KeepAll{};

// clang-format off
const GroundVehicleForm::Row kType4Row = {
    kType4Layout,
    kType4Grip, 0x803EE786, 0x803EE788, 0x803EE789, 0x803EE78A,
    {200, 300}, {300, 450},
    {-180, 0, 6,  0, 80, 6,  80, 140, 4,  140, 190, 2,  190, 250, 2},
    true,
    600, 400, 10000,
    150, 50, 50,
    11, 143,
    9000, 20,
    {true, 22, 75, 0.0f, 0},
    2.0f, 110, 4,
    0x80305D10, 0, 8, 120,
    0x8030D8D0,
    true, true,
    {45, 90, 62, 125, false},
    {400, -300, -400, -300, 5},
    {14, 1, {200000}},
    func_802B47D4, func_802B4EF8, func_802B57C4, func_802B5814, func_802B49AC, func_802B568C,
};
// clang-format on

int32_t type4_magnitude(int32_t value) { return value < 0 ? -value : value; }

// The tilt: A raises it, B or Z lowers it (B or Z first), and near the band
// limit or with neither it drifts to rest.
void type4_tilt(uint8_t* rdram, GuestCpuContext* ctx) {
    const float tilt = GroundVehicleForm::tilt(rdram, ctx, kType4BandMargin, qv::read_f32(rdram, kType4Tilt),
                                               kType4TiltDown, kType4TiltUp, kType4TiltRestStep);
    qv::write_f32(rdram, kType4Tilt, tilt);
    ModuleFrame::channel_key(rdram, ctx, kType4Layout.channels, kType4TiltChannel, 0, tilt);
}

// Drive channels: on the spot the stick turns them against each other; moving,
// both follow the speed.
void type4_drive_channels(uint8_t* rdram, GuestCpuContext* ctx) {
    const int32_t v = GroundVehicleForm::speed(rdram, kType4Row);
    if (v == 0) {
        const int32_t stick = DrivingInput::stick(rdram, DrivingInput::kStickX);
        keyed_direction(rdram, ctx, kType4DriveKeyA, stick < 0 ? 1 : 0);
        keyed_direction(rdram, ctx, kType4DriveKeyB, stick < 0 ? 0 : 1);
        keyed_speed(rdram, ctx, kType4DriveKeyA, static_cast<uint32_t>(type4_magnitude(stick)));
        keyed_speed(rdram, ctx, kType4DriveKeyB, static_cast<uint32_t>(type4_magnitude(stick)));
        return;
    }
    const uint32_t direction = v < 0 ? 1 : 0;
    const uint32_t rate = static_cast<uint32_t>(type4_magnitude(v) / 2);
    keyed_direction(rdram, ctx, kType4DriveKeyA, direction);
    keyed_direction(rdram, ctx, kType4DriveKeyB, direction);
    keyed_speed(rdram, ctx, kType4DriveKeyA, rate);
    keyed_speed(rdram, ctx, kType4DriveKeyB, rate);
    ctx->set_s32(qv::reg::s5, type4_magnitude(v) / 8);
    func_802C4584(rdram, ctx);
}

void type4_gauge(uint8_t* rdram, GuestCpuContext* ctx) {
    const int32_t h = qv::read_u16(rdram, kType4Layout.motion + VehicleMotion::kHeading);
    const int32_t g = (h >= kType4GaugeLow && h <= kType4GaugeHigh) ? h - kType4GaugeLow : 0;
    keyed_key(rdram, ctx, kType4GaugeKey, static_cast<uint32_t>(g / kType4GaugeStep), 0.0f);
}

void type4_hit_reaction(uint8_t* rdram, GuestCpuContext* ctx) {
    if (qv::read_u8(rdram, kType4Row.deflected) == 0) return;
    const uint32_t table = kType4Layout.channels;
    ctx->set_u32(qv::reg::v1, table);
    ctx->set_u32(qv::reg::v0, kType4HitChannel);
    func_802A04BC(rdram, ctx);
    if (ctx->u32(qv::reg::v1) == 1) return;
    ModuleFrame::channel_speed(rdram, ctx, table, kType4HitChannel, 9);
    ctx->set_u32(qv::reg::a0, table);
    ctx->set_u32(qv::reg::v0, kType4HitChannel);
    ctx->set_u32(qv::reg::v1, 1);
    func_802A040C(rdram, ctx);
    ModuleFrame::channel_start(rdram, ctx, table, kType4HitChannel, 2);
    start_sound(rdram, ctx, kType4HitSound);
}

}  // namespace

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address.
QV_GUEST_FUNCTION(0x802B4100, func_802B4100) {
    qv::KeepRegisters keep(ctx, kType4KeepAll);
    GroundVehicleForm::init(rdram, ctx, kType4Row, [&] {
        gEngineSoundLevel.set(rdram, 0);
        qv::write_f32(rdram, kType4Tilt, kType4TiltRest);
    });
}

// Enter: the hit channel forwards, the drive channels and gauge held, the
// tilting part, the camera and the engine.
QV_GUEST_FUNCTION(0x802B448C, func_802B448C) {
    qv::KeepRegisters keep(ctx, kType4KeepAll);
    GroundVehicleForm::enter(rdram, ctx, kType4Row, [&] {
        const uint32_t table = kType4Layout.channels;
        ModuleFrame::channel_direction(rdram, ctx, table, kType4HitChannel, 0);
        for (uint32_t key : {kType4DriveKeyA, kType4DriveKeyB, kType4GaugeKey}) GroundVehicleForm::keyed_hold(rdram, ctx, key);
        ModuleFrame::channel_modes(rdram, ctx, table, kType4TiltChannel, 0, 0, 1);
        ModuleFrame::channel_start(rdram, ctx, table, kType4TiltChannel, kType4Loop);
    });
}

// Exit check: v0 = 0 while a contact point is off the ground, else 1.
QV_GUEST_FUNCTION(0x802B45FC, func_802B45FC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    GroundVehicleForm::exit_check(rdram, ctx, kType4Row);
}

// Exit: stopped, both buffers hold the final pose, the sounds stop and the
// drive channels hold.
QV_GUEST_FUNCTION(0x802B4658, func_802B4658) {
    qv::KeepRegisters keep(ctx, kType4KeepAll);
    GroundVehicleForm::exit(rdram, ctx, kType4Row);
    keyed_speed(rdram, ctx, kType4DriveKeyA, 0);
    keyed_speed(rdram, ctx, kType4DriveKeyB, 0);
}

QV_GUEST_FUNCTION(0x802B46C4, func_802B46C4) {
    qv::KeepRegisters keep(ctx, kType4KeepAll);
    GroundVehicleForm::parked(rdram, ctx, kType4Row);
}

QV_GUEST_FUNCTION(0x802B47D4, func_802B47D4) {
    qv::KeepRegisters keep(ctx, kType4KeepAll);
    GroundVehicleForm::trigger(rdram, ctx, kType4Row);
}

QV_GUEST_FUNCTION(0x802B4818, func_802B4818) {
    qv::KeepRegisters keep(ctx, kType4KeepAll);
    GroundVehicleForm::rider_board(rdram, ctx, kType4Row);
}

QV_GUEST_FUNCTION(0x802B48A4, func_802B48A4) {
    qv::KeepRegisters keep(ctx, kType4KeepAll);
    GroundVehicleForm::rider_update(rdram, ctx, kType4Row);
}

QV_GUEST_FUNCTION(0x802B49AC, func_802B49AC) {
    qv::KeepRegisters keep(ctx, kType4KeepAll);
    GroundVehicleForm::driven(rdram, ctx, kType4Row);
}

// Control step: marks, puffs, the moving-off sound, tilt, drive channels,
// heading gauge and hit reaction.
QV_GUEST_FUNCTION(0x802B4EF8, func_802B4EF8) {
    qv::KeepRegisters keep(ctx, kType4KeepAll);
    func_802B54EC(rdram, ctx);
    GroundVehicleForm::puffs(rdram, ctx, kType4Row);
    if (gEngineSoundLevel.get(rdram) == 0 && GroundVehicleForm::speed(rdram, kType4Row) != 0) {
        start_sound(rdram, ctx, kType4MoveOffSound);
        GroundVehicleForm::start_puff(rdram, ctx, kType4Row, 2, kType4MoveOffPuff);
    }
    type4_tilt(rdram, ctx);
    type4_drive_channels(rdram, ctx);
    type4_gauge(rdram, ctx);
    type4_hit_reaction(rdram, ctx);
}

QV_GUEST_FUNCTION(0x802B54EC, func_802B54EC) {
    qv::KeepRegisters keep(ctx, kType4KeepAll);
    GroundVehicleForm::marks(rdram, ctx, kType4Row);
}

QV_GUEST_FUNCTION(0x802B568C, func_802B568C) {
    qv::KeepRegisters keep(ctx, kType4KeepAll);
    GroundVehicleForm::draw(rdram, ctx, kType4Row);
}

// Turn rate into s3.
QV_GUEST_FUNCTION(0x802B57C4, func_802B57C4) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s3}));
    GroundVehicleForm::turn_rate(rdram, ctx, kType4Row);
}

// Ground parameters, and the grip: low while B or Z is held.
QV_GUEST_FUNCTION(0x802B5814, func_802B5814) {
    GroundVehicleForm::ground_parameters(rdram, kType4Row);
    qv::write_u16(rdram, kType4Grip, DrivingInput::held(rdram, InputState::kBOrZ) ? 2000 : 9000);
}

QV_GUEST_FUNCTION(0x802B589C, func_802B589C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    ModuleFrame::save_snapshot(rdram, ctx, kType4Layout);
}

QV_GUEST_FUNCTION(0x802B58C8, func_802B58C8) {
    qv::KeepRegisters keep(ctx, kType4KeepAll);
    ModuleFrame::restore_snapshot(rdram, ctx, kType4Layout);
}
