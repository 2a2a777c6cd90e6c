// Vehicle type 7: it cannot steer; the throttle moves it along its heading,
// on a level's straight track line its x follows the line, and a touch at
// either end box bounces it back. A button puffs effects from both ends, L
// and R sound the horn, and the draw reports whether its face group is whole.
//
// Every entry keeps gp and every general register it does not return.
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


constexpr uint32_t kIgnoreList = 0x80305E00;
constexpr uint32_t kPuffSprite = 0x802C2984;
constexpr uint32_t kPuffScale = 40000;

constexpr uint32_t kType = 7;
constexpr uint32_t kScale = 15000;
constexpr uint32_t kHornSound = 33, kPuffSound = 41;
constexpr int16_t kBounceSpeed = 40;
constexpr int32_t kBounceDebounce = 6;
constexpr int32_t kFramesAtInit = 999999;
constexpr uint32_t kFrontBox = 2, kRearBox = 3;

// clang-format off
constexpr int16_t kBands[15] = {-180, 0, 1,  0, 80, 1,  80, 140, 1,  140, 190, 1,  190, 250, 1};
// clang-format on

const qv::RegisterSet kKeepAll{};

int16_t motion_speed(const uint8_t* rdram) { return qv::read_s16(rdram, Type7Instance::kLayout.motion + VehicleMotion::kSpeed); }

// On a track line, x from the line at the z this frame started from; a line
// whose ends share z gives no ratio and leaves the advanced x.
int32_t track_x(uint8_t* rdram, int32_t advanced_x) {
    if (gByte_803EFEC8.get(rdram) == 0) return advanced_x;
    const int32_t x0 = qv::read_s32(rdram, gWord_803EFEB0.at(0)), z0 = qv::read_s32(rdram, gWord_803EFEB0.at(1));
    const int32_t x1 = qv::read_s32(rdram, gWord_803EFEB0.at(2)), z1 = qv::read_s32(rdram, gWord_803EFEB0.at(3));
    if (z1 == z0) return advanced_x;
    const int32_t z = qv::read_s32(rdram, Type7Instance::kLayout.z());
    const float f = static_cast<float>(qv::sub32(z, z0)) / static_cast<float>(qv::sub32(z1, z0));
    const int32_t x = qv::add32(x0, qv::round_w(static_cast<float>(qv::sub32(x1, x0)) * f));
    qv::write_s32(rdram, Type7Instance::kLayout.x(), x);
    return x;
}

bool box_hit(uint8_t* rdram, GuestCpuContext* ctx, uint32_t box) {
    ctx->set_u32(qv::reg::v0, box);
    func_802BCD80(rdram, ctx);
    return ctx->u32(qv::reg::v1) == 1;
}

// A hit at one end bounces the vehicle away from it, unless the other end
// was hit less than 6 frames ago; both ends at once stop it.
void bounce(uint8_t* rdram, GuestCpuContext* ctx) {
    if (!ModuleFrame::query_hit(rdram)) return;
    const bool front = box_hit(rdram, ctx, kFrontBox);
    const bool rear = box_hit(rdram, ctx, kRearBox);
    int16_t speed = motion_speed(rdram);
    if (front && rear) {
        speed = 0;
    } else if (front) {
        qv::write_s32(rdram, Type7Instance::kBox2Frames, 0);
        speed = qv::read_s32(rdram, Type7Instance::kBox3Frames) >= kBounceDebounce ? kBounceSpeed : 0;
    } else if (rear) {
        qv::write_s32(rdram, Type7Instance::kBox3Frames, 0);
        speed = qv::read_s32(rdram, Type7Instance::kBox2Frames) >= kBounceDebounce ? -kBounceSpeed : 0;
    }
    qv::write_s16(rdram, Type7Instance::kLayout.motion + VehicleMotion::kSpeed, speed);
}

void puff(uint8_t* rdram, GuestCpuContext* ctx) {
    for (uint32_t box : {kFrontBox, kRearBox}) {
        ctx->set_u32(qv::reg::t0, kPuffSprite);
        ctx->set_u32(qv::reg::t1, kPuffScale);
        ctx->set_u32(qv::reg::t2, 1);
        ctx->set_u32(qv::reg::t3, kType);
        ctx->set_u32(qv::reg::t4, box);
        ctx->set_u32(qv::reg::t5, 1);
        ctx->set_u32(qv::reg::s5, 0);
        ctx->set_u32(qv::reg::a3, 0);
        func_802A6274(rdram, ctx);
    }
    start_sound(rdram, ctx, kPuffSound);
}

}  // namespace

// Init: t7, s3, s0 = x, y, z, s1 = heading, s2 = model data address.
QV_GUEST_FUNCTION(0x802BBA60, func_802BBA60) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    const ModuleFrame::InitConstants constants{Type7Instance::kLayout, 0, {80, 80}, {90, 90}, kBands, kScale, 150, 45, 45,
                                               func_802BBEB8};
    ModuleFrame::init(rdram, ctx, constants, [&] {
        qv::write_s32(rdram, Type7Instance::kBox3Frames, kFramesAtInit);
        qv::write_s32(rdram, Type7Instance::kBox2Frames, kFramesAtInit);
        qv::write_u8(rdram, Type7Instance::kPuffCooldown, 0);
        qv::write_u8(rdram, Type7Instance::kSpare, 0);
    });
}

