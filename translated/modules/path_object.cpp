// The path object (level object C, kind 253) of the three objective levels:
// built like a vehicle module but without ground contact, collision or
// driving. Each frame the objective path routine moves and turns it and may
// post an event; the object plays the event (sounds, camera shake, smoke and
// fire effects), keeps a loop sound whose volume follows the camera's
// distance, plays an impact sound when each of three model points first
// reaches the ground, and draws itself.
//
// Channels: 0 body pose, 1 started by event 2, 2 a two-position part set by
// the variant. Every entry keeps every general register.
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_frame.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace Path = PathObjectInstance;
using ModuleFrame::channel_key;
using ModuleFrame::channel_modes;
using ModuleFrame::channel_start;
using qv::reg::a0;
using qv::reg::a1;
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

const qv::RegisterSet kPathKeepAll{};

constexpr uint32_t kPathKind = 253;
constexpr uint32_t kPathScale = 71000;
constexpr uint32_t kPathLoop = 0xFFFFFFFF;
constexpr uint32_t kPathEventChannel = 1, kPathPartChannel = 2;
constexpr int16_t kPathLoopSound = 106;
constexpr uint32_t kPathVolumeEvent = 8;
constexpr int32_t kPathQuietDistance = 12800;
constexpr uint32_t kPathSingleEffect = 0x802C28E4;
constexpr uint32_t kPathTripleEffect = 0x802C3804;
constexpr uint8_t kPathEffectEvery = 4;  // frames between two starts of an effect
constexpr uint32_t kPathPointList = 0;   // model data words: offsets of the point list and its end
constexpr uint32_t kPathPointListEnd = 4;

enum PathEvent : uint8_t { kPathEventChannelOne = 2, kPathEventSound = 3, kPathEventFire = 11, kPathEventLoop = 12,
                           kPathEventSmokeOff = 13 };

uint32_t path_model_section(const uint8_t* rdram, uint32_t word) {
    const uint32_t model = qv::read_u32(rdram, Path::kLayout.model);
    return model + qv::read_u32(rdram, model + word);
}

void path_sound(uint8_t* rdram, GuestCpuContext* ctx, int16_t id, uint32_t handle = 0) {
    qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), static_cast<int32_t>(id), handle);
}

// A sprite effect placed once at point `point` of the object's points.
void path_effect(uint8_t* rdram, GuestCpuContext* ctx, uint32_t record, uint32_t size, uint32_t point) {
    ctx->set_u32(t0, record);
    ctx->set_u32(t1, size);
    ctx->set_u32(t2, 1);
    ctx->set_u32(t3, kPathKind);
    ctx->set_u32(t4, point);
    ctx->set_u32(t5, 1);
    ctx->set_u32(a3, 0);
    ctx->set_u32(s5, 0);
    func_802A6274(rdram, ctx);
}

// Counts an effect's countdown: true on the frames it starts (every fifth).
bool path_effect_due(uint8_t* rdram, uint32_t countdown) {
    const uint8_t left = qv::read_u8(rdram, countdown);
    if (left != 0) {
        qv::write_u8(rdram, countdown, static_cast<uint8_t>(left - 1));
        return false;
    }
    qv::write_u8(rdram, countdown, kPathEffectEvery);
    return true;
}

}  // namespace

