// Vehicle type 5: a ground vehicle of the shared form with a lean that the
// D-pad works within a range growing with the speed, a steer part, a tilting
// part, two view channels framed by the angle to the camera, a looser grip
// on L or R, a screen effect while it skids, a collision sound, a bounce off
// buildings that halves the speed without locking the throttle, the level
// wrap and the stationary collision pass.
//
// Channels: 0 body pose, 1 wheels, 2 steer, 4 tilt, 5 lean; keyed: the two
// view channels. Every entry keeps gp and every general register it does
// not return.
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

constexpr VehicleInstance::Layout kType5Layout = *VehicleInstance::of_type(5);
constexpr uint32_t kType5Tilt = 0x803EEB50;           // f32: phase of channel 4, rest 0.5
constexpr uint32_t kType5Lean = 0x803EEB54;           // f32: phase of channel 5, rest 0.5
constexpr uint32_t kType5GripWord = 0x803EEB58;       // u16
constexpr uint32_t kType5ViewReference = 0x803EEB5C;  // u16: set at init
constexpr uint32_t kType5Steer = 0x803EEB5F;          // byte 0..100, rest 50
constexpr uint32_t kType5FrameSound = 0x803EEB61;     // s8: 12 after a world or object hit, -1 none
static_assert(kType5Layout.buffer2() + 4 == kType5Tilt);

// Game floats: the lean's steps down, up and back; the tilt's the same.
constexpr uint32_t kType5LeanDown = 0x8030D8E4, kType5LeanUp = 0x8030D8E8, kType5LeanRestStep = 0x8030D8EC;
constexpr uint32_t kType5TiltDown = 0x8030D8F0, kType5TiltUp = 0x8030D8F4, kType5TiltRestStep = 0x8030D8F8;

constexpr uint32_t kType5WheelChannel = 1, kType5SteerChannel = 2, kType5TiltChannel = 4, kType5LeanChannel = 5;
constexpr uint32_t kType5ViewKeyA = 0x802C2208, kType5ViewKeyB = 0x802C226C;
constexpr uint32_t kType5Hold = 0xFFFFFFFF;  // a channel start's -1
constexpr float kType5Rest = 0.5f;
constexpr float kType5LeanReach = 240.0f;   // the speed at which the lean has its whole range
constexpr uint32_t kType5BandMargin = 10;
constexpr int32_t kType5WheelDivisor = 14;
constexpr uint8_t kType5SteerRest = 50;
constexpr int32_t kType5Turn = 4096, kType5Wrap = 4095, kType5HalfTurn = 2048, kType5FrameWidth = 85;
constexpr int8_t kType5HitSound = 12, kType5NoSound = -1;
constexpr uint32_t kType5StationaryState = 64;  // the play state in which buildings go through the stationary pass
constexpr uint16_t kType5LooseGrip = 3200, kType5FirmGrip = 9000;
constexpr int32_t kType5MarkBase = 40, kType5MarkSpread = 20;

const qv::RegisterSet kType5KeepAll{};

// clang-format off
const GroundVehicleForm::Row kType5Row = {
    kType5Layout,
    kType5GripWord, 0x803EEB5A, 0x803EEB5E, 0x803EEB60, 0,
    {360, 360}, {380, 380},
    {-120, 0, 2,  0, 80, 6,  80, 100, 4,  100, 140, 2,  140, 220, 2},
    true,
    720, 720, 17000,
    100, 45, 45,
    5, 0,
    kType5FirmGrip, 8,
    {false, 0, 0, 6.0f, 0x8030D8FC},
    2.0f, 60, 2,
    0x80305D20, 1, 8, 100,
    0x8030D8E0,
    false, false,
    {80, 0, 80, 0, true},
    {400, -400, -400, -400, 5},
    {4, 1, {200000}},
    func_802B60BC, func_802B6C28, func_802B7168, func_802B7240, func_802B6294, func_802B7030,
    1, true, false, true,
};
// clang-format on

