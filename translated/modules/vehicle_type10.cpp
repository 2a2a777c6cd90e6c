// Vehicle type 10: a ground vehicle of the shared form whose body leans on
// the D-pad within a range growing with the speed, that fires alternately
// from two pairs of model points while L or R is held and rounds are left,
// whose front lifts on a ballistic curve when the drive input is pushed hard
// below top speed, that leaves one skid-mark line, plays a collision sound on
// every hit frame and turns its speed around on a building without moving
// back. The parked pass never reaches its parked update.
//
// Channels: 0 body pose, 1 drive, 2 lift, 3 lean, 4 and 5 the shots of the
// two sides. Every entry keeps gp and every general register it does not
// return.
#include <bit>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"
#include "translated/modules/ground_vehicle_form.h"
#include "translated/modules/module_frame.h"
#include "translated/modules/module_layout.h"
#include "translated/objects/object_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

constexpr VehicleInstance::Layout kType10Layout = *VehicleInstance::of_type(10);
constexpr uint32_t kType10Lean = 0x803F8B60;         // f32: phase of channel 3, rest 0.5
constexpr uint32_t kType10LiftSpeed = 0x803F8B64;    // s32: launch speed v of the running curve
constexpr uint32_t kType10LiftTime = 0x803F8B68;     // s32: frames since launch, from 1
constexpr uint32_t kType10LiftBase = 0x803F8B6C;     // s32
constexpr uint32_t kType10LiftHold = 0x803F8B70;     // u16: hold frames
constexpr uint32_t kType10Unread = 0x803F8B77;       // byte: 50 at init, read by nothing here
constexpr uint32_t kType10FrameSound = 0x803F8B79;   // s8: 12, or -1 for none
constexpr uint32_t kType10BounceLatch = 0x803F8B7B;  // byte: set until a frame without a building hit
constexpr uint32_t kType10LiftRunning = 0x803F8B7C;  // byte
constexpr uint32_t kType10Cooldown = 0x803F8B7D;     // byte: frames until the next shot
constexpr uint32_t kType10GunSide = 0x803F8B7E;      // byte: 0 or 1
static_assert(kType10Layout.buffer2() + 4 == kType10Lean);
static_assert(gType10ProjectileCount.address == 0x803F8B72);

// Game floats: the lean's steps down, up and back, and the lift's full height.
constexpr uint32_t kType10LeanDown = 0x8030D994, kType10LeanUp = 0x8030D998, kType10LeanRestStep = 0x8030D99C;
constexpr qv::GuestVar<float> gFloat_8030D9A0{0x8030D9A0};

constexpr uint32_t kType10DriveChannel = 1, kType10LiftChannel = 2, kType10LeanChannel = 3;
constexpr uint32_t kType10ShotChannelA = 4, kType10ShotChannelB = 5;
constexpr uint32_t kType10Hold = 0xFFFFFFFF;  // a channel start's -1
constexpr float kType10Rest = 0.5f;
constexpr float kType10LeanReach = 280.0f;
constexpr uint32_t kType10BandMargin = 10;
constexpr int32_t kType10DriveDivisor = 6;
constexpr uint32_t kType10PitchShift = 3;
constexpr uint8_t kType10Frames = 5;  // the gun cooldown and the bounce's throttle lock
constexpr uint32_t kType10ShotSound = 3;
constexpr int32_t kType10ShotBase = 640, kType10ShotGain = 320, kType10ShotTop = 260;
constexpr uint32_t kType10ShotLife = 420;
constexpr int8_t kType10HitSound = 12, kType10NoSound = -1;
constexpr int32_t kType10LiftInput = 60, kType10LiftLaunch = 60, kType10LiftGravity = 16, kType10LiftBoost = 51;
constexpr uint16_t kType10LiftHoldMost = 23;
constexpr int32_t kType10LiftBounce = 60;
constexpr GroundVehicleForm::BounceRule kType10Bounce{37, 75, 65, 130, false};

const qv::RegisterSet kType10KeepAll{};

