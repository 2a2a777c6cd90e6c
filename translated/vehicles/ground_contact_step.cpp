// The per-frame step that keeps a driven vehicle on the ground, run by every
// vehicle type module's driven update right after the advance: it sends the
// vehicle back to a respawn point when it has left the level, updates the
// three inner contact points, stores the position with the body height
// taken between them, derives the body's pitch and roll from the contact
// heights, hands the ground's pitch and roll to the object-record update,
// updates the surface class and the hazard flag, and refreshes the support
// list.
//
// gp holds the VehicleMotion; the other arguments come in the registers
// named beside each routine, and every register a routine does not name as
// changed comes back with its value.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"
#include "translated/vehicles/vehicle_registers.h"

namespace {

using qv::RegisterSet;
using qv::vehicles::set_at;
namespace reg = qv::reg;

constexpr uint32_t kObjectType = 255;  // an object that is not a registered vehicle
constexpr uint8_t kAirborne = 1;
constexpr uint8_t kHazardClass = 100;
constexpr uint8_t kStopClass = 102;
constexpr uint8_t kSoftClass = 103;         // softens bounces on level 12
constexpr uint8_t kFirstHazardClass = 100;  // classes from here on count as 2 in the mean
constexpr int32_t kRespawnEffect = 19;
constexpr int32_t kRespawnEffectParameter = 1000000;

// The slope angle between two heights `spacing` apart: arctangent(|d| << 16
// / spacing) >> 4, a 12-bit angle (func_802ACF64 with the ratio in v1).
int32_t slope_angle(uint8_t* rdram, GuestCpuContext* ctx, int32_t difference, uint32_t spacing) {
    const uint32_t magnitude = static_cast<uint32_t>(difference < 0 ? qv::neg32(difference) : difference) << 16;
    ctx->set_u32(reg::v1, qv::divu32_unguarded(magnitude, spacing).quotient);
    func_802ACF64(rdram, ctx);
    return static_cast<int32_t>(ctx->u32(reg::fp) >> 4);
}

// Roll (points 0 and 1) falls to the right of a rise, pitch (points 0 and 2) follows it.
int32_t roll_of(uint8_t* rdram, GuestCpuContext* ctx, int32_t h0, int32_t h1, uint32_t spacing) {
    const int32_t difference = qv::sub32(h1, h0);
    const int32_t angle = slope_angle(rdram, ctx, difference, spacing);
    return difference >= 0 ? -angle : angle;
}

int32_t pitch_of(uint8_t* rdram, GuestCpuContext* ctx, int32_t h0, int32_t h2, uint32_t spacing) {
    const int32_t difference = qv::sub32(h2, h0);
    const int32_t angle = slope_angle(rdram, ctx, difference, spacing);
    return difference >= 0 ? angle : -angle;
}

// (a + b) >> 1 with a 32-bit sum and a logical shift.
int32_t midway(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<uint32_t>(a) + static_cast<uint32_t>(b)) >> 1);
}

int32_t word_at(const uint8_t* rdram, qv::GuestVar<int32_t> array, uint32_t index) {
    return qv::read_s32(rdram, array.at(index));
}

// The respawn point for a key; the level's table holds one for every key the
// respawn asks for, and the walk ends at the end of guest RAM when it does not.
uint32_t find_respawn_point(const uint8_t* rdram, uint32_t key) {
    for (uint32_t point = gVehiclePlacementList.get(rdram);; point += RespawnPoint::kSize) {
        if (point < qv::kGuestBase || point > qv::kRdramEnd - RespawnPoint::kSize) {
            qv::fatal_event("respawn_point_missing", key);
        }
        if (qv::read_u8(rdram, point + RespawnPoint::kKey) == key) return point;
    }
}

bool leaves_level_early(const uint8_t* rdram, uint32_t type, int32_t x, int32_t z) {
    constexpr uint32_t kEarlyType = 7;
    if (type != kEarlyType) return false;
    switch (gCurrentLevel.get(rdram)) {
        case 0:
            return x < 1000;
        case 13:
            return z < 1100;
        case 18:
            return z < 900;
        default:
            return false;
    }
}

// Everything the step may change: all but ra, sp, gp, t4, s0, s1, s2, t7, t8 and t9.
constexpr RegisterSet kStepChanges =
    RegisterSet::gprs({reg::at, reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3, reg::t0, reg::t1, reg::t2,
                       reg::t3, reg::t5, reg::t6, reg::s3, reg::s4, reg::s5, reg::s6, reg::s7, reg::fp}) |
    RegisterSet::fpr_range(0, 31);

}  // namespace