// The camera yaw as a 12-bit angle, rounded to nearest.
int32_t type5_camera_angle(const uint8_t* rdram) {
    return qv::round_w(gCameraYaw.get(rdram) * static_cast<float>(kType5Turn) / 360.0f);
}

int32_t type5_heading(const uint8_t* rdram) {
    return qv::read_u16(rdram, kType5Layout.motion + VehicleMotion::kHeading);
}

// The heading seen from the camera: heading plus the camera angle, less 4095
// when it reaches a turn.
int32_t type5_view_angle(const uint8_t* rdram) {
    const int32_t a = type5_heading(rdram) + type5_camera_angle(rdram);
    return a >= kType5Turn ? a - kType5Wrap : a;
}

// The view channels: the frame of the angle from the reference, folded into
// a half turn, 85 units a frame.
void type5_view_frames(uint8_t* rdram, GuestCpuContext* ctx) {
    int32_t a = type5_view_angle(rdram) - qv::read_u16(rdram, kType5ViewReference);
    if (a < 0) a += kType5Wrap;
    if (a >= kType5HalfTurn) a -= kType5HalfTurn;
    const uint32_t frame = static_cast<uint32_t>(a / kType5FrameWidth);
    GroundVehicleForm::keyed_key(rdram, ctx, kType5ViewKeyA, frame, 0.0f);
    GroundVehicleForm::keyed_key(rdram, ctx, kType5ViewKeyB, frame, 0.0f);
}

// While skidding the screen effect runs; otherwise the render flag ends it.
void type5_screen_effect(uint8_t* rdram, GuestCpuContext* ctx) {
    if (qv::read_u8(rdram, kType5Layout.motion + VehicleMotion::kSkidLatch) == 0) {
        func_802794A4(rdram, ctx);
        return;
    }
    func_802794F0(rdram, ctx);
    if (ctx->u32(qv::reg::v0) == 0) GroundVehicleForm::start_screen_effect(rdram, ctx);
}

// Between the part-animation pass and the draw: the screen effect, marks,
// puffs and the level wrap.
void type5_before_draw(uint8_t* rdram, GuestCpuContext* ctx) {
    type5_screen_effect(rdram, ctx);
    func_802B69F8(rdram, ctx);
    GroundVehicleForm::puffs(rdram, ctx, kType5Row);
    ctx->set_u32(qv::reg::v0, kType5Layout.x());
    ctx->set_u32(qv::reg::v1, kType5Layout.y());
    ctx->set_u32(qv::reg::a0, kType5Layout.z());
    func_802AC284(rdram, ctx);
}

// After the record update: the stationary pass, then the frame's collision sound.
void type5_frame_end(uint8_t* rdram, GuestCpuContext* ctx) {
    gHitListOwner.set(rdram, kType5Layout.channels);
    ctx->set_u32(qv::reg::v0, qv::read_u32(rdram, kType5Layout.x()));
    ctx->set_u32(qv::reg::v1, qv::read_u32(rdram, kType5Layout.y()));
    ctx->set_u32(qv::reg::a0, qv::read_u32(rdram, kType5Layout.z()));
    ctx->set_u32(qv::reg::a1, kType5Row.ignore_list);
    ctx->set_u32(qv::reg::t8, kType5Layout.type);
    func_802AC2A4(rdram, ctx);
    const int8_t sound = qv::read_s8(rdram, kType5FrameSound);
    if (sound >= 0) start_sound(rdram, ctx, static_cast<uint32_t>(sound));
}

}  // namespace

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address; the
// view reference is the heading seen from the camera.
QV_GUEST_FUNCTION(0x802B5900, func_802B5900) {
    qv::KeepRegisters keep(ctx, kType5KeepAll);
    GroundVehicleForm::init(rdram, ctx, kType5Row, [&] {
        qv::write_u8(rdram, kType5Steer, kType5SteerRest);
        qv::write_f32(rdram, kType5Tilt, kType5Rest);
        qv::write_f32(rdram, kType5Lean, kType5Rest);
    });
    qv::write_u16(rdram, kType5ViewReference, static_cast<uint16_t>(type5_view_angle(rdram)));
}

