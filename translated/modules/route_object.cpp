// The route object (level object B, kind 255): built like a vehicle module
// but driven by nobody. Placed by the level data with a fixed heading, it
// drives straight ahead on the ground at the speeds the level sets by its z,
// and the level is decided by it: the goal is reached at the goal distance
// from its start, and it fails when anything stops it (a contact, one of its
// boxes meeting a vehicle's, or a contact point meeting a height step above
// 10000), after which its end effect plays once.
//
// Channels: 0 body pose, 1 the track (its rate follows the speed), 2 the view
// (key position from the camera angle), and one keyed channel. Every entry
// keeps every general register.
#include <algorithm>
#include <bit>
#include <cstdlib>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_frame.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace Route = RouteObjectInstance;
using ModuleFrame::channel_key;
using ModuleFrame::channel_modes;
using ModuleFrame::channel_start;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;
using qv::reg::gp;
using qv::reg::s0;
using qv::reg::s1;
using qv::reg::s2;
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

const qv::RegisterSet kRouteKeepAll{};

constexpr uint32_t kRouteKind = 255;
constexpr uint32_t kRouteScale = 23000;  // 16.16, boxes and draw
constexpr int32_t kRouteLength = 2400, kRouteWidth = 800;
constexpr uint32_t kRouteLoop = 0xFFFFFFFF;
constexpr uint32_t kRouteTrackChannel = 1, kRouteViewChannel = 2;
constexpr uint32_t kRouteKeyedChannel = 0x802C236C;
constexpr int16_t kRouteLoopSound = 117;
constexpr uint32_t kRoutePanEvent = 4, kRouteVolumeEvent = 8, kRoutePitchEvent = 16;
constexpr int32_t kRouteHearing = 16000, kRouteFullVolume = 4000;
constexpr int16_t kRouteSpeedStep = 8;
constexpr int32_t kRouteHeightStep = 10000;  // a contact point's height change that stops the object
constexpr uint8_t kRouteEndCountdown = 5, kRouteEndFrames = 18;
// Game data.
constexpr uint32_t kRouteDistanceRows = 0x80305D74;  // s16 level, u16 box test / 32, u16 building test / 32
constexpr uint32_t kRouteSpeedRows = 0x80305D62;     // s16 z threshold / 32, byte level, byte target speed
constexpr uint32_t kRouteIgnoreList = 0x80305D60;
constexpr uint32_t kRouteEndEffect = 0x802C3B44;
constexpr uint32_t kRoutePitchScale = 0x8030D920;  // f32
constexpr uint32_t kRouteViewPhaseScale = 0x8030D924;
constexpr uint32_t kRouteTrackRateScale = 0x8030D928;
constexpr uint32_t kRouteBoxSource = 4, kRouteBoxSourceEnd = 8;  // model data words

// The motion record's contact offsets (x, z of points 0, 1, 2) and probe offsets.
constexpr int16_t kRouteOffsets[12] = {400, 1200, -400, 1200, 400, -1200, 420, 1240, -420, 1240, 420, -1240};

int32_t route_s32(const uint8_t* rdram, uint32_t address) { return qv::read_s32(rdram, address); }
int16_t route_speed(const uint8_t* rdram) { return qv::read_s16(rdram, Route::kLayout.motion + VehicleMotion::kSpeed); }

// The distance in the ground plane from the start point.
int32_t route_travelled(uint8_t* rdram, GuestCpuContext* ctx) {
    return ModuleFrame::point_distance(rdram, ctx, route_s32(rdram, Route::kLayout.x()), 0, route_s32(rdram, Route::kLayout.z()),
                          route_s32(rdram, Route::kStartX), 0, route_s32(rdram, Route::kStartZ));
}

void route_keyed(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* accessor, uint32_t value) {
    ctx->set_u32(v0, kRouteKeyedChannel);
    ctx->set_u32(v1, value);
    accessor(rdram, ctx);
}