// clang-format off
const GroundVehicleForm::Row kType10Row = {
    kType10Layout,
    0, 0x803F8B74, 0x803F8B76, 0x803F8B78, 0x803F8B7A,
    {260, 320}, {300, 340},
    {-150, 0, 2,  0, 180, 8,  180, 200, 4,  200, 250, 2,  250, 260, 2},
    false,
    640, 520, 16000,
    100, 45, 45,
    148, 0,
    16000, 16,
    {false, 0, 0, 6.0f, 0x8030D9A4},
    4.0f, 60, 2,
    0x80306420, 1, 8, 100,
    0x8030D990,
    false, false,
    {0, 0, 0, 0, false},
    {0, -800, 0, -800, 5},
    {4, 1, {200000}, 1, 0},
    func_802CA308, func_802CAAFC, func_802CB564, func_802CB5D8, func_802CA4E0, func_802CB42C,
    0, false, true, true,
};
// clang-format on

int32_t type10_speed(const uint8_t* rdram) { return GroundVehicleForm::speed(rdram, kType10Row); }
int32_t type10_magnitude(int32_t value) { return value < 0 ? -value : value; }

// The lift curve: the height n frames after a launch at speed v.
int32_t type10_lift_height(int32_t n, int32_t v) { return n * v - kType10LiftGravity * n * n; }

// A building hit without a collision hit: unless the latch holds or the
// throttle is locked, the speed turns around within its bounds and the
// throttle locks; the position reached stays.
void type10_bounce(uint8_t* rdram) {
    if (qv::read_u8(rdram, kType10BounceLatch) != 0 || qv::read_u8(rdram, kType10Row.throttle_lock) != 0) return;
    qv::write_u8(rdram, kType10Row.throttle_lock, kType10Frames);
    const int32_t bounced = GroundVehicleForm::bounced_speed(kType10Bounce, type10_speed(rdram));
    qv::write_s16(rdram, kType10Layout.motion + VehicleMotion::kSpeed, static_cast<int16_t>(bounced));
    qv::write_u8(rdram, kType10BounceLatch, 1);
}

// The world position of marker point `point` of the type's group.
struct Type10Point {
    uint32_t x, y, z;
};
Type10Point type10_point(uint8_t* rdram, GuestCpuContext* ctx, uint32_t point) {
    ctx->set_u32(qv::reg::v0, kType10Layout.type);
    ctx->set_u32(qv::reg::v1, point);
    func_802ABC88(rdram, ctx);
    const uint32_t record = ctx->u32(qv::reg::a0);
    return {qv::read_u32(rdram, record + MarkerPoint::kX), qv::read_u32(rdram, record + MarkerPoint::kY),
            qv::read_u32(rdram, record + MarkerPoint::kZ)};
}

// The gun: a cooldown frame, or with L or R and rounds left a shot from the
// other side's pair of points.
void type10_gun(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint8_t cooldown = qv::read_u8(rdram, kType10Cooldown);
    if (cooldown != 0) {
        qv::write_u8(rdram, kType10Cooldown, static_cast<uint8_t>(cooldown - 1));
        return;
    }
    const bool trigger = DrivingInput::held(rdram, DrivingInput::kL) || DrivingInput::held(rdram, DrivingInput::kR);
    const int16_t rounds = gType10ProjectileCount.get(rdram);
    if (!trigger || rounds == 0) return;
    gType10ProjectileCount.set(rdram, static_cast<int16_t>(rounds - 1));
    start_sound(rdram, ctx, kType10ShotSound);
    const uint8_t side = static_cast<uint8_t>(qv::read_u8(rdram, kType10GunSide) ^ 1);
    qv::write_u8(rdram, kType10GunSide, side);
    const uint32_t channel = side == 1 ? kType10ShotChannelA : kType10ShotChannelB;
    const uint32_t first_point = side == 1 ? 3 : 1;
    ModuleFrame::channel_key(rdram, ctx, kType10Layout.channels, channel, 0, 0.0f);
    ModuleFrame::channel_start(rdram, ctx, kType10Layout.channels, channel, 1);
    const Type10Point second = type10_point(rdram, ctx, first_point + 1);
    const Type10Point first = type10_point(rdram, ctx, first_point);
    const uint32_t launch =
        static_cast<uint32_t>(type10_magnitude(type10_speed(rdram)) * kType10ShotGain / kType10ShotTop + kType10ShotBase);
    qv::GuestStackFrame frame(rdram, ctx, 0x28);
    qv::call_guest(rdram, ctx, func_80292288, launch, second.x, second.y, second.z, first.x, first.y, first.z,
                   std::bit_cast<uint32_t>(0.0f), kType10ShotLife);
    qv::write_u8(rdram, kType10Cooldown, kType10Frames);
}

