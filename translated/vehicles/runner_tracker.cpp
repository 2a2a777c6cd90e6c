// The runner tracker: 20 slots of runners that damaged buildings release.
// A runner scatters to a point near its building, then stays in a home square
// around it; while the player is inside its (larger) alert square it flees,
// always to the candidate step farther from the player. The flying catcher
// hunts the idle runners: whenever it circles, the tracker hands it the
// nearest one, learns of a catch through its caught flag and sends it back to
// circling when the runner flees or the claim times out.
//
// Positions are world units / 32 (s16), angles 12-bit; headings that pass a
// turn wrap by 4095, as the game does.
#include <cstdlib>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

namespace Slot = TrackerSlot;
namespace Catcher = CatcherBlock;
using qv::reg::a0;
using qv::reg::v0;

// Every routine keeps every register; the two tests answer in v0.
const qv::RegisterSet kTrackerKeepAll{};
const qv::RegisterSet kTrackerResult = qv::RegisterSet::gprs({v0});

constexpr qv::GuestVar<float> gTrackerStartDistance{0x80309640};  // game data: the first lastDistance

constexpr int32_t kTrackerNoClaim = 99999999;
constexpr int32_t kTrackerClaimFrames = 600;
constexpr int32_t kTrackerRefreshFrames = 2000;
constexpr int32_t kTrackerMaxRadius = 200;
constexpr int16_t kTrackerReleaseFacing = 4000;
constexpr uint8_t kTrackerHoldFrames = 5;
constexpr uint32_t kTrackerReleaseMessage = 72;
constexpr int16_t kTrackerFleeSound = 36;
constexpr int16_t kTrackerClaimSound = 37;
constexpr int16_t kTrackerVolumeEvent = 8;
constexpr int32_t kTrackerClaimVolumeBase = 35000;
constexpr int32_t kTrackerClaimVolumeFloor = 4000;
constexpr uint16_t kTrackerKindListEnd = 0xFFFF;

uint32_t tracker_slot(uint32_t i) { return Slot::at(i); }

uint8_t slot_state(const uint8_t* rdram, uint32_t i) { return qv::read_u8(rdram, tracker_slot(i) + Slot::kState); }
void set_slot_state(uint8_t* rdram, uint32_t i, uint8_t state) {
    qv::write_u8(rdram, tracker_slot(i) + Slot::kState, state);
}
int32_t slot_s16(const uint8_t* rdram, uint32_t i, uint32_t field) {
    return qv::read_s16(rdram, tracker_slot(i) + field);
}
void set_slot_s16(uint8_t* rdram, uint32_t i, uint32_t field, int32_t value) {
    qv::write_s16(rdram, tracker_slot(i) + field, static_cast<int16_t>(value));
}

int32_t tracker_random(uint8_t* rdram, GuestCpuContext* ctx, int32_t low, int32_t high) {
    qv::call_guest(rdram, ctx, func_8026A8E0, low, high);
    return qv::result_s32(ctx);
}

int32_t tracker_distance(uint8_t* rdram, GuestCpuContext* ctx, int32_t x1, int32_t z1, int32_t x2, int32_t z2) {
    qv::call_guest(rdram, ctx, func_8026A610, x1, z1, x2, z2);
    return qv::result_s32(ctx);
}

void tracker_sound(uint8_t* rdram, GuestCpuContext* ctx, int16_t id) {
    qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), static_cast<int32_t>(id), 0u);
}

// Clamps v into [home - half, home + half - 1].
int32_t clamp_to_home(int32_t v, int32_t home, int32_t half) {
    if (v < home - half) return home - half;
    if (v >= home + half) return home + half - 1;
    return v;
}

}  // namespace

// a0 = restore flag: frees every slot, seeds the first generator from the
// count register and puts the released-runner count back (or to 0).
QV_GUEST_FUNCTION(0x80264C20, func_80264C20) {
    qv::KeepRegisters keep(ctx, kTrackerKeepAll);
    const uint32_t restore = ctx->u32(a0);
    for (uint32_t i = 0; i < Slot::kCount; ++i) set_slot_state(rdram, i, Slot::kFree);
    func_8026A8BC(rdram, ctx);
    gTrackerCountdown.set(rdram, kTrackerNoClaim);
    gRunnersReleased.set(rdram, restore != 0 ? static_cast<uint8_t>(gTrackerRestoreCount.get(rdram)) : 0);
}