// Ground contact step: t0, t1 = new x, z; t7, s2, s1 = addresses of the
// words x, y, z; s0 = contact states, s4 = address of the heading, s7 = height
// histories, v1 = inner and t3 = outer contact offsets, a1, a3, a2 = fall
// speeds, start heights and frames; t8 = vehicle type (255: an object); t9
// and fp = the contact spacings for the pitch and the roll; gp. Keeps ra,
// sp, gp, t4, s0, s1, s2, t7, t8 and t9.
QV_GUEST_FUNCTION(0x802A8768, func_802A8768) {
    qv::KeepRegisters keep(ctx, kStepChanges);
    const uint32_t motion = ctx->u32(reg::gp);
    const uint32_t type = ctx->u32(reg::t8);
    const uint32_t pitch_spacing = ctx->u32(reg::t9), roll_spacing = ctx->u32(reg::fp);
    const uint32_t states = ctx->u32(reg::s0);
    const uint32_t x_word = ctx->u32(reg::t7), y_word = ctx->u32(reg::s2), z_word = ctx->u32(reg::s1);

    func_802A8CCC(rdram, ctx);

    gPitchSpan.set(rdram, static_cast<int16_t>(pitch_spacing));
    gRollSpan.set(rdram, static_cast<int16_t>(roll_spacing));
    gContactHeading.set(rdram, static_cast<int16_t>(qv::read_u16(rdram, ctx->u32(reg::s4))));
    gFrontContactState.set(rdram, qv::read_u8(rdram, states));
    qv::write_u8(rdram, motion + VehicleMotion::kPlacedSurface, 0);

    func_802A90E4(rdram, ctx);
    func_802A8FF4(rdram, ctx);
    func_802A8FB4(rdram, ctx);

    for (uint32_t point = 0; point < 3; ++point) {
        ctx->set_u32(reg::v0, point);
        if (gSinglePointContact.get(rdram) != 0 && point > 0) {
            func_802A9038(rdram, ctx);
            break;
        }
        switch (qv::read_u8(rdram, states + point)) {
            case 0:
                func_802A93B0(rdram, ctx);
                break;
            case kAirborne:
                func_802A95A4(rdram, ctx);
                break;
            default:
                qv::mips_syscall(rdram, ctx, 0x802A8768);
        }
    }
    for (uint32_t point = 0; point < 3; ++point) {
        qv::write_u8(rdram, states + point, qv::read_u8(rdram, gContactStateNext.at(point)));
    }

    const uint32_t histories = ctx->u32(reg::s7);
    for (uint32_t point = 0; point < 3; ++point) {
        const uint32_t history = histories + 12 * point;
        qv::write_s32(rdram, history + 8, qv::read_s32(rdram, history + 4));
        qv::write_s32(rdram, history + 4, qv::read_s32(rdram, history));
        qv::write_s32(rdram, history, word_at(rdram, gContactHeights, point));
    }

    const int32_t x = ctx->s32(reg::t0), z = ctx->s32(reg::t1);
    const int32_t h0 = word_at(rdram, gContactHeights, 0), h1 = word_at(rdram, gContactHeights, 1),
                  h2 = word_at(rdram, gContactHeights, 2);
    qv::write_s32(rdram, x_word, x);
    qv::write_s32(rdram, z_word, z);
    qv::write_s32(rdram, y_word, midway(h1, h2));
    gBodyRoll.set(rdram, static_cast<int16_t>(roll_of(rdram, ctx, h0, h1, roll_spacing)));
    gBodyPitch.set(rdram, static_cast<int16_t>(pitch_of(rdram, ctx, h0, h2, pitch_spacing)));

    const int32_t ground = midway(word_at(rdram, gGroundHeights, 1), word_at(rdram, gGroundHeights, 2));
    func_802A8B10(rdram, ctx);
    const int32_t ground_pitch = ctx->s32(reg::a1), ground_roll = ctx->s32(reg::a3);
    {
        const uint32_t saved_t7 = ctx->u32(reg::t7), saved_t8 = ctx->u32(reg::t8);
        qv::GuestStackFrame frame(rdram, ctx, 0x20);
        qv::call_guest(rdram, ctx, func_802582C4, type, x, ground, z, midway(h1, h2), ground_pitch, ground_roll,
                       static_cast<int32_t>(gContactHeading.get(rdram)));
        ctx->set_u32(reg::t7, saved_t7);
        ctx->set_u32(reg::t8, saved_t8);
    }

    func_802A9164(rdram, ctx);

    if (gRiderUpdate.get(rdram) == 0 && type != kObjectType && gSupportRefreshOn.get(rdram) != 0) {
        ctx->set_u32(reg::t3, motion + VehicleMotion::kOuterOffsets);
        ctx->set_s32(reg::t0, qv::read_s32(rdram, x_word));
        ctx->set_s32(reg::t1, qv::read_s32(rdram, z_word));
        ctx->set_u32(reg::s7, motion + VehicleMotion::kHeightHistory);
        ctx->set_u32(reg::s4, motion + VehicleMotion::kHeading);
        func_802A92C8(rdram, ctx);
    }
}