// Each contact point's last two heights differ by at most the height step.
bool route_heights_steady(const uint8_t* rdram) {
    for (uint32_t contact = 0; contact < 3; ++contact) {
        const uint32_t history = Route::kLayout.motion + VehicleMotion::height_history(contact);
        const int64_t step = int64_t{route_s32(rdram, history)} - route_s32(rdram, history + 4);
        if (std::llabs(step) > kRouteHeightStep) return false;
    }
    return true;
}

}  // namespace

// Init: t4 = x, t5 = z, t6 = heading, t7 = goal distance, s1 = target speed,
// s2 = model data. Buffers, the start, the level's test distances, the
// placement on the ground, channels, boxes and the object-type record, one
// update with the init flag set, then the track, view and keyed channels.
QV_GUEST_FUNCTION(0x802B9C50, func_802B9C50) {
    qv::KeepRegisters keep(ctx, kRouteKeepAll);
    const int32_t x = ctx->s32(t4);
    const int32_t z = ctx->s32(t5);
    const uint16_t heading = static_cast<uint16_t>(ctx->u32(t6));
    const int32_t goal = ctx->s32(t7);
    const uint32_t target_speed = ctx->u32(s1);
    const uint32_t model = ctx->u32(s2);

    const ModuleFrame::Buffers buffers = ModuleFrame::register_model(rdram, ctx, Route::kLayout, model, 0);

    qv::write_s32(rdram, Route::kLayout.x(), x);
    qv::write_s32(rdram, Route::kStartX, x);
    qv::write_s32(rdram, Route::kLayout.z(), z);
    qv::write_s32(rdram, Route::kStartZ, z);
    qv::write_s16(rdram, Route::kTargetSpeed, static_cast<int16_t>(target_speed));
    qv::write_s16(rdram, Route::kLastSpeed, 0);
    qv::write_s32(rdram, Route::kGoalDistance, goal);

    ctx->set_u32(gp, Route::kLayout.motion);
    func_802A754C(rdram, ctx);
    qv::write_u16(rdram, Route::kLayout.motion + VehicleMotion::kHeading, heading);
    qv::write_u16(rdram, Route::kLayout.motion + VehicleMotion::kTravelDirection, heading);

    qv::write_u8(rdram, Route::kEndCountdown, kRouteEndCountdown);
    qv::write_u8(rdram, Route::kEndFrames, 0);
    qv::write_u8(rdram, Route::kEndStarted, 0);
    func_802BA074(rdram, ctx);

    for (uint32_t i = 0; i < std::size(kRouteOffsets); ++i) {
        qv::write_s16(rdram, Route::kLayout.motion + VehicleMotion::kInnerOffsets + 2 * i, kRouteOffsets[i]);
    }
    ctx->set_u32(t2, 0x7FFF);
    ctx->set_s32(t7, x);
    ctx->set_s32(s0, z);
    ctx->set_u32(s2, Route::kLayout.y());
    ctx->set_u32(s1, Route::kLayout.motion + VehicleMotion::kHeightHistory);
    ctx->set_u32(v1, Route::kLayout.motion + VehicleMotion::kInnerOffsets);
    ctx->set_u32(s4, Route::kLayout.motion + VehicleMotion::kHeading);
    ctx->set_u32(t8, kRouteKind);
    func_802A992C(rdram, ctx);

    ModuleFrame::first_pose(rdram, ctx, Route::kLayout.channels, model, buffers);

    ctx->set_u32(t0, kRouteKind);
    ctx->set_u32(t1, model + qv::read_u32(rdram, model + kRouteBoxSource));
    ctx->set_u32(t2, model + qv::read_u32(rdram, model + kRouteBoxSourceEnd));
    ctx->set_u32(t3, kRouteScale);
    func_8029C354(rdram, ctx);
    qv::call_guest(rdram, ctx, func_80258230, kRouteKind, 150u, 60u, 60u);

    func_802BABEC(rdram, ctx);
    ctx->set_u32(gp, Route::kLayout.motion);
    qv::write_u8(rdram, Route::kLayout.motion + VehicleMotion::kModuleByte154, 1);
    func_802BA354(rdram, ctx);
    qv::write_u8(rdram, Route::kLayout.motion + VehicleMotion::kModuleByte154, 0);

    ModuleFrame::copy_body_matrix(rdram, ctx, buffers, model);

    channel_modes(rdram, ctx, Route::kLayout.channels, kRouteTrackChannel, 0, 0, 0);
    channel_start(rdram, ctx, Route::kLayout.channels, kRouteTrackChannel, kRouteLoop);
    channel_modes(rdram, ctx, Route::kLayout.channels, kRouteViewChannel, 0, 0, 1);
    channel_start(rdram, ctx, Route::kLayout.channels, kRouteViewChannel, kRouteLoop);
    route_keyed(rdram, ctx, func_802A05D0, 100);
    route_keyed(rdram, ctx, func_802A05F8, 0);
    route_keyed(rdram, ctx, func_802A0620, 1);
    route_keyed(rdram, ctx, func_802A0508, kRouteLoop);
}