// Enter: wheels, steer (at rest), tilt, lean and the view channels held,
// the camera and the engine.
QV_GUEST_FUNCTION(0x802B5CD8, func_802B5CD8) {
    qv::KeepRegisters keep(ctx, kType5KeepAll);
    GroundVehicleForm::enter(rdram, ctx, kType5Row, [&] {
        const uint32_t table = kType5Layout.channels;
        ModuleFrame::channel_modes(rdram, ctx, table, kType5WheelChannel, 0, 0, 0);
        ModuleFrame::channel_start(rdram, ctx, table, kType5WheelChannel, kType5Hold);
        ModuleFrame::channel_modes(rdram, ctx, table, kType5SteerChannel, 0, 0, 1);
        ModuleFrame::channel_key(rdram, ctx, table, kType5SteerChannel, 0, kType5Rest);
        ModuleFrame::channel_start(rdram, ctx, table, kType5SteerChannel, kType5Hold);
        for (uint32_t channel : {kType5TiltChannel, kType5LeanChannel}) {
            ModuleFrame::channel_modes(rdram, ctx, table, channel, 0, 0, 1);
            ModuleFrame::channel_start(rdram, ctx, table, channel, kType5Hold);
        }
        GroundVehicleForm::keyed_hold(rdram, ctx, kType5ViewKeyA);
        GroundVehicleForm::keyed_hold(rdram, ctx, kType5ViewKeyB);
    });
}

// Exit check: v0 = 0 while a contact point is off the ground, else 1.
QV_GUEST_FUNCTION(0x802B5F04, func_802B5F04) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    GroundVehicleForm::exit_check(rdram, ctx, kType5Row);
}

QV_GUEST_FUNCTION(0x802B5F60, func_802B5F60) {
    qv::KeepRegisters keep(ctx, kType5KeepAll);
    GroundVehicleForm::exit(rdram, ctx, kType5Row);
}

QV_GUEST_FUNCTION(0x802B5FAC, func_802B5FAC) {
    qv::KeepRegisters keep(ctx, kType5KeepAll);
    GroundVehicleForm::parked(rdram, ctx, kType5Row);
}

QV_GUEST_FUNCTION(0x802B60BC, func_802B60BC) {
    qv::KeepRegisters keep(ctx, kType5KeepAll);
    GroundVehicleForm::trigger(rdram, ctx, kType5Row);
}

QV_GUEST_FUNCTION(0x802B6100, func_802B6100) {
    qv::KeepRegisters keep(ctx, kType5KeepAll);
    GroundVehicleForm::rider_board(rdram, ctx, kType5Row);
}

QV_GUEST_FUNCTION(0x802B618C, func_802B618C) {
    qv::KeepRegisters keep(ctx, kType5KeepAll);
    GroundVehicleForm::rider_update(rdram, ctx, kType5Row);
}

// Driven update: the form's frame with the drive input step, no throttle
// lock, the skid steps before the draw, the collision sound of the frame,
// and in play state 64 no buildings test (the stationary pass takes them).
QV_GUEST_FUNCTION(0x802B6294, func_802B6294) {
    qv::KeepRegisters keep(ctx, kType5KeepAll);
    GroundVehicleForm::DrivenSteps steps;
    steps.before_draw = [&] { type5_before_draw(rdram, ctx); };
    steps.queried = [&](bool hit) { qv::write_s8(rdram, kType5FrameSound, hit ? kType5HitSound : kType5NoSound); };
    steps.skips_buildings = [&] { return gLevelKind.get(rdram) == kType5StationaryState; };
    steps.after_publish = [&] { type5_frame_end(rdram, ctx); };
    GroundVehicleForm::driven(rdram, ctx, kType5Row, steps);
}

