// Vehicle type 6: a machine that stays where it was placed while the player
// works its boom (A and B), its turntable (the D-pad) and its tool (L or R).
// Other vehicles can ride on it; its faces follow its pose.
//
// Channels: 0 base pose, 2 tool action, 4 turntable, 5 boom. Every entry
// keeps gp and every general register it does not return.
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

using ModuleFrame::channel_direction;
using ModuleFrame::channel_read;
using ModuleFrame::channel_speed;
using ModuleFrame::channel_start;

constexpr qv::GuestVar<float> gFloat_8030D930{0x8030D930};  // boom upper limit on channel 5's phase
constexpr qv::GuestVar<float> gFloat_8030D934{0x8030D934};  // boom lower limit
constexpr uint32_t kVehicleType6IgnoreList = 0x80305DF0;

constexpr uint32_t kVehicleType6 = 6;
constexpr uint32_t kVehicleType6Scale = 7000;
constexpr uint32_t kToolChannel = 2, kTurntableChannel = 4, kBoomChannel = 5;
constexpr uint32_t kVehicleType6Loop = 0xFFFF;
constexpr uint32_t kBoomSound = 111, kTurntableSound = 110, kToolSound = 109;
constexpr uint32_t kToolLevel = 17;
constexpr uint32_t kToolEndKey = 1;

const qv::RegisterSet kVehicleType6KeepAll{};

bool held(const uint8_t* rdram, uint32_t flag) { return DrivingInput::held(rdram, flag); }
constexpr uint32_t kDpadLeft = InputState::kButtonFlags + 0, kDpadRight = InputState::kButtonFlags + 1;
constexpr uint32_t kA = InputState::kAFlag, kB = InputState::kAFlag + 1;

// Starts `id` into its handle word unless one plays there already.
void start_once(uint8_t* rdram, GuestCpuContext* ctx, uint32_t id, uint32_t handle) {
    if (qv::read_u32(rdram, handle) == 0) start_sound(rdram, ctx, id, handle);
}
// Stops the sound in its handle word when there is one; the player clears the word.
void stop_held(uint8_t* rdram, GuestCpuContext* ctx, uint32_t handle) {
    const uint32_t instance = qv::read_u32(rdram, handle);
    if (instance != 0) qv::call_guest(rdram, ctx, func_802608C8, instance);
}

// One moving part: forward, back, or still with its sound stopped.
void move_part(uint8_t* rdram, GuestCpuContext* ctx, uint32_t channel, int direction, uint32_t id, uint32_t handle) {
    if (direction < 0) {
        channel_speed(rdram, ctx, Type6Instance::kLayout.channels, channel, 0);
        stop_held(rdram, ctx, handle);
        return;
    }
    channel_direction(rdram, ctx, Type6Instance::kLayout.channels, channel, static_cast<uint32_t>(direction));
    channel_speed(rdram, ctx, Type6Instance::kLayout.channels, channel, 1);
    start_once(rdram, ctx, id, handle);
}

void set_busy(uint8_t* rdram, bool busy) { qv::write_u8(rdram, Type6Instance::kToolBusy, busy ? 1 : 0); }
bool busy(const uint8_t* rdram) { return qv::read_u8(rdram, Type6Instance::kToolBusy) != 0; }

// The tool action runs (again) to its end key.
void force_tool(uint8_t* rdram, GuestCpuContext* ctx) {
    channel_direction(rdram, ctx, Type6Instance::kLayout.channels, kToolChannel, 0);
    channel_start(rdram, ctx, Type6Instance::kLayout.channels, kToolChannel, 1);
    set_busy(rdram, true);
}

// Once channel 2 stops, the tool is free and its sound stops.
void tool_end_test(uint8_t* rdram, GuestCpuContext* ctx) {
    if (channel_read(rdram, ctx, Type6Instance::kLayout.channels, kToolChannel).running) return;
    set_busy(rdram, false);
    stop_held(rdram, ctx, Type6Instance::kToolSound);
}

}  // namespace

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address.
QV_GUEST_FUNCTION(0x802BAD80, func_802BAD80) {
    qv::KeepRegisters keep(ctx, kVehicleType6KeepAll);
    const ModuleFrame::InitConstants constants{Type6Instance::kLayout, 0, {80, 80}, {90, 90}, nullptr, kVehicleType6Scale, 150, 45, 45,
                                               func_802BB274};
    ModuleFrame::init(rdram, ctx, constants, [&] {
        set_busy(rdram, false);
        qv::write_u8(rdram, Type6Instance::kBlocked, 0);
    });
}