// a0, a1, a2 = x, y, z, a3 = radius (each as s16, world units / 32), the
// stack words at sp + 16 = kind (low byte) and sp + 20 = count: releases up to
// count runners into free slots. A runner with no free slot is dropped but
// still counts in gRunnersReleased.
QV_GUEST_FUNCTION(0x80264CB4, func_80264CB4) {
    qv::KeepRegisters keep(ctx, kTrackerKeepAll);
    const int32_t x = static_cast<int16_t>(ctx->u32(a0));
    const int32_t y = static_cast<int16_t>(ctx->u32(qv::reg::a1));
    const int32_t z = static_cast<int16_t>(ctx->u32(qv::reg::a2));
    int32_t radius = static_cast<int16_t>(ctx->u32(qv::reg::a3));
    const uint8_t kind = static_cast<uint8_t>(qv::guest_arg_u32(rdram, ctx, 4));
    const int32_t count = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 5));

    gRunnersReleased.set(rdram, static_cast<uint8_t>(gRunnersReleased.get(rdram) + count));
    if (count != 0 && gPaused.get(rdram) == 0) qv::call_guest(rdram, ctx, func_8026AD30, kTrackerReleaseMessage);
    if (radius > kTrackerMaxRadius) radius = kTrackerMaxRadius;
    const int32_t r5 = radius / 5;

    uint32_t i = 0;
    for (int32_t n = 0; n < count && i < Slot::kCount; ++n, ++i) {
        if (n == 2) tracker_sound(rdram, ctx, kTrackerFleeSound);
        while (i < Slot::kCount && slot_state(rdram, i) != Slot::kFree) ++i;
        if (i >= Slot::kCount) break;
        set_slot_s16(rdram, i, Slot::kX, x);
        set_slot_s16(rdram, i, Slot::kY, y);
        set_slot_s16(rdram, i, Slot::kZ, z);
        set_slot_s16(rdram, i, Slot::kHomeX, x - radius + tracker_random(rdram, ctx, -r5, r5));
        set_slot_s16(rdram, i, Slot::kHomeZ, z + radius + tracker_random(rdram, ctx, -r5, r5));
        set_slot_s16(rdram, i, Slot::kAlertHalf, radius * 3 / 2);
        set_slot_s16(rdram, i, Slot::kHomeHalf, radius);
        set_slot_s16(rdram, i, Slot::kScatterX,
                     slot_s16(rdram, i, Slot::kHomeX) + tracker_random(rdram, ctx, -radius, radius));
        set_slot_s16(rdram, i, Slot::kScatterZ,
                     slot_s16(rdram, i, Slot::kHomeZ) + tracker_random(rdram, ctx, -radius, radius));
        const uint32_t slot = tracker_slot(i);
        qv::write_u8(rdram, slot + Slot::kAnimFrame, 0);
        qv::write_u8(rdram, slot + Slot::kAnimTimer, 0);
        set_slot_s16(rdram, i, Slot::kHeadingOffset, tracker_random(rdram, ctx, -500, 500));
        qv::write_u8(rdram, slot + Slot::kCell, kind);
        qv::write_u8(rdram, slot + Slot::kAnimStep, 0);
        qv::write_u8(rdram, slot + Slot::kState, Slot::kScattering);
        qv::write_s16(rdram, slot + Slot::kHeading, kTrackerReleaseFacing);
        qv::write_f32(rdram, slot + Slot::kLastDistance, gTrackerStartDistance.get(rdram));
        qv::write_u8(rdram, slot + Slot::kHoldFrames, 0);
    }
}

// The frame step: alert and flee, scatter, claim handover.
QV_GUEST_FUNCTION(0x8026510C, func_8026510C) {
    qv::KeepRegisters keep(ctx, kTrackerKeepAll);
    func_80265428(rdram, ctx);
    func_8026513C(rdram, ctx);
    func_80265E48(rdram, ctx);
}