// Init, s2 = the model data: buffers, channels, the variant's part and loop
// sound, the object-type record and the objective, then one update.
QV_GUEST_FUNCTION(0x802D2570, func_802D2570) {
    qv::KeepRegisters keep(ctx, kPathKeepAll);
    const uint32_t model = ctx->u32(qv::reg::s2);
    const ModuleFrame::Buffers buffers = ModuleFrame::register_model(rdram, ctx, Path::kLayout, model, 0);

    ctx->set_u32(gp, Path::kLayout.motion);
    qv::write_u16(rdram, Path::kLayout.motion + VehicleMotion::kHeading, 0);
    qv::write_u16(rdram, Path::kLayout.motion + VehicleMotion::kTravelDirection, 0);
    qv::write_s16(rdram, Path::kLayout.motion + VehicleMotion::kSpeed, 0);
    for (uint32_t flag : {Path::kImpactPlayed, Path::kImpactPlayed + 1, Path::kImpactPlayed + 2, Path::kTripleCountdown,
                          Path::kTripleOn, Path::kSingleOn, Path::kSingleCountdown, Path::kShakeOn}) {
        qv::write_u8(rdram, flag, 0);
    }

    ModuleFrame::first_pose(rdram, ctx, Path::kLayout.channels, model, buffers);

    const uint8_t variant = gRouteEndAction.get(rdram);
    if (variant == 1) {
        channel_key(rdram, ctx, Path::kLayout.channels, kPathPartChannel, 0, 0.0f);
    } else if (variant == 0) {
        path_sound(rdram, ctx, kPathLoopSound, Path::kLoopSound);
        qv::call_guest(rdram, ctx, func_80260AB8, qv::result_u32(ctx), kPathVolumeEvent, 0u);
        channel_key(rdram, ctx, Path::kLayout.channels, kPathPartChannel, 1, 0.0f);
    }
    channel_modes(rdram, ctx, Path::kLayout.channels, kPathPartChannel, 0, 0, 1);
    channel_start(rdram, ctx, Path::kLayout.channels, kPathPartChannel, kPathLoop);
    ModuleFrame::channel_speed(rdram, ctx, Path::kLayout.channels, kPathEventChannel, 0);
    ModuleFrame::channel_direction(rdram, ctx, Path::kLayout.channels, kPathEventChannel, 0);
    channel_key(rdram, ctx, Path::kLayout.channels, kPathEventChannel, 0, 0.0f);
    ctx->set_u32(a0, Path::kLayout.channels);
    ctx->set_u32(v0, kPathEventChannel);
    ctx->set_u32(v1, 1);
    func_802A040C(rdram, ctx);
    channel_start(rdram, ctx, Path::kLayout.channels, kPathEventChannel, kPathLoop);

    qv::call_guest(rdram, ctx, func_80258230, kPathKind, 120u, 45u, 45u);
    func_80268F54(rdram, ctx);

    ctx->set_u32(gp, Path::kLayout.motion);
    qv::write_u8(rdram, Path::kLayout.motion + VehicleMotion::kModuleByte154, 1);
    func_802D291C(rdram, ctx);
    qv::write_u8(rdram, Path::kLayout.motion + VehicleMotion::kModuleByte154, 0);

    ModuleFrame::copy_body_matrix(rdram, ctx, buffers, model);
}

// Update: the objective path step, then (after the first) the loop volume and
// the events; the animation pass and the draw.
QV_GUEST_FUNCTION(0x802D291C, func_802D291C) {
    qv::KeepRegisters keep(ctx, kPathKeepAll);
    ctx->set_u32(gp, Path::kLayout.motion);
    func_802D2A40(rdram, ctx);
    if (qv::read_u8(rdram, Path::kLayout.motion + VehicleMotion::kModuleByte154) == 0) {
        func_802D2A74(rdram, ctx);
        func_802D2C20(rdram, ctx);
    }
    ModuleFrame::animate(rdram, ctx, Path::kLayout, func_802D2FA4);
}

// Objective step: the objective path routine moves and turns the object and
// sets its event byte.
QV_GUEST_FUNCTION(0x802D2A40, func_802D2A40) {
    qv::KeepRegisters keep(ctx, kPathKeepAll);
    func_80269258(rdram, ctx);
}

// Loop volume: full within 12800 units of the camera, a quarter of a unit
// less per unit beyond, never below 0.
QV_GUEST_FUNCTION(0x802D2A74, func_802D2A74) {
    qv::KeepRegisters keep(ctx, kPathKeepAll);
    const uint32_t handle = qv::read_u32(rdram, Path::kLoopSound);
    if (handle == 0) return;
    ctx->set_s32(t3, qv::read_s32(rdram, gCameraEye.at(0)) >> 11);
    ctx->set_s32(t4, qv::read_s32(rdram, gCameraEye.at(1)) >> 11);
    ctx->set_s32(t5, qv::read_s32(rdram, gCameraEye.at(2)) >> 11);
    ctx->set_u32(t6, qv::read_u32(rdram, Path::kLayout.x()));
    ctx->set_u32(t7, qv::read_u32(rdram, Path::kLayout.y()));
    ctx->set_u32(s0, qv::read_u32(rdram, Path::kLayout.z()));
    func_802ABCDC(rdram, ctx);
    const int32_t beyond = std::max(0, ctx->s32(s1) - kPathQuietDistance);
    const int32_t volume = std::max(0, 32767 - (beyond >> 2));
    qv::call_guest(rdram, ctx, func_80260AB8, handle, kPathVolumeEvent, volume);
}