// The lift: pushed hard away from the band limit it launches, and while
// still held (at most 23 frames) each frame starts a new curve from the
// height reached.
void type10_lift_hold(uint8_t* rdram, GuestCpuContext* ctx) {
    ctx->set_u32(qv::reg::v1, kType10BandMargin);
    func_802A7CB0(rdram, ctx);
    if (ctx->u32(qv::reg::v0) != 0) return;
    if (DrivingInput::stick(rdram, DrivingInput::kStickY) < kType10LiftInput) return;
    if (qv::read_u8(rdram, kType10LiftRunning) == 0) {
        qv::write_u8(rdram, kType10LiftRunning, 1);
        qv::write_s32(rdram, kType10LiftBase, 0);
        qv::write_s32(rdram, kType10LiftTime, 1);
        qv::write_s32(rdram, kType10LiftSpeed, kType10LiftLaunch);
        qv::write_u16(rdram, kType10LiftHold, 0);
        return;
    }
    const uint16_t hold = qv::read_u16(rdram, kType10LiftHold);
    if (hold >= kType10LiftHoldMost) return;
    qv::write_u16(rdram, kType10LiftHold, static_cast<uint16_t>(hold + 1));
    const int32_t t = qv::read_s32(rdram, kType10LiftTime);
    const int32_t v = qv::read_s32(rdram, kType10LiftSpeed);
    const int32_t now = type10_lift_height(t, v);
    qv::write_s32(rdram, kType10LiftBase, qv::read_s32(rdram, kType10LiftBase) + now);
    qv::write_s32(rdram, kType10LiftSpeed, now - type10_lift_height(t - 1, v) + kType10LiftBoost);
    qv::write_s32(rdram, kType10LiftTime, 1);
}

// The lift's flight: above the ground the lift channel shows the height; on
// landing faster than 60 with every wheel down it bounces, else it ends.
void type10_lift_flight(uint8_t* rdram, GuestCpuContext* ctx) {
    if (qv::read_u8(rdram, kType10LiftRunning) == 0) return;
    const uint32_t table = kType10Layout.channels;
    const int32_t t = qv::read_s32(rdram, kType10LiftTime);
    const int32_t v = qv::read_s32(rdram, kType10LiftSpeed);
    const int32_t height = qv::read_s32(rdram, kType10LiftBase) + type10_lift_height(t, v);
    if (height > 0) {
        const float phase = static_cast<float>(height) / gFloat_8030D9A0.get(rdram);
        ModuleFrame::channel_key(rdram, ctx, table, kType10LiftChannel, 0, phase > 1.0f ? 1.0f : phase);
        qv::write_s32(rdram, kType10LiftTime, t + 1);
        return;
    }
    const int32_t fall = type10_magnitude(type10_lift_height(t - 1, v) - type10_lift_height(t, v));
    if (fall > kType10LiftBounce && !GroundVehicleForm::airborne(rdram, kType10Row)) {
        qv::write_s32(rdram, kType10LiftBase, 0);
        qv::write_s32(rdram, kType10LiftSpeed, fall / 2);
        ModuleFrame::channel_key(rdram, ctx, table, kType10LiftChannel, 0, 0.0f);
        qv::write_s32(rdram, kType10LiftTime, 2);
        return;
    }
    qv::write_u8(rdram, kType10LiftRunning, 0);
    ModuleFrame::channel_key(rdram, ctx, table, kType10LiftChannel, 0, 0.0f);
}

}  // namespace

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address.
QV_GUEST_FUNCTION(0x802C9B90, func_802C9B90) {
    qv::KeepRegisters keep(ctx, kType10KeepAll);
    GroundVehicleForm::init(rdram, ctx, kType10Row, [&] {
        qv::write_f32(rdram, kType10Lean, kType10Rest);
        qv::write_u8(rdram, kType10BounceLatch, 0);
        qv::write_u8(rdram, kType10Unread, 50);
        qv::write_u8(rdram, kType10Cooldown, 0);
        gType10ProjectileCount.set(rdram, 0);
        qv::write_u8(rdram, kType10LiftRunning, 0);
        qv::write_u8(rdram, kType10GunSide, 0);
    });
    gByte_80364A6B.set(rdram, 1);
}