// Skid marks: stronger on the side the vehicle leans to.
QV_GUEST_FUNCTION(0x802B69F8, func_802B69F8) {
    qv::KeepRegisters keep(ctx, kType5KeepAll);
    if (qv::read_u8(rdram, kType5Layout.motion + VehicleMotion::kSkidLatch) == 0) return;
    const float lean = qv::read_f32(rdram, kType5Lean);
    const float off = lean - kType5Rest;
    const int32_t k = qv::round_w((off < 0.0f ? -off : off) * 2.0f * static_cast<float>(kType5MarkSpread));
    const int32_t more = kType5MarkBase + k, less = kType5MarkBase - k;
    const bool left = lean <= kType5Rest;
    GroundVehicleForm::lay_marks(rdram, ctx, kType5Row, 3, static_cast<uint32_t>(left ? less : more),
                                 static_cast<uint32_t>(left ? more : less), 0);
}

// Control step: view frames, lean, tilt, wheels with the engine pitch, steer.
QV_GUEST_FUNCTION(0x802B6C28, func_802B6C28) {
    qv::KeepRegisters keep(ctx, kType5KeepAll);
    const uint32_t table = kType5Layout.channels;
    type5_view_frames(rdram, ctx);

    const float lean = GroundVehicleForm::lean(rdram, ctx, qv::read_f32(rdram, kType5Lean), func_802B71DC,
                                               kType5LeanDown, kType5LeanUp, kType5LeanRestStep);
    qv::write_f32(rdram, kType5Lean, lean);
    ModuleFrame::channel_key(rdram, ctx, table, kType5LeanChannel, 0, lean);

    const float tilt = GroundVehicleForm::tilt(rdram, ctx, kType5BandMargin, qv::read_f32(rdram, kType5Tilt),
                                               kType5TiltDown, kType5TiltUp, kType5TiltRestStep);
    qv::write_f32(rdram, kType5Tilt, tilt);
    ModuleFrame::channel_key(rdram, ctx, table, kType5TiltChannel, 0, tilt);

    GroundVehicleForm::travel_channel(rdram, ctx, kType5Row, kType5WheelChannel, kType5WheelDivisor);

    const uint8_t steer = GroundVehicleForm::side_value(rdram, qv::read_u8(rdram, kType5Steer));
    qv::write_u8(rdram, kType5Steer, steer);
    ModuleFrame::channel_key(rdram, ctx, table, kType5SteerChannel, 0, static_cast<float>(steer) / 100.0f);
}

QV_GUEST_FUNCTION(0x802B7030, func_802B7030) {
    qv::KeepRegisters keep(ctx, kType5KeepAll);
    GroundVehicleForm::draw(rdram, ctx, kType5Row);
}

// Turn rate into s3.
QV_GUEST_FUNCTION(0x802B7168, func_802B7168) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s3}));
    GroundVehicleForm::turn_rate(rdram, ctx, kType5Row);
}

// Lean bound into f0: s2 = 0 the low bound, 1 the high one.
QV_GUEST_FUNCTION(0x802B71DC, func_802B71DC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::fprs({0}));
    ctx->set_f32(qv::freg::f0, GroundVehicleForm::lean_bound(rdram, kType5Row, kType5LeanReach, ctx->u32(qv::reg::s2) != 0));
}

// Ground parameters, and the grip: loose while L or R is held.
QV_GUEST_FUNCTION(0x802B7240, func_802B7240) {
    GroundVehicleForm::ground_parameters(rdram, kType5Row);
    const bool trigger = DrivingInput::held(rdram, DrivingInput::kL) || DrivingInput::held(rdram, DrivingInput::kR);
    qv::write_u16(rdram, kType5GripWord, trigger ? kType5LooseGrip : kType5FirmGrip);
}

QV_GUEST_FUNCTION(0x802B72DC, func_802B72DC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    ModuleFrame::save_snapshot(rdram, ctx, kType5Layout);
}

QV_GUEST_FUNCTION(0x802B7308, func_802B7308) {
    qv::KeepRegisters keep(ctx, kType5KeepAll);
    ModuleFrame::restore_snapshot(rdram, ctx, kType5Layout);
}