// Scatter step: each scattering runner moves 5 units a frame toward its
// scatter point and goes idle once there, or once the distance grows.
QV_GUEST_FUNCTION(0x8026513C, func_8026513C) {
    qv::KeepRegisters keep(ctx, kTrackerKeepAll);
    for (uint32_t i = 0; i < Slot::kCount; ++i) {
        if (slot_state(rdram, i) != Slot::kScattering) continue;
        const uint32_t slot = tracker_slot(i);
        const int32_t x = slot_s16(rdram, i, Slot::kX), z = slot_s16(rdram, i, Slot::kZ);
        const int32_t sx = slot_s16(rdram, i, Slot::kScatterX), sz = slot_s16(rdram, i, Slot::kScatterZ);
        const int32_t dx = sx - x, dz = sz - z;
        const float d = static_cast<float>(tracker_distance(rdram, ctx, sx, sz, x, z));
        if (d < 1.0f || d > qv::read_f32(rdram, slot + Slot::kLastDistance)) {
            set_slot_state(rdram, i, Slot::kIdle);
            continue;
        }
        qv::write_f32(rdram, slot + Slot::kLastDistance, d);
        const int32_t step_x = qv::trunc_w(static_cast<float>(std::abs(dx)) / d * 5.0f);
        const int32_t step_z = qv::trunc_w(static_cast<float>(std::abs(dz)) / d * 5.0f);
        set_slot_s16(rdram, i, Slot::kX, dx < 0 ? x - step_x : x + step_x);
        set_slot_s16(rdram, i, Slot::kZ, dz < 0 ? z - step_z : z + step_z);
    }
}

// Alert and flee step for the idle, claimed and fleeing runners.
QV_GUEST_FUNCTION(0x80265428, func_80265428) {
    qv::KeepRegisters keep(ctx, kTrackerKeepAll);
    for (uint32_t i = 0; i < Slot::kCount; ++i) {
        const uint8_t state = slot_state(rdram, i);
        if (state != Slot::kIdle && state != Slot::kClaimed && state != Slot::kFleeing) continue;
        qv::call_guest(rdram, ctx, func_80265A0C, i);
        if (qv::result_u32(ctx) == 0) {
            if (state == Slot::kFleeing) set_slot_state(rdram, i, Slot::kIdle);
            continue;
        }
        qv::call_guest(rdram, ctx, func_80265B7C, i);
        const uint32_t slot = tracker_slot(i);
        const int32_t x = slot_s16(rdram, i, Slot::kX), z = slot_s16(rdram, i, Slot::kZ);
        const int32_t step_x = gTrackerStepX.get(rdram), step_z = gTrackerStepZ.get(rdram);
        const int32_t home_x = slot_s16(rdram, i, Slot::kHomeX), home_z = slot_s16(rdram, i, Slot::kHomeZ);
        const int32_t half = slot_s16(rdram, i, Slot::kHomeHalf);
        const int32_t plus_x = clamp_to_home(x + step_x, home_x, half);
        const int32_t plus_z = clamp_to_home(z + step_z, home_z, half);
        const int32_t minus_x = clamp_to_home(x - step_x, home_x, half);
        const int32_t minus_z = clamp_to_home(z - step_z, home_z, half);
        const int32_t px = qv::read_s32(rdram, gPlayerPos.at(0)) >> 5, pz = qv::read_s32(rdram, gPlayerPos.at(2)) >> 5;
        int32_t d_plus = tracker_distance(rdram, ctx, px, pz, plus_x, plus_z);
        int32_t d_minus = tracker_distance(rdram, ctx, px, pz, minus_x, minus_z);
        const uint8_t sign = qv::read_u8(rdram, slot + Slot::kFleeSign);
        const uint8_t hold = qv::read_u8(rdram, slot + Slot::kHoldFrames);
        if (hold != 0) {
            if (sign == 1) d_minus = 0;
            else d_plus = 0;
            qv::write_u8(rdram, slot + Slot::kHoldFrames, static_cast<uint8_t>(hold - 1));
        }
        if (d_plus < d_minus) {
            set_slot_s16(rdram, i, Slot::kX, minus_x);
            set_slot_s16(rdram, i, Slot::kZ, minus_z);
            int32_t facing = slot_s16(rdram, i, Slot::kHeading) + 0x800;
            if (facing >= 0x1000) facing -= 0xFFF;
            set_slot_s16(rdram, i, Slot::kHeading, facing);
            if (sign == 1) qv::write_u8(rdram, slot + Slot::kHoldFrames, kTrackerHoldFrames);
            qv::write_u8(rdram, slot + Slot::kFleeSign, 0);
        } else {
            set_slot_s16(rdram, i, Slot::kX, plus_x);
            set_slot_s16(rdram, i, Slot::kZ, plus_z);
            if (sign == 0) qv::write_u8(rdram, slot + Slot::kHoldFrames, kTrackerHoldFrames);
            qv::write_u8(rdram, slot + Slot::kFleeSign, 1);
        }
        if (i == 1 && state != Slot::kFleeing) tracker_sound(rdram, ctx, kTrackerFleeSound);
        if (state == Slot::kClaimed) qv::write_u8(rdram, Catcher::kState, Catcher::kGiveUp);
        set_slot_state(rdram, i, Slot::kFleeing);
    }
}