// Enter: the camera and the engine, then the drive, lift and lean channels
// held and the shot channels' modes.
QV_GUEST_FUNCTION(0x802C9F54, func_802C9F54) {
    qv::KeepRegisters keep(ctx, kType10KeepAll);
    GroundVehicleForm::enter(rdram, ctx, kType10Row);
    const uint32_t table = kType10Layout.channels;
    ModuleFrame::channel_modes(rdram, ctx, table, kType10DriveChannel, 0, 0, 0);
    ModuleFrame::channel_start(rdram, ctx, table, kType10DriveChannel, kType10Hold);
    for (uint32_t channel : {kType10LiftChannel, kType10LeanChannel}) {
        ModuleFrame::channel_modes(rdram, ctx, table, channel, 0, 0, 1);
        ModuleFrame::channel_start(rdram, ctx, table, channel, kType10Hold);
    }
    for (uint32_t channel : {kType10ShotChannelA, kType10ShotChannelB}) {
        ModuleFrame::channel_modes(rdram, ctx, table, channel, 8, 0, 0);
        ModuleFrame::channel_sub_part(rdram, ctx, table, channel, 1, 1.0f);
    }
}

// Exit check: v0 = 0 while a contact point is off the ground or the lift
// runs, else 1.
QV_GUEST_FUNCTION(0x802CA140, func_802CA140) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    GroundVehicleForm::exit_check(rdram, ctx, kType10Row);
    if (qv::read_u8(rdram, kType10LiftRunning) != 0) ctx->set_u32(qv::reg::v0, 0);
}

QV_GUEST_FUNCTION(0x802CA1AC, func_802CA1AC) {
    qv::KeepRegisters keep(ctx, kType10KeepAll);
    GroundVehicleForm::exit(rdram, ctx, kType10Row);
}

// Parked update: the parked pass never calls it; only the lookup reaches it.
QV_GUEST_FUNCTION(0x802CA1F8, func_802CA1F8) {
    qv::KeepRegisters keep(ctx, kType10KeepAll);
    GroundVehicleForm::parked(rdram, ctx, kType10Row);
}

QV_GUEST_FUNCTION(0x802CA308, func_802CA308) {
    qv::KeepRegisters keep(ctx, kType10KeepAll);
    GroundVehicleForm::trigger(rdram, ctx, kType10Row);
}

QV_GUEST_FUNCTION(0x802CA34C, func_802CA34C) {
    qv::KeepRegisters keep(ctx, kType10KeepAll);
    GroundVehicleForm::rider_board(rdram, ctx, kType10Row);
}

QV_GUEST_FUNCTION(0x802CA3D8, func_802CA3D8) {
    qv::KeepRegisters keep(ctx, kType10KeepAll);
    GroundVehicleForm::rider_update(rdram, ctx, kType10Row);
}

