// The three inner contact points a driven vehicle stands on: each is an
// offset from the vehicle's position turned by its heading. A point on the
// ground follows the ground unless the ground drops away faster than the
// point could fall; a point in the air follows a fall curve under gravity
// until it meets the ground, where it settles or bounces.
//
// v0 = the point's index i and gp = the VehicleMotion throughout; a1, a2, a3
// hold the fall speeds, frames and start heights of the three points. Every
// routine keeps each register it does not name as changed. A point n frames
// into its fall is at h0 + n v + round(n^2 gravity), n = 2 on its first
// airborne frame; round() converts in the current rounding mode.
#include <cstdlib>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"
#include "translated/vehicles/vehicle_registers.h"

namespace {

using qv::RegisterSet;
using qv::vehicles::set_at;

constexpr int32_t kRiseLimit = 576;     // the largest rise a point carries into a fall
constexpr int32_t kContactMargin = 30;  // ground this far below the expected height keeps contact
constexpr int32_t kPassThroughRise = 1700;
constexpr int16_t kLandingSound = 12;
constexpr uint8_t kPassThroughType = 9;

struct FallWords {
    uint32_t speed;
    uint32_t frame;
    uint32_t start;
};

FallWords fall_words(const GuestCpuContext* ctx, uint32_t index) {
    return {ctx->u32(qv::reg::a1) + 4 * index, ctx->u32(qv::reg::a2) + 4 * index, ctx->u32(qv::reg::a3) + 4 * index};
}

// round(n^2 gravity), n^2 formed as an integer; the result's bits are left in f0.
int32_t gravity_drop(const uint8_t* rdram, GuestCpuContext* ctx, int32_t frames) {
    const float gravity = gGravity.get(rdram);
    const int32_t rounded = qv::cvt_w(static_cast<float>(qv::mul32(frames, frames)) * gravity);
    ctx->set_f32(2, gravity);
    ctx->set_f32_bits(0, static_cast<uint32_t>(rounded));
    return rounded;
}

// n v + round(n^2 gravity): how far a point has moved n frames into its fall.
int32_t fall_offset(const uint8_t* rdram, GuestCpuContext* ctx, int32_t frames, int32_t speed) {
    return qv::add32(qv::mul32(frames, speed), gravity_drop(rdram, ctx, frames));
}

struct Point {
    int32_t x;
    int32_t z;
};

// The point's position (func_802A94A4 with the offsets at v1) from the vehicle at t0, t1.
Point contact_point(uint8_t* rdram, GuestCpuContext* ctx) {
    func_802A94A4(rdram, ctx);
    return {qv::add32(ctx->s32(qv::reg::t0), ctx->s32(qv::reg::t5)),
            qv::add32(ctx->s32(qv::reg::t1), ctx->s32(qv::reg::t6))};
}

// The ground probe at the point with the point's newest height; t0, t1 come
// back holding the vehicle's position.
int32_t probe_at(uint8_t* rdram, GuestCpuContext* ctx, Point point, int32_t height) {
    const uint32_t x = ctx->u32(qv::reg::t0), z = ctx->u32(qv::reg::t1);
    ctx->set_s32(qv::reg::t0, point.x);
    ctx->set_s32(qv::reg::t1, point.z);
    ctx->set_s32(qv::reg::t2, height);
    func_802A9B1C(rdram, ctx);
    ctx->set_u32(qv::reg::t0, x);
    ctx->set_u32(qv::reg::t1, z);
    return ctx->s32(qv::reg::t3);
}

void set_contact_height(uint8_t* rdram, uint32_t index, int32_t height) {
    qv::write_s32(rdram, gContactHeights.at(index), height);
}

void set_next_state(uint8_t* rdram, uint32_t index, uint8_t state) {
    qv::write_u8(rdram, gContactStateNext.at(index), state);
}

}  // namespace

// Contact point position: v0 = i, v1 = offset table (three (X, Z) s16
// pairs), s4 = address of the heading. t4 = the point's entry (v1 + 4i), t5,
// t6 = its offset turned about Y by the heading. Changes the floating
// registers of isin12 and icos12 too.
QV_GUEST_FUNCTION(0x802A94A4, func_802A94A4) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({qv::reg::t4, qv::reg::t5, qv::reg::t6}) | RegisterSet::fprs({0, 2}) |
                                    RegisterSet::fpr_range(4, 16));
    const uint32_t entry = ctx->u32(qv::reg::v1) + 4 * ctx->u32(qv::reg::v0);
    ctx->set_s32(qv::reg::a0, qv::read_s16(rdram, entry));
    ctx->set_u32(qv::reg::a1, 0);
    ctx->set_s32(qv::reg::a2, qv::read_s16(rdram, entry + 2));
    ctx->set_u32(qv::reg::a3, qv::read_u16(rdram, ctx->u32(qv::reg::s4)));
    func_802ACE38(rdram, ctx);
    ctx->set_u32(qv::reg::t4, entry);
    ctx->set_u32(qv::reg::t5, ctx->u32(qv::reg::a3));
    ctx->set_u32(qv::reg::t6, ctx->u32(qv::reg::t1));
}