// Enter: the camera; the tool set up but not started, the turntable and the
// boom running without a rate until the control step gives them one.
QV_GUEST_FUNCTION(0x802BB054, func_802BB054) {
    qv::KeepRegisters keep(ctx, kVehicleType6KeepAll);
    ctx->set_u32(qv::reg::gp, Type6Instance::kLayout.motion);
    ModuleFrame::boarding_camera(rdram, ctx, kVehicleType6);  // no engine sound
    const uint32_t table = Type6Instance::kLayout.channels;
    ModuleFrame::channel_modes(rdram, ctx, table, kToolChannel, 1, 0, 1);
    ModuleFrame::channel_modes(rdram, ctx, table, kTurntableChannel, 0, 0, 0);
    channel_start(rdram, ctx, table, kTurntableChannel, kVehicleType6Loop);
    ModuleFrame::channel_modes(rdram, ctx, table, kBoomChannel, 0, 0, 1);
    channel_start(rdram, ctx, table, kBoomChannel, kVehicleType6Loop);
}

// Exit check: v0 = 1 unless the tool is busy.
QV_GUEST_FUNCTION(0x802BB170, func_802BB170) {
    ctx->set_u32(qv::reg::v0, busy(rdram) ? 0 : 1);
}

// Exit: both buffers hold the final pose; the turntable's, the boom's and
// the tool's sounds stop, in that order.
QV_GUEST_FUNCTION(0x802BB1A0, func_802BB1A0) {
    qv::KeepRegisters keep(ctx, kVehicleType6KeepAll);
    ModuleFrame::hold_final_pose(rdram, ctx, Type6Instance::kLayout);
    for (uint32_t handle : {Type6Instance::kTurntableSound, Type6Instance::kBoomSound, Type6Instance::kToolSound}) {
        stop_held(rdram, ctx, handle);
    }
}

// Trigger volumes at the position.
QV_GUEST_FUNCTION(0x802BB230, func_802BB230) {
    qv::KeepRegisters keep(ctx, kVehicleType6KeepAll);
    ModuleFrame::trigger_volumes(rdram, ctx, Type6Instance::kLayout, kVehicleType6);
}

// Driven update: the machine stays put; it collides every frame without
// deflection, and never updates its record.
QV_GUEST_FUNCTION(0x802BB274, func_802BB274) {
    qv::KeepRegisters keep(ctx, kVehicleType6KeepAll);
    const uint32_t motion = Type6Instance::kLayout.motion;
    ctx->set_u32(qv::reg::gp, motion);
    func_802BB230(rdram, ctx);
    if (qv::read_u8(rdram, motion + VehicleMotion::kModuleByte154) == 0) func_802BB4C0(rdram, ctx);

    ctx->set_u32(qv::reg::t8, kVehicleType6);
    ctx->set_u32(qv::reg::t0, qv::read_u32(rdram, Type6Instance::kLayout.x()));
    ctx->set_u32(qv::reg::t1, qv::read_u32(rdram, Type6Instance::kLayout.z()));
    ctx->set_u32(qv::reg::t3, motion + VehicleMotion::kOuterOffsets);
    ctx->set_u32(qv::reg::s7, motion + VehicleMotion::kHeightHistory);
    ctx->set_u32(qv::reg::s4, motion + VehicleMotion::kHeading);
    func_802A92C8(rdram, ctx);

    ModuleFrame::animate(rdram, ctx, Type6Instance::kLayout, func_802BB8B8);
    qv::write_u8(rdram, Type6Instance::kBlocked, 0);

    ctx->set_u32(qv::reg::v0, qv::read_u32(rdram, Type6Instance::kLayout.x()));
    ctx->set_u32(qv::reg::v1, qv::read_u32(rdram, Type6Instance::kLayout.y()));
    ctx->set_u32(qv::reg::a0, qv::read_u32(rdram, Type6Instance::kLayout.z()));
    ctx->set_u32(qv::reg::a1, kVehicleType6IgnoreList);
    ctx->set_u32(qv::reg::a2, 0);
    ctx->set_u32(qv::reg::a3, 0);
    ctx->set_u32(qv::reg::t1, 0);
    ctx->set_u32(qv::reg::t3, 0);
    ctx->set_u32(qv::reg::t8, kVehicleType6);
    func_8029A800(rdram, ctx);
    ctx->set_u32(qv::reg::t8, kVehicleType6);
    func_8029C52C(rdram, ctx);
    func_8029C5EC(rdram, ctx);
    ModuleFrame::buildings(rdram, ctx, Type6Instance::kLayout, kVehicleType6);
    func_8029AA10(rdram, ctx);
    if (ModuleFrame::query_contact(rdram)) qv::write_u8(rdram, Type6Instance::kBlocked, 1);

    ModuleFrame::player_copies(rdram, Type6Instance::kLayout, 0);
}