// Driven update: the form's frame with the bisector in the collision
// response, sound 12 on every hit frame, and its own building bounce with a
// latch against repeats.
QV_GUEST_FUNCTION(0x802CA4E0, func_802CA4E0) {
    qv::KeepRegisters keep(ctx, kType10KeepAll);
    GroundVehicleForm::DrivenSteps steps;
    steps.queried = [&](bool hit) { qv::write_s8(rdram, kType10FrameSound, hit ? kType10HitSound : kType10NoSound); };
    steps.bounce = [&] { type10_bounce(rdram); };
    steps.no_building = [&] { qv::write_u8(rdram, kType10BounceLatch, 0); };
    steps.after_publish = [&] {
        const int8_t sound = qv::read_s8(rdram, kType10FrameSound);
        if (sound >= 0) start_sound(rdram, ctx, static_cast<uint32_t>(sound));
    };
    GroundVehicleForm::driven(rdram, ctx, kType10Row, steps);
}

// Control step: puffs, the drive channel and engine pitch, marks, lean, gun
// and lift.
QV_GUEST_FUNCTION(0x802CAAFC, func_802CAAFC) {
    qv::KeepRegisters keep(ctx, kType10KeepAll);
    const uint32_t table = kType10Layout.channels;
    GroundVehicleForm::puffs(rdram, ctx, kType10Row);

    const int32_t v = type10_speed(rdram);
    ModuleFrame::channel_direction(rdram, ctx, table, kType10DriveChannel, v < 0 ? 1 : 0);
    ModuleFrame::channel_speed(rdram, ctx, table, kType10DriveChannel,
                               static_cast<uint32_t>(type10_magnitude(v) / kType10DriveDivisor));
    GroundVehicleForm::engine_pitch(rdram, ctx, kType10Row, kType10PitchShift);

    func_802CB224(rdram, ctx);

    const float lean = GroundVehicleForm::lean(rdram, ctx, qv::read_f32(rdram, kType10Lean), func_802CB3C8,
                                               kType10LeanDown, kType10LeanUp, kType10LeanRestStep);
    qv::write_f32(rdram, kType10Lean, lean);
    ModuleFrame::channel_key(rdram, ctx, table, kType10LeanChannel, 0, lean);

    type10_gun(rdram, ctx);
    type10_lift_hold(rdram, ctx);
    type10_lift_flight(rdram, ctx);
}

// Skid marks: one line behind the vehicle.
QV_GUEST_FUNCTION(0x802CB224, func_802CB224) {
    qv::KeepRegisters keep(ctx, kType10KeepAll);
    if (qv::read_u8(rdram, kType10Layout.motion + VehicleMotion::kSkidLatch) == 0) return;
    GroundVehicleForm::lay_marks(rdram, ctx, kType10Row, 3, 40, 0, 1);
}

// Lean limit into f0: s2 = 0 the low limit, 1 the high one.
QV_GUEST_FUNCTION(0x802CB3C8, func_802CB3C8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::fprs({0}));
    ctx->set_f32(qv::freg::f0,
                 GroundVehicleForm::lean_bound(rdram, kType10Row, kType10LeanReach, ctx->u32(qv::reg::s2) != 0));
}

QV_GUEST_FUNCTION(0x802CB42C, func_802CB42C) {
    qv::KeepRegisters keep(ctx, kType10KeepAll);
    GroundVehicleForm::draw(rdram, ctx, kType10Row);
}

// Turn rate into s3.
QV_GUEST_FUNCTION(0x802CB564, func_802CB564) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s3}));
    GroundVehicleForm::turn_rate(rdram, ctx, kType10Row);
}

QV_GUEST_FUNCTION(0x802CB5D8, func_802CB5D8) { GroundVehicleForm::ground_parameters(rdram, kType10Row); }

QV_GUEST_FUNCTION(0x802CB634, func_802CB634) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    ModuleFrame::save_snapshot(rdram, ctx, kType10Layout);
}

QV_GUEST_FUNCTION(0x802CB660, func_802CB660) {
    qv::KeepRegisters keep(ctx, kType10KeepAll);
    ModuleFrame::restore_snapshot(rdram, ctx, kType10Layout);
}