// Grounded contact point: v0, v1 = inner offsets, s4, s7 = height
// histories, t0, t1 = vehicle x, z, a1-a3, t8 = vehicle type, gp. The point
// keeps to the ground found within 30 below where one more frame of its
// vertical motion would take it (the rise limited to 576); otherwise it
// starts to fall from its height with that motion. Changes t2 (the newest
// height), t4, t5 (the position's), s3 (the expected height, or the fall
// speed when a fall starts), at and f0 (round(gravity)).
QV_GUEST_FUNCTION(0x802A93B0, func_802A93B0) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({qv::reg::t2, qv::reg::t4, qv::reg::t5, qv::reg::s3, qv::reg::at}) |
                                    RegisterSet::fprs({0}));
    const uint32_t index = ctx->u32(qv::reg::v0);
    const uint32_t history = ctx->u32(qv::reg::s7) + 12 * index;
    const Point point = contact_point(rdram, ctx);
    const int32_t height = qv::read_s32(rdram, history);
    int32_t rise = qv::sub32(height, qv::read_s32(rdram, history + 4));
    if (rise > kRiseLimit) rise = kRiseLimit;
    const int32_t gravity = gravity_drop(rdram, ctx, 1);
    const int32_t expected = qv::add32(qv::add32(gravity, rise), height);
    ctx->set_s32(qv::reg::s3, expected);

    const int32_t ground = probe_at(rdram, ctx, point, height);
    const bool stays = ground > qv::sub32(expected, kContactMargin);
    if (stays) {
        set_next_state(rdram, index, 0);
        set_contact_height(rdram, index, ground);
    } else {
        ctx->set_s32(qv::reg::s3, rise);
        ctx->set_s32(qv::reg::t2, height);
        func_802A9540(rdram, ctx);
        set_contact_height(rdram, index, expected);
    }
    ctx->set_s32(qv::reg::t2, height);
    ctx->set_f32_bits(0, static_cast<uint32_t>(gravity));
    set_at(ctx, stays);
}

// Airborne contact point: the registers of func_802A93B0. The point moves
// one more frame along its fall; ground at or above it is a landing (unless
// a type-9 vehicle with its pass-through byte set is more than 1700 below
// it), else it stays in the air, never below 0. Changes s3 (the new fall
// frame), s5 (the fall height), s6 (the fall offset), at, f0 and f2, or what
// the landing leaves in them.
QV_GUEST_FUNCTION(0x802A95A4, func_802A95A4) {
    qv::KeepRegisters keep(
        ctx, RegisterSet::gprs({qv::reg::s3, qv::reg::s5, qv::reg::s6, qv::reg::at}) | RegisterSet::fprs({0, 2}));
    const uint32_t index = ctx->u32(qv::reg::v0);
    const FallWords words = fall_words(ctx, index);
    const int32_t speed = qv::read_s32(rdram, words.speed);
    const int32_t frame = qv::read_s32(rdram, words.frame);
    const int32_t start = qv::read_s32(rdram, words.start);
    qv::write_s32(rdram, words.frame, qv::add32(frame, 1));
    const int32_t offset = fall_offset(rdram, ctx, frame, speed);
    int32_t fall_height = qv::add32(start, offset);
    const uint32_t rounded_bits = ctx->f32_bits(0), gravity_bits = ctx->f32_bits(2);

    const Point point = contact_point(rdram, ctx);
    const int32_t height = qv::read_s32(rdram, ctx->u32(qv::reg::s7) + 12 * index);
    const int32_t ground = probe_at(rdram, ctx, point, height);
    ctx->set_f32_bits(0, rounded_bits);
    ctx->set_f32_bits(2, gravity_bits);
    ctx->set_s32(qv::reg::s3, qv::add32(frame, 1));
    ctx->set_s32(qv::reg::s6, offset);

    const bool ignored = ctx->u32(qv::reg::t8) == kPassThroughType && gByte_803F7C49.get(rdram) != 0 &&
                         qv::sub32(ground, fall_height) > kPassThroughRise;
    const bool lands = !ignored && ground >= fall_height;
    set_at(ctx, lands);
    if (lands) {
        set_contact_height(rdram, index, ground);
        ctx->set_s32(qv::reg::s5, fall_height);
        ctx->set_s32(qv::reg::t3, ground);
        func_802A9710(rdram, ctx);
        return;
    }
    if (fall_height < 0) fall_height = 0;
    ctx->set_s32(qv::reg::s5, fall_height);
    set_contact_height(rdram, index, fall_height);
    set_next_state(rdram, index, 1);
}