// a0 = slot index: v0 = 1 while the player (world units / 32) is inside the
// slot's alert square, else 0.
QV_GUEST_FUNCTION(0x80265A0C, func_80265A0C) {
    qv::KeepRegisters keep(ctx, kTrackerResult);
    const uint32_t i = ctx->u32(a0);
    const int32_t px = qv::read_s32(rdram, gPlayerPos.at(0)) >> 5, pz = qv::read_s32(rdram, gPlayerPos.at(2)) >> 5;
    const int32_t home_x = slot_s16(rdram, i, Slot::kHomeX), home_z = slot_s16(rdram, i, Slot::kHomeZ);
    const int32_t half = slot_s16(rdram, i, Slot::kAlertHalf);
    const bool inside = home_x - half <= px && px < home_x + half && home_z - half <= pz && pz < home_z + half;
    ctx->set_u32(v0, inside ? 1 : 0);
}

// a0 = slot index: the flee step along the player's target heading turned a
// quarter and the slot's offset, at a speed that moves one unit a frame toward
// the player's speed / 40, into gTrackerStepX/gTrackerStepZ.
QV_GUEST_FUNCTION(0x80265B7C, func_80265B7C) {
    qv::KeepRegisters keep(ctx, kTrackerKeepAll);
    const uint32_t i = ctx->u32(a0);
    const uint32_t slot = tracker_slot(i);
    const int32_t player_speed = gPlayerSpeed.get(rdram);
    int32_t max_speed = std::abs(player_speed / 40);
    // Any movement of the player makes the runners run at 2 or more.
    if (player_speed != 0 && max_speed < 2) max_speed = 2;
    int32_t h = slot_s16(rdram, i, Slot::kHeadingOffset) + static_cast<uint16_t>(gPlayerHeading.get(rdram)) + 0x400;
    if (h >= 0x1000) h -= 0xFFF;
    set_slot_s16(rdram, i, Slot::kHeading, h);
    const int32_t b = h % 1024;
    const int32_t angle = b * 65535 / 4095;
    qv::call_guest(rdram, ctx, sins, static_cast<uint32_t>(angle));
    const int32_t s = static_cast<int16_t>(qv::result_u32(ctx));
    qv::call_guest(rdram, ctx, coss, static_cast<uint32_t>(angle));
    const int32_t c = static_cast<int16_t>(qv::result_u32(ctx));
    int32_t speed = qv::read_u8(rdram, slot + Slot::kAnimStep);
    if (speed < max_speed) ++speed;
    else if (speed > max_speed) --speed;
    qv::write_u8(rdram, slot + Slot::kAnimStep, static_cast<uint8_t>(speed));
    const int32_t big_s = (s * speed) >> 15, big_c = (c * speed) >> 15;
    int32_t step_x, step_z;
    if (h < 0x400) step_x = big_s, step_z = big_c;
    else if (h < 0x800) step_x = big_c, step_z = -big_s;
    else if (h < 0xC00) step_x = -big_s, step_z = -big_c;
    else step_x = -big_c, step_z = big_s;
    gTrackerStepX.set(rdram, static_cast<int16_t>(step_x));
    gTrackerStepZ.set(rdram, static_cast<int16_t>(step_z));
}