// Proximity sound: the loop plays within 16000 units of the player, at full
// volume within 4000 and two steps quieter per unit beyond, panned by the x
// offset; farther away it is stopped.
QV_GUEST_FUNCTION(0x802BA148, func_802BA148) {
    qv::KeepRegisters keep(ctx, kRouteKeepAll);
    const int32_t x = route_s32(rdram, Route::kLayout.x());
    const int32_t d = ModuleFrame::point_distance(rdram, ctx, route_s32(rdram, gPlayerPos.at(0)), route_s32(rdram, gPlayerPos.at(1)),
                                     route_s32(rdram, gPlayerPos.at(2)), x, route_s32(rdram, Route::kLayout.y()),
                                     route_s32(rdram, Route::kLayout.z()));
    if (d > kRouteHearing) {
        const uint32_t handle = qv::read_u32(rdram, Route::kLoopSound);
        if (handle != 0) {
            qv::call_guest(rdram, ctx, func_802608C8, handle);
            qv::write_u32(rdram, Route::kLoopSound, 0);
        }
        return;
    }
    if (qv::read_u32(rdram, Route::kLoopSound) == 0) {
        qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), int32_t{kRouteLoopSound}, Route::kLoopSound);
    }
    const uint32_t handle = qv::read_u32(rdram, Route::kLoopSound);
    const int32_t volume = 32767 - 2 * std::max(0, d - kRouteFullVolume);
    qv::call_guest(rdram, ctx, func_80260AB8, handle, kRouteVolumeEvent, volume);
    const int32_t pan = std::clamp(64 + qv::shift_right_arith(qv::sub32(route_s32(rdram, gPlayerPos.at(0)), x), 5), 0, 127);
    qv::call_guest(rdram, ctx, func_80260AB8, handle, kRoutePanEvent, pan);
}