// Enter: the camera and the engine.
QV_GUEST_FUNCTION(0x802BBDC8, func_802BBDC8) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    ctx->set_u32(qv::reg::gp, Type7Instance::kLayout.motion);
    ModuleFrame::boarding_camera(rdram, ctx, kType);  // engine sound 32
}

// Exit check of types 7, 11, 17 and 18: v0 = 1, leaving is always allowed.
QV_GUEST_FUNCTION(0x802BBE10, func_802BBE10) { ctx->set_u32(qv::reg::v0, 1); }
QV_GUEST_ALIAS(0x802C8AF0, func_802BBE10);

// Exit: both buffers hold the final pose, the sounds stop; the speed stays.
QV_GUEST_FUNCTION(0x802BBE2C, func_802BBE2C) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    ctx->set_u32(qv::reg::gp, Type7Instance::kLayout.motion);
    ModuleFrame::exit(rdram, ctx, Type7Instance::kLayout);
}

// Trigger volumes at the position.
QV_GUEST_FUNCTION(0x802BBE74, func_802BBE74) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    ModuleFrame::trigger_volumes(rdram, ctx, Type7Instance::kLayout, kType);
}

// Driven update.
QV_GUEST_FUNCTION(0x802BBEB8, func_802BBEB8) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    const uint32_t motion = Type7Instance::kLayout.motion;
    ctx->set_u32(qv::reg::gp, motion);
    func_802BBE74(rdram, ctx);
    const bool initialising = qv::read_u8(rdram, motion + VehicleMotion::kModuleByte154) != 0;
    if (!initialising) func_802BC2C8(rdram, ctx);
    func_802BC578(rdram, ctx);

    ModuleFrame::DriveConstants drive = ModuleFrame::throttle_only_drive(kType);
    drive.track_x = track_x;
    ModuleFrame::drive(rdram, ctx, Type7Instance::kLayout, drive);
    ModuleFrame::animate(rdram, ctx, Type7Instance::kLayout, func_802BC3D0);

    for (uint32_t counter : {Type7Instance::kBox3Frames, Type7Instance::kBox2Frames}) {
        qv::write_s32(rdram, counter, qv::add32(qv::read_s32(rdram, counter), 1));
    }
    if (!initialising) {
        ModuleFrame::collide(rdram, ctx, Type7Instance::kLayout, {kIgnoreList, 0, 0, 0, 0, 0, kType});
        bounce(rdram, ctx);
    }
    ModuleFrame::publish(rdram, ctx, Type7Instance::kLayout, kType);
}

// Control step: the puff button (A below speed 1, else B or Z) every second
// frame while held, the engine pitch and the horn.
QV_GUEST_FUNCTION(0x802BC2C8, func_802BC2C8) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    const int16_t speed = motion_speed(rdram);
    const uint8_t cooldown = qv::read_u8(rdram, Type7Instance::kPuffCooldown);
    if (cooldown == 0) {
        const uint32_t button = speed < 1 ? InputState::kAFlag : InputState::kBOrZ;
        if (DrivingInput::held(rdram, button)) {
            puff(rdram, ctx);
            qv::write_u8(rdram, Type7Instance::kPuffCooldown, 1);
        }
    } else {
        qv::write_u8(rdram, Type7Instance::kPuffCooldown, static_cast<uint8_t>(cooldown - 1));
    }
    const int32_t level = speed >> 4;
    ctx->set_s32(qv::reg::s5, level < 0 ? -level : level);
    func_802C4584(rdram, ctx);
    ctx->set_u32(qv::reg::a1, kHornSound);
    func_802C4724(rdram, ctx);
}

// Ground parameters of types 7, 11, 17 and 18.
QV_GUEST_FUNCTION(0x802BC578, func_802BC578) { ModuleFrame::ground_parameters(rdram, 2.0f, 60, 4); }
QV_GUEST_ALIAS(0x802C9B30, func_802BC578);

// Draw: upright at its heading, its moving surfaces and faces, then whether
// every face of group 7 is on.
QV_GUEST_FUNCTION(0x802BC3D0, func_802BC3D0) {
    qv::KeepRegisters keep(ctx, kKeepAll);
    ModuleFrame::draw(rdram, ctx, Type7Instance::kLayout, kScale, true);
    ModuleFrame::carried_faces(rdram, ctx, Type7Instance::kLayout, kType);
    ctx->set_u32(qv::reg::v0, kType);
    func_8029DC14(rdram, ctx);
    gGroup7Complete.set(rdram, static_cast<uint8_t>(ctx->u32(qv::reg::v1)));
}