// Out-of-bounds respawn: t0, t1 = x, z, t7, s2, s1 = addresses of the words
// x, y, z, t8 = vehicle type, gp. A vehicle outside the level's bounds (type
// 7 also short of three levels' edges) goes back to the respawn point of its
// type (of type 1 unless the level kind is 1 or 128) with a reset record and
// all its heights at the point's; the respawn effect and the inset picture
// start. Changes t0, t1 (the new x and z, when it respawns), f0 (the reset's
// 0.0) and at (1 when it respawns).
QV_GUEST_FUNCTION(0x802A8CCC, func_802A8CCC) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::t0, reg::t1, reg::at}) | RegisterSet::fprs({0}));
    const uint32_t type = ctx->u32(reg::t8);
    const int32_t x = qv::shift_right_arith(ctx->s32(reg::t0), 5);
    const int32_t z = qv::shift_right_arith(ctx->s32(reg::t1), 5);
    auto bound = [&](uint32_t k) { return qv::read_s16(rdram, gLevelBounds.at(k)); };
    const bool outside =
        leaves_level_early(rdram, type, x, z) || x < bound(0) || bound(1) < x || z < bound(2) || bound(3) < z;
    set_at(ctx, outside);
    if (!outside) return;

    const uint32_t kind = gLevelKind.get(rdram);
    const uint32_t key = kind == 1 || kind == 128 ? type : 1;
    const uint32_t point = find_respawn_point(rdram, key);
    gCameraCut.set(rdram, 1);
    const int32_t rx = RespawnPoint::coordinate(rdram, point + RespawnPoint::kX) * 32;
    const int32_t ry = RespawnPoint::coordinate(rdram, point + RespawnPoint::kY) * 32;
    const int32_t rz = RespawnPoint::coordinate(rdram, point + RespawnPoint::kZ) * 32;
    qv::write_s32(rdram, ctx->u32(reg::t7), rx);
    qv::write_s32(rdram, ctx->u32(reg::s2), ry);
    qv::write_s32(rdram, ctx->u32(reg::s1), rz);

    func_802A754C(rdram, ctx);
    const uint32_t histories = ctx->u32(reg::gp) + VehicleMotion::kHeightHistory;
    for (uint32_t k = 0; k < 9; ++k) qv::write_s32(rdram, histories + 4 * k, ry);
    {
        qv::KeepRegisters keep_all(ctx, {});
        qv::GuestStackFrame frame(rdram, ctx, 0x18);
        qv::call_guest(rdram, ctx, func_802AC6FC, rx, ry, rz, kRespawnEffect, kRespawnEffectParameter);
        qv::call_guest(rdram, ctx, func_80277EDC, 1, 1, 4, 108);
    }
    ctx->set_s32(reg::t0, rx);
    ctx->set_s32(reg::t1, rz);
}

// Ground pitch and roll: the slopes of the ground heights under the points
// over gPitchSpan and gRollSpan. a1 = ground pitch, a3 = ground roll, at = 1
// when the ground rises from point 0 to point 2.
QV_GUEST_FUNCTION(0x802A8B10, func_802A8B10) {
    qv::KeepRegisters keep(ctx, RegisterSet::gprs({reg::a1, reg::a3, reg::at}));
    const int32_t g0 = word_at(rdram, gGroundHeights, 0), g1 = word_at(rdram, gGroundHeights, 1),
                  g2 = word_at(rdram, gGroundHeights, 2);
    const uint32_t roll_spacing = static_cast<uint32_t>(int32_t{gRollSpan.get(rdram)});
    const uint32_t pitch_spacing = static_cast<uint32_t>(int32_t{gPitchSpan.get(rdram)});
    ctx->set_s32(reg::a3, roll_of(rdram, ctx, g0, g1, roll_spacing));
    ctx->set_s32(reg::a1, pitch_of(rdram, ctx, g0, g2, pitch_spacing));
    set_at(ctx, g2 >= g0);
}

// Rider gravity: while the rider pass runs a carried vehicle, gGravity is
// tripled (the modules set it afresh each frame). v0 = gRiderUpdate; with it
// set, at = 0x40400000 (the upper half of 3.0), f2 = 3.0 and f0 = the new gravity.
QV_GUEST_FUNCTION(0x802A8FB4, func_802A8FB4) {
    const uint8_t rider = gRiderUpdate.get(rdram);
    ctx->set_u32(reg::v0, rider);
    if (rider == 0) return;
    ctx->set_u32(reg::at, 0x40400000);
    ctx->set_f32(2, 3.0f);
    ctx->set_f32(0, gGravity.get(rdram) * ctx->f32(2));
    gGravity.set(rdram, ctx->f32(0));
}