// Rise clamp: s3 above 576 becomes 576 (negative values stay); at = 1 when it was.
QV_GUEST_FUNCTION(0x802A9514, func_802A9514) {
    const bool above = ctx->s32(qv::reg::s3) > kRiseLimit;
    if (above) ctx->set_s32(qv::reg::s3, kRiseLimit);
    set_at(ctx, above);
}

// Start falling: v0 = i, s3 = starting speed (rise-clamped), t2 = starting
// height, a1-a3. Fall frame 2, next state 1. Changes s3, t3 (= 4i), t7 (the
// first fall frame, 2), s0 (the state, 1) and at.
QV_GUEST_FUNCTION(0x802A9540, func_802A9540) {
    func_802A9514(rdram, ctx);
    const uint32_t index = ctx->u32(qv::reg::v0);
    const FallWords words = fall_words(ctx, index);
    constexpr int32_t kFirstFallFrame = 2;
    qv::write_s32(rdram, words.speed, ctx->s32(qv::reg::s3));
    qv::write_s32(rdram, words.frame, kFirstFallFrame);
    qv::write_s32(rdram, words.start, ctx->s32(qv::reg::t2));
    set_next_state(rdram, index, 1);
    ctx->set_u32(qv::reg::t3, 4 * index);
    ctx->set_u32(qv::reg::t7, kFirstFallFrame);
    ctx->set_u32(qv::reg::s0, 1);
}

// Landing: v0 = i, s6 = this frame's fall offset, t3 = ground height, a1-a3.
// A drop over the last airborne frame above gLandingThreshold bounces (with
// the landing sound while gLandingSoundOn is set): the point falls again from
// the ground with 1/gBounceDivisor of the drop. Otherwise it has landed.
// Changes t2 (the ground height), t3, t4 (the frame before), t5 (its
// offset), t6 (the drop), t7, s0, s3 (the bounce speed, or the drop), s5
// (the frame before squared), s6 (the offset difference), at, f0 and f2.
QV_GUEST_FUNCTION(0x802A9710, func_802A9710) {
    qv::KeepRegisters keep(
        ctx, RegisterSet::gprs({qv::reg::t2, qv::reg::t3, qv::reg::t4, qv::reg::t5, qv::reg::t6, qv::reg::t7,
                                qv::reg::s0, qv::reg::s3, qv::reg::s5, qv::reg::s6, qv::reg::at}) |
                 RegisterSet::fprs({0, 2}));
    const uint32_t index = ctx->u32(qv::reg::v0);
    const FallWords words = fall_words(ctx, index);
    const int32_t offset = ctx->s32(qv::reg::s6);
    const int32_t ground = ctx->s32(qv::reg::t3);
    const int32_t before = qv::sub32(qv::read_s32(rdram, words.frame), 2);
    const int32_t before_offset = fall_offset(rdram, ctx, before, qv::read_s32(rdram, words.speed));
    const int32_t difference = qv::sub32(offset, before_offset);
    const int32_t drop = difference < 0 ? qv::neg32(difference) : difference;
    ctx->set_s32(qv::reg::t4, before);
    ctx->set_s32(qv::reg::t5, before_offset);
    ctx->set_s32(qv::reg::t6, drop);
    ctx->set_s32(qv::reg::s5, qv::mul32(before, before));
    ctx->set_s32(qv::reg::s6, difference);
    ctx->set_s32(qv::reg::t2, ground);

    const bool bounces = drop > gLandingThreshold.get(rdram);
    if (!bounces) {
        set_next_state(rdram, index, 0);
        ctx->set_s32(qv::reg::s3, drop);
        ctx->set_u32(qv::reg::t3, 4 * index);
        ctx->set_u32(qv::reg::s0, 0);
        set_at(ctx, false);
        return;
    }
    if (gLandingSoundOn.get(rdram) != 0) {
        qv::KeepRegisters keep_all(ctx, {});
        qv::GuestStackFrame frame(rdram, ctx, 0x18);
        qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), kLandingSound, 0u);
    }
    const uint32_t speed = qv::divu32(static_cast<uint32_t>(drop), gBounceDivisor.get(rdram), 0x802A9710).quotient;
    ctx->set_u32(qv::reg::s3, speed);
    func_802A9540(rdram, ctx);
}