// Control step: a touch in the last frame stops boom and turntable and forces
// the tool; else the boom, the turntable and the tool follow the buttons.
QV_GUEST_FUNCTION(0x802BB4C0, func_802BB4C0) {
    qv::KeepRegisters keep(ctx, kVehicleType6KeepAll);
    const uint32_t table = Type6Instance::kLayout.channels;
    if (qv::read_u8(rdram, Type6Instance::kBlocked) == 1) {
        channel_speed(rdram, ctx, table, kBoomChannel, 0);
        channel_speed(rdram, ctx, table, kTurntableChannel, 0);
        force_tool(rdram, ctx);
        tool_end_test(rdram, ctx);
        return;
    }

    // A at the upper limit falls through to B.
    const float boom = channel_read(rdram, ctx, table, kBoomChannel).phase;
    int boom_direction = -1;
    if (held(rdram, kA) && !(boom > gFloat_8030D930.get(rdram))) {
        boom_direction = 0;
    } else if (held(rdram, kB) && !(boom < gFloat_8030D934.get(rdram))) {
        boom_direction = 1;
    }
    move_part(rdram, ctx, kBoomChannel, boom_direction, kBoomSound, Type6Instance::kBoomSound);

    const int turn = held(rdram, kDpadLeft) ? 0 : held(rdram, kDpadRight) ? 1 : -1;
    move_part(rdram, ctx, kTurntableChannel, turn, kTurntableSound, Type6Instance::kTurntableSound);

    func_802BB868(rdram, ctx);
    if (ctx->u32(qv::reg::v0) == 1) {
        const ModuleFrame::ChannelState tool = channel_read(rdram, ctx, table, kToolChannel);
        if (!(tool.key == kToolEndKey && qv::round_w(tool.phase * 100.0f) == 100)) force_tool(rdram, ctx);
    } else if (!busy(rdram) && (held(rdram, DrivingInput::kL) || held(rdram, DrivingInput::kR))) {
        start_once(rdram, ctx, kToolSound, Type6Instance::kToolSound);
        channel_start(rdram, ctx, table, kToolChannel, 1);
        set_busy(rdram, true);
        return;
    }
    tool_end_test(rdram, ctx);
}

// Tool over a surface: on level 17 only, v0 = 1 when a level triangle lies
// under the tool box's centre, else 0.
QV_GUEST_FUNCTION(0x802BB868, func_802BB868) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    uint32_t found = 0;
    if (gCurrentLevel.get(rdram) == kToolLevel) {
        func_8029C6E4(rdram, ctx);
        if (ctx->u32(qv::reg::s4) == 1) {
            ctx->set_u32(qv::reg::t0, ctx->u32(qv::reg::s0));
            ctx->set_u32(qv::reg::t2, ctx->u32(qv::reg::s1));
            ctx->set_u32(qv::reg::t1, ctx->u32(qv::reg::s2));
            func_802AC0BC(rdram, ctx);
            found = ctx->u32(qv::reg::a1) == 1 ? 1 : 0;
        }
    }
    ctx->set_u32(qv::reg::v0, found);
}

// Draw: upright at its heading, then its moving surfaces and its faces.
QV_GUEST_FUNCTION(0x802BB8B8, func_802BB8B8) {
    qv::KeepRegisters keep(ctx, kVehicleType6KeepAll);
    ModuleFrame::draw(rdram, ctx, Type6Instance::kLayout, kVehicleType6Scale, true);
    ModuleFrame::carried_faces(rdram, ctx, Type6Instance::kLayout, kVehicleType6);
}