// Update: trigger volumes and the tests' switches; after init the sound and
// animation step, and while the level neither failed nor pauses the drive
// straight ahead; then the pass and the draw, the collision and stop rule,
// the goal test and the object slot.
QV_GUEST_FUNCTION(0x802BA354, func_802BA354) {
    qv::KeepRegisters keep(ctx, kRouteKeepAll);
    ctx->set_u32(gp, Route::kLayout.motion);
    const bool initialising = qv::read_u8(rdram, Route::kLayout.motion + VehicleMotion::kModuleByte154) != 0;
    func_802BA104(rdram, ctx);
    func_802BA5A4(rdram, ctx);
    bool drives = true;
    if (!initialising) {
        func_802BA6AC(rdram, ctx);
        drives = gLevelFailed.get(rdram) == 0 && gPaused.get(rdram) == 0;
    }
    if (drives) {
        const uint32_t m = Route::kLayout.motion;
        func_802BA638(rdram, ctx);
        func_802BAD24(rdram, ctx);
        ctx->set_u32(gp, m);
        ctx->set_u32(t8, m + VehicleMotion::kClimbRatio);
        ctx->set_u32(t6, m + VehicleMotion::kSpeed);
        ctx->set_u32(s0, m + VehicleMotion::kContactState);
        ctx->set_u32(s7, m + VehicleMotion::kHeightHistory);
        func_802A83B8(rdram, ctx);
        ctx->set_u32(t8, 0);
        ctx->set_f32(qv::freg::f2, static_cast<float>(kRouteLength));
        ctx->set_u32(t7, kRouteKind);
        ctx->set_u32(t6, m + VehicleMotion::kSpeed);
        ctx->set_u32(s0, m + VehicleMotion::kContactState);
        ctx->set_u32(s7, m + VehicleMotion::kHeightHistory);
        func_802A843C(rdram, ctx);

        ctx->set_u32(t7, Route::kLayout.x());
        ctx->set_u32(s1, Route::kLayout.z());
        ctx->set_u32(t4, qv::read_u16(rdram, m + VehicleMotion::kTravelDirection));
        ctx->set_u32(t6, m + VehicleMotion::kSpeed);
        ctx->set_f32(qv::freg::f12, qv::read_f32(rdram, m + VehicleMotion::kClimbRatio));
        func_802A860C(rdram, ctx);
        gLandingSoundOn.set(rdram, 1);
        ModuleFrame::contact_step(rdram, ctx, Route::kLayout, ctx->s32(t0), ctx->s32(t1), kRouteLength, kRouteWidth,
                                  kRouteKind);
    }
    ModuleFrame::animate(rdram, ctx, Route::kLayout, func_802BABEC);
    if (!initialising) func_802BA9A0(rdram, ctx);
    func_802BA91C(rdram, ctx);
    ctx->set_u32(v0, qv::read_u32(rdram, Route::kLayout.x()));
    ctx->set_u32(v1, qv::read_u32(rdram, Route::kLayout.y()));
    ctx->set_u32(a0, qv::read_u32(rdram, Route::kLayout.z()));
    ctx->set_u32(a1, kRouteKind);
    func_802A133C(rdram, ctx);
}

// Per-level distances: the first row of the current level gives the box-test
// and building-test distances (x 32); without one both stay 0.
QV_GUEST_FUNCTION(0x802BA074, func_802BA074) {
    qv::KeepRegisters keep(ctx, kRouteKeepAll);
    qv::write_s32(rdram, Route::kBoxTestDistance, 0);
    qv::write_s32(rdram, Route::kBuildingTestDistance, 0);
    qv::write_u8(rdram, Route::kBoxTestOn, 0);
    qv::write_u8(rdram, Route::kBuildingTestOn, 0);
    const int32_t level = gCurrentLevel.get(rdram);
    for (uint32_t row = kRouteDistanceRows;; row += 6) {
        const int16_t row_level = qv::read_s16(rdram, row);
        if (row_level < 0) return;
        if (row_level != level) continue;
        qv::write_s32(rdram, Route::kBoxTestDistance, 32 * int32_t{qv::read_u16(rdram, row + 2)});
        qv::write_s32(rdram, Route::kBuildingTestDistance, 32 * int32_t{qv::read_u16(rdram, row + 4)});
        return;
    }
}

// Trigger volumes at the position.
QV_GUEST_FUNCTION(0x802BA104, func_802BA104) {
    qv::KeepRegisters keep(ctx, kRouteKeepAll);
    ModuleFrame::trigger_volumes(rdram, ctx, Route::kLayout, kRouteKind);
}

// Collision enabling: each test switches on (and stays on) once the object
// is its distance from the start.
QV_GUEST_FUNCTION(0x802BA5A4, func_802BA5A4) {
    qv::KeepRegisters keep(ctx, kRouteKeepAll);
    const int32_t d = route_travelled(rdram, ctx);
    if (d >= route_s32(rdram, Route::kBoxTestDistance)) qv::write_u8(rdram, Route::kBoxTestOn, 1);
    if (d >= route_s32(rdram, Route::kBuildingTestDistance)) qv::write_u8(rdram, Route::kBuildingTestOn, 1);
}