// Level-12 bounce divisor: a top surface class of 103 on level 12 makes
// bounces keep an eighth of the drop. v0 = the top surface class, at = 1
// when it is 103.
QV_GUEST_FUNCTION(0x802A8FF4, func_802A8FF4) {
    const uint8_t top = qv::read_u8(rdram, ctx->u32(reg::gp) + VehicleMotion::kTopSurfaceClass);
    ctx->set_u32(reg::v0, top);
    set_at(ctx, top == kSoftClass);
    constexpr int32_t kSoftLevel = 12;
    if (top == kSoftClass && gCurrentLevel.get(rdram) == kSoftLevel) gBounceDivisor.set(rdram, 8);
}

// Single-point test: gSinglePointContact = 1 when the six halves of the
// inner offsets at v1 are all 0. at = their bits ORed together.
QV_GUEST_FUNCTION(0x802A90E4, func_802A90E4) {
    uint32_t bits = 0;
    for (uint32_t k = 0; k < 6; ++k) bits |= qv::read_u16(rdram, ctx->u32(reg::v1) + 2 * k);
    gSinglePointContact.set(rdram, bits == 0 ? 1 : 0);
    ctx->set_u32(reg::at, bits);
}

// Copies contact point 0's results to points 1 and 2: next state, contact
// and ground height, class, support and the three fall words. at = point 0's
// fall frame, the last word copied.
QV_GUEST_FUNCTION(0x802A9038, func_802A9038) {
    auto copy_byte = [&](qv::GuestVar<uint8_t> array, uint32_t k) {
        qv::write_u8(rdram, array.at(k), qv::read_u8(rdram, array.at(0)));
    };
    auto copy_word = [&](uint32_t words, uint32_t k) {
        const uint32_t value = qv::read_u32(rdram, words);
        qv::write_u32(rdram, words + 4 * k, value);
        return value;
    };
    uint32_t last = 0;
    for (uint32_t k = 1; k < 3; ++k) {
        copy_byte(gContactStateNext, k);
        qv::write_s32(rdram, gContactHeights.at(k), word_at(rdram, gContactHeights, 0));
        qv::write_s32(rdram, gGroundHeights.at(k), word_at(rdram, gGroundHeights, 0));
        copy_byte(gContactClass, k);
        copy_byte(gContactSupport, k);
        copy_word(ctx->u32(reg::a1), k);
        copy_word(ctx->u32(reg::a3), k);
        last = copy_word(ctx->u32(reg::a2), k);
    }
    ctx->set_u32(reg::at, last);
}

// Surface class and hazard: the mean class under the points (classes of 100
// and more count as 2) and the top class; a stop surface (102), or for most
// vehicle types a hazard surface (100) once play has begun, sets
// gCollisionStop while point 0 is on the ground. t0 = the sum of the mapped
// classes, t1 = their mean, t2 = the top class, at = 1 while point 0 is in
// the air.
QV_GUEST_FUNCTION(0x802A9164, func_802A9164) {
    const uint32_t motion = ctx->u32(reg::gp);
    uint32_t sum = 0;
    uint8_t top = 0;
    for (uint32_t point = 0; point < 3; ++point) {
        const uint8_t surface = qv::read_u8(rdram, gContactClass.at(point));
        sum += surface >= kFirstHazardClass ? 2 : surface;
        if (surface > top) top = surface;
    }
    const uint32_t mean = sum / 3;
    qv::write_u8(rdram, motion + VehicleMotion::kSurfaceClass, static_cast<uint8_t>(mean));
    qv::write_u8(rdram, motion + VehicleMotion::kTopSurfaceClass, top);
    gTopSurfaceClass.set(rdram, top);
    ctx->set_u32(reg::t0, sum);
    ctx->set_u32(reg::t1, mean);
    ctx->set_u32(reg::t2, top);

    const bool airborne = qv::read_u8(rdram, ctx->u32(reg::s0)) == kAirborne;
    set_at(ctx, airborne);
    if (top == kStopClass && !airborne) gCollisionStop.set(rdram, 1);
    const uint32_t type = ctx->u32(reg::t8);
    const bool hazard_proof = type == 9 || type == 11 || type == 17 || type == 18;
    if (!hazard_proof && gPlayFrames.get(rdram) != 0 && top == kHazardClass && !airborne) gCollisionStop.set(rdram, 1);
}