// Events: the one the objective path posted this frame, the impact sounds of
// points 1 to 3, the camera shake and the two effects.
QV_GUEST_FUNCTION(0x802D2C20, func_802D2C20) {
    qv::KeepRegisters keep(ctx, kPathKeepAll);
    switch (gRouteEvent.get(rdram)) {
    case kPathEventChannelOne:
        ModuleFrame::channel_speed(rdram, ctx, Path::kLayout.channels, kPathEventChannel, 1);
        ModuleFrame::channel_direction(rdram, ctx, Path::kLayout.channels, kPathEventChannel, 0);
        channel_start(rdram, ctx, Path::kLayout.channels, kPathEventChannel, 1);
        path_sound(rdram, ctx, 102);
        break;
    case kPathEventSound:
        path_sound(rdram, ctx, 120);
        break;
    case kPathEventFire:
        qv::write_u8(rdram, Path::kTripleOn, 1);
        qv::write_u8(rdram, Path::kShakeOn, 1);
        qv::write_u8(rdram, Path::kSingleOn, 1);
        path_sound(rdram, ctx, 131);
        break;
    case kPathEventLoop:
        // A loop still playing keeps playing: only its handle is replaced.
        path_sound(rdram, ctx, 127, Path::kLoopSound);
        qv::write_u8(rdram, Path::kShakeOn, 0);
        break;
    case kPathEventSmokeOff:
        qv::write_u8(rdram, Path::kSingleOn, 0);
        break;
    default:
        break;
    }
    if (gRouteCheckpointMissed.get(rdram) == 0) {
        for (uint32_t point = 1; point <= 3; ++point) {
            const uint32_t played = Path::kImpactPlayed + point - 1;
            if (qv::read_u8(rdram, played) != 0) continue;
            ctx->set_u32(v0, kPathKind);
            ctx->set_u32(v1, point);
            func_802ABC88(rdram, ctx);
            if (qv::read_s32(rdram, ctx->u32(a0) + 4) > gRouteHeightMark.get(rdram)) continue;
            path_sound(rdram, ctx, point == 3 ? 8 : 6);
            qv::write_u8(rdram, played, 1);
        }
    }
    if (qv::read_u8(rdram, Path::kShakeOn) != 0) {
        gCameraShakeFrames.set(rdram, 20);
        gCameraShakeAmplitude.set(rdram, 400);
    }
    if (qv::read_u8(rdram, Path::kSingleOn) != 0 && path_effect_due(rdram, Path::kSingleCountdown)) {
        path_effect(rdram, ctx, kPathSingleEffect, 1080000, 4);
    }
    if (qv::read_u8(rdram, Path::kTripleOn) != 0 && path_effect_due(rdram, Path::kTripleCountdown)) {
        path_effect(rdram, ctx, kPathTripleEffect, 340000, 4);
        path_effect(rdram, ctx, kPathTripleEffect, 340000, 5);
        path_effect(rdram, ctx, kPathTripleEffect, 380000, 6);
    }
}

// Draw: the body matrix from the three angles the path set, at scale 71000,
// and the object's points.
QV_GUEST_FUNCTION(0x802D2FA4, func_802D2FA4) {
    qv::KeepRegisters keep(ctx, kPathKeepAll);
    const uint32_t buffer = ModuleFrame::frame_buffer(rdram, Path::kLayout);
    const int16_t yaw = qv::read_s16(rdram, gFocusAngles.at(1));
    gBodyPitch.set(rdram, qv::read_s16(rdram, gFocusAngles.at(0)));
    gBodyYaw.set(rdram, yaw);
    gBodyRoll.set(rdram, qv::read_s16(rdram, gFocusAngles.at(2)));
    qv::write_s16(rdram, Path::kLayout.motion + VehicleMotion::kHeading, yaw);
    qv::write_s16(rdram, Path::kYawCopy, yaw);
    ctx->set_u32(t8, buffer + ModuleFrame::matrix_offset(rdram, qv::read_u32(rdram, Path::kLayout.model)));
    ctx->set_u32(s4, qv::read_u32(rdram, Path::kLayout.x()));
    ctx->set_u32(s5, qv::read_u32(rdram, Path::kLayout.y()));
    ctx->set_u32(s6, qv::read_u32(rdram, Path::kLayout.z()));
    ctx->set_u32(s7, kPathScale);
    func_802AA764(rdram, ctx);
    ctx->set_u32(t0, kPathKind);
    ctx->set_u32(t1, path_model_section(rdram, kPathPointList));
    ctx->set_u32(t2, path_model_section(rdram, kPathPointListEnd));
    ctx->set_u32(s4, buffer);
    func_802ABBEC(rdram, ctx);
}