// Target speed: the last speed row of the level whose z threshold the object
// has passed sets it (a 0 leaves it); the speed rises toward it by 8 and is
// never lowered here.
QV_GUEST_FUNCTION(0x802BA638, func_802BA638) {
    qv::KeepRegisters keep(ctx, kRouteKeepAll);
    const int32_t level = gCurrentLevel.get(rdram);
    const int32_t z = qv::shift_right_arith(route_s32(rdram, Route::kLayout.z()), 5);
    uint8_t chosen = 0;
    for (uint32_t row = kRouteSpeedRows;; row += 4) {
        const int16_t threshold = qv::read_s16(rdram, row);
        if (threshold < 0) break;
        if (qv::read_u8(rdram, row + 2) == level && threshold <= z) chosen = qv::read_u8(rdram, row + 3);
    }
    if (chosen != 0) qv::write_s16(rdram, Route::kTargetSpeed, chosen);
    const int16_t target = qv::read_s16(rdram, Route::kTargetSpeed);
    const int16_t speed = route_speed(rdram);
    if (speed < target) {
        qv::write_s16(rdram, Route::kLayout.motion + VehicleMotion::kSpeed,
                      static_cast<int16_t>(std::min<int32_t>(speed + kRouteSpeedStep, target)));
    }
}

// Sound and animation: the loop's pitch follows the speed; the view channel's
// key and phase follow the camera angle; the track's rate the speed (0 while
// paused).
QV_GUEST_FUNCTION(0x802BA6AC, func_802BA6AC) {
    qv::KeepRegisters keep(ctx, kRouteKeepAll);
    const int16_t speed = route_speed(rdram);
    if (speed != qv::read_s16(rdram, Route::kLastSpeed)) {
        qv::write_s16(rdram, Route::kLastSpeed, speed);
        const uint32_t handle = qv::read_u32(rdram, Route::kLoopSound);
        if (handle != 0) {
            const float pitch = static_cast<float>(speed) * qv::read_f32(rdram, kRoutePitchScale) + 1.5f;
            qv::call_guest(rdram, ctx, func_80260AB8, handle, kRoutePitchEvent, std::bit_cast<uint32_t>(pitch));
        }
    }
    uint32_t aim = uint32_t{static_cast<uint16_t>(gCameraHeading.get(rdram))} + 2048;
    if (aim >= 4096) aim -= 4095;
    const uint32_t sector = aim / 1365;
    const float phase = static_cast<float>(aim % 1365) / qv::read_f32(rdram, kRouteViewPhaseScale);
    channel_key(rdram, ctx, Route::kLayout.channels, kRouteViewChannel, std::min<uint32_t>(sector, 2), phase);
    const float track = static_cast<float>(gPaused.get(rdram) != 0 ? 0 : speed);
    const int32_t rate = qv::cvt_w(track * qv::read_f32(rdram, kRouteTrackRateScale));
    ModuleFrame::channel_speed(rdram, ctx, Route::kLayout.channels, kRouteTrackChannel, static_cast<uint32_t>(rate));
}

// Goal test: at the goal distance from the start the goal is reached and the
// level ends.
QV_GUEST_FUNCTION(0x802BA91C, func_802BA91C) {
    qv::KeepRegisters keep(ctx, kRouteKeepAll);
    if (route_travelled(rdram, ctx) < route_s32(rdram, Route::kGoalDistance)) return;
    gCompleteRequest.set(rdram, 1);
    gPauseRequest.set(rdram, 1);
}