// Claim handover: a catch turns the claimed runner caught, a claim that runs
// out sends the catcher back to circling; a circling catcher gets the idle
// runner nearest to it.
QV_GUEST_FUNCTION(0x80265E48, func_80265E48) {
    qv::KeepRegisters keep(ctx, kTrackerKeepAll);
    if (qv::read_u8(rdram, Catcher::kCaught) == 0) {
        const int32_t left = gTrackerCountdown.get(rdram) - 1;
        gTrackerCountdown.set(rdram, left);
        if (left == 0) {
            qv::write_u8(rdram, Catcher::kState, Catcher::kGiveUp);
            set_slot_state(rdram, static_cast<uint32_t>(gTrackerClaimedSlot.get(rdram)), Slot::kIdle);
        }
    } else {
        for (uint32_t i = 0; i < Slot::kCount; ++i) {
            if (slot_state(rdram, i) != Slot::kClaimed) continue;
            set_slot_state(rdram, i, Slot::kCaught);
            qv::write_u8(rdram, tracker_slot(i) + Slot::kAnimFrame, 0);
            break;
        }
        qv::write_u8(rdram, Catcher::kCaught, 0);
        gTrackerCountdown.set(rdram, kTrackerNoClaim);
    }
    if (qv::read_u8(rdram, Catcher::kState) != Catcher::kCircle) return;
    for (uint32_t i = 0; i < Slot::kCount; ++i) {
        if (slot_state(rdram, i) == Slot::kCaught) set_slot_state(rdram, i, Slot::kFree);
    }
    const int32_t catcher_x = qv::read_s32(rdram, gLevelViewPoint.at(0)), catcher_z = qv::read_s32(rdram, gLevelViewPoint.at(2));
    int32_t best = 0x7FFFFFFF;
    int32_t chosen = -1;
    for (uint32_t i = 0; i < Slot::kCount; ++i) {
        if (slot_state(rdram, i) != Slot::kIdle) continue;
        const int32_t d = tracker_distance(rdram, ctx, catcher_x, catcher_z, slot_s16(rdram, i, Slot::kX) * 32,
                                           slot_s16(rdram, i, Slot::kZ) * 32);
        if (d < best) best = d, chosen = static_cast<int32_t>(i);
    }
    if (chosen < 0) return;
    const auto i = static_cast<uint32_t>(chosen);
    const int32_t target_x = slot_s16(rdram, i, Slot::kX) * 32, target_z = slot_s16(rdram, i, Slot::kZ) * 32;
    qv::write_s32(rdram, Catcher::kTargetX, target_x);
    qv::write_s32(rdram, Catcher::kTargetZ, target_z);
    gTrackerTargetY.set(rdram, slot_s16(rdram, i, Slot::kY) * 32);
    set_slot_state(rdram, i, Slot::kClaimed);
    gTrackerCountdown.set(rdram, kTrackerClaimFrames);
    qv::write_u8(rdram, Catcher::kState, Catcher::kFlyToTarget);
    gTrackerClaimedSlot.set(rdram, chosen);
    int32_t volume = kTrackerClaimVolumeBase -
                     2 * tracker_distance(rdram, ctx, qv::read_s32(rdram, gPlayerPos.at(0)), qv::read_s32(rdram, gPlayerPos.at(2)),
                                          qv::read_s32(rdram, Catcher::kTargetX), qv::read_s32(rdram, Catcher::kTargetZ));
    if (volume >= 0x8000) volume = 0x7FFF;
    if (volume > kTrackerClaimVolumeFloor) {
        tracker_sound(rdram, ctx, kTrackerClaimSound);
        qv::call_guest(rdram, ctx, func_80260AB8, qv::result_u32(ctx), static_cast<int32_t>(kTrackerVolumeEvent), volume);
    }
}

// Target refresh after a level start: the catcher flies to the route object
// and the player's position is recorded for its hand-over.
QV_GUEST_FUNCTION(0x802661EC, func_802661EC) {
    qv::KeepRegisters keep(ctx, kTrackerKeepAll);
    qv::write_s32(rdram, Catcher::kTargetX, qv::read_s32(rdram, gRouteObjectPos.at(0)));
    qv::write_s32(rdram, Catcher::kTargetZ, qv::read_s32(rdram, gRouteObjectPos.at(2)));
    gTrackerPlayerX.set(rdram, qv::read_s32(rdram, gPlayerPos.at(0)));
    gTrackerPlayerZ.set(rdram, qv::read_s32(rdram, gPlayerPos.at(2)));
    qv::write_u8(rdram, Catcher::kState, Catcher::kFlyToTarget);
    gTrackerCountdown.set(rdram, kTrackerRefreshFrames);
}

// a0 = slot address: v0 = 1 when the slot's kind is in the frame's kind list
// (u16 values ended by 0xFFFF), else 0.
QV_GUEST_FUNCTION(0x80267614, func_80267614) {
    qv::KeepRegisters keep(ctx, kTrackerResult);
    const uint8_t kind = qv::read_u8(rdram, ctx->u32(a0) + Slot::kCell);
    uint32_t listed = 0;
    for (uint32_t entry = gVisibleCells.address;; entry += 2) {
        const uint16_t value = qv::read_u16(rdram, entry);
        if (value == kTrackerKindListEnd) break;
        if (value == kind) {
            listed = 1;
            break;
        }
    }
    ctx->set_u32(v0, listed);
}