// Collision and stop: while the level runs, the query against the other
// objects, then (unless a box met a vehicle's) the world and the buildings as
// their tests allow; anything met or a height step stops the object and
// fails the goal. A stopped object (or a failed level) then has its loop,
// track and effects ended and its end effect played once.
QV_GUEST_FUNCTION(0x802BA9A0, func_802BA9A0) {
    qv::KeepRegisters keep(ctx, kRouteKeepAll);
    ctx->set_u32(s7, Route::kLayout.motion + VehicleMotion::kHeightHistory);
    if (gLevelFailed.get(rdram) == 0) {
        ctx->set_u32(v0, qv::read_u32(rdram, Route::kLayout.x()));
        ctx->set_u32(v1, qv::read_u32(rdram, Route::kLayout.y()));
        ctx->set_u32(a0, qv::read_u32(rdram, Route::kLayout.z()));
        ctx->set_u32(a1, kRouteIgnoreList);
        ctx->set_u32(a2, 0);
        ctx->set_u32(a3, 0);
        ctx->set_s32(t1, route_speed(rdram));
        ctx->set_u32(t3, 0);
        ctx->set_u32(t8, kRouteKind);
        func_8029A800(rdram, ctx);
        ctx->set_u32(t8, kRouteKind);
        func_8029C52C(rdram, ctx);
        if (gByte_803A7426.get(rdram) == 0) {
            ModuleFrame::clear_query_contact(rdram);
            if (qv::read_u8(rdram, Route::kBoxTestOn) != 0) func_8029AA10(rdram, ctx);
            if (qv::read_u8(rdram, Route::kBuildingTestOn) != 0) ModuleFrame::buildings(rdram, ctx, Route::kLayout, kRouteKind);
            if (!ModuleFrame::query_contact(rdram) && route_heights_steady(rdram)) return;
        }
        gFailRequest.set(rdram, 1);
        gPauseRequest.set(rdram, 1);
    }
    if (gLevelFailedCopy.get(rdram) == 0) {
        func_80278318(rdram, ctx);
        ModuleFrame::channel_stop(rdram, ctx, Route::kLayout.channels, kRouteTrackChannel);
        func_802A5E60(rdram, ctx);
        func_802C049C(rdram, ctx);
    }
    const uint8_t countdown = qv::read_u8(rdram, Route::kEndCountdown);
    if (countdown != 0) {
        qv::write_u8(rdram, Route::kEndCountdown, static_cast<uint8_t>(countdown - 1));
        return;
    }
    if (qv::read_u8(rdram, Route::kEndDone) != 0) return;
    if (qv::read_u8(rdram, Route::kEndStarted) == 0) {
        // With no free effect slot the effect does not appear; it is not retried.
        ctx->set_u32(t0, kRouteEndEffect);
        ctx->set_u32(t1, 500000);
        ctx->set_u32(t2, 1);
        ctx->set_u32(t3, kRouteKind);
        ctx->set_u32(t4, 2);
        ctx->set_u32(t5, 0);
        ctx->set_u32(a3, 1);
        ctx->set_u32(s5, 0);
        func_802A6274(rdram, ctx);
        qv::write_u8(rdram, Route::kEndStarted, 1);
        return;
    }
    const uint8_t frames = static_cast<uint8_t>(qv::read_u8(rdram, Route::kEndFrames) + 1);
    qv::write_u8(rdram, Route::kEndFrames, frames);
    if (frames >= kRouteEndFrames) gByte_803EF6FF.set(rdram, 1);
}

// Draw: the body matrix at the heading (pitch and roll as the ground step
// left them) at scale 23000, the boxes and the points.
QV_GUEST_FUNCTION(0x802BABEC, func_802BABEC) {
    qv::KeepRegisters keep(ctx, kRouteKeepAll);
    ModuleFrame::draw(rdram, ctx, Route::kLayout, kRouteScale, false);
}

// Ground parameters: twice the level's fall rate, step limit 60, divisor 10.
QV_GUEST_FUNCTION(0x802BAD24, func_802BAD24) {
    qv::KeepRegisters keep(ctx, kRouteKeepAll);
    ModuleFrame::ground_parameters(rdram, 2.0f, 60, 10);
}
