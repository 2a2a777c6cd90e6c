// Steering, heading follow and advance of the driven vehicle.
//
// The record has three 12-bit angles: the heading (where the body points, what
// the stick's x turns), the follow angle (which chases the heading at a rate
// that falls as the speed rises) and the travel direction (along which the
// vehicle moves). While the follow angle lags far behind, the vehicle skids
// with a skid sound. The heading 0 moves towards +Z; x grows with the sine of
// the travel direction.
//
// gp holds the VehicleMotion; the other arguments come in the registers named
// beside each routine, and every register it does not name as changed comes
// back with its value.
#include <cmath>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/math/fixed_point_sine.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

constexpr qv::GuestVar<float> gFloat_8030D890{0x8030D890};          // skid sound level per unit of speed
constexpr uint32_t kPostHitRates = 0x80305C58;                  // rows of s32 level, rate, delay; rate 0 ends

constexpr int32_t kTurn = 4096;
constexpr int32_t kHalfTurn = 2048;
constexpr int32_t kSkidAngle = 342;  // about 30 degrees
constexpr uint32_t kSkidSound = 10;
constexpr uint32_t kSkidControlEvent = 16;
constexpr uint8_t kSkidInterval = 7;

int32_t wrapping_abs(int32_t value) { return value < 0 ? qv::neg32(value) : value; }

void set_at(GuestCpuContext* ctx, bool condition) { ctx->set_u32(qv::reg::at, condition ? 1 : 0); }

// Moves the follow angle towards the heading by the rate, the short way
// round, never passing it.
int32_t follow(int32_t angle, int32_t heading, int32_t rate) {
    if (wrapping_abs(angle - heading) >= kHalfTurn + 1) {
        if (heading < angle) {
            angle = qv::add32(angle, rate);
            if (angle >= kTurn) {
                angle -= kTurn;
                if (angle > heading) angle = heading;
            }
        } else {
            angle = qv::sub32(angle, rate);
            if (angle < 0) {
                angle += kTurn;
                if (angle < heading) angle = heading;
            }
        }
    } else if (angle < heading) {
        angle = qv::add32(angle, rate);
        if (angle >= kTurn || angle > heading) angle = heading;
    } else {
        angle = qv::sub32(angle, rate);
        if (angle < 0 || angle < heading) angle = heading;
    }
    return angle;
}

// Every seventh latched frame, the skid sound: sound 10 on the sound player
// and its control event 16 with gSkidLevel. Every register is kept across it.
void skid_sound(uint8_t* rdram, GuestCpuContext* ctx, int32_t speed) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet{});
    uint8_t frame = static_cast<uint8_t>(gSkidFrame.get(rdram) + 1);
    if (frame >= kSkidInterval) {
        frame = 0;
        const float level = static_cast<float>(wrapping_abs(speed)) * gFloat_8030D890.get(rdram) + 0.5f;
        gSkidLevel.set(rdram, level);
        qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), kSkidSound, 0u);
        const uint32_t handle = qv::result_u32(ctx);
        qv::call_guest(rdram, ctx, func_80260AB8, handle, kSkidControlEvent, qv::read_u32(rdram, gSkidLevel.address));
    }
    gSkidFrame.set(rdram, frame);
}

}  // namespace

// Drive input step: steering, then throttle and brake, with the arguments of both.
QV_GUEST_FUNCTION(0x802A7834, func_802A7834) {
    func_802A7E70(rdram, ctx);
    func_802A785C(rdram, ctx);
}

// Steering: s4 = address of the heading, s3 = turn rate. The stick's x turns
// the heading by up to the rate per frame (right turns lower it); the stick
// heading replaces it while it is on and no boarding keeps it out. Stores the
// heading at s4 and in gVehicleHeading, the rate in gVehicleTurnRate. Leaves
// s3 = the turn amount, t4 = the heading, t0 = the stick x and t2 = the rate.
QV_GUEST_FUNCTION(0x802A7E70, func_802A7E70) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s3, qv::reg::t0, qv::reg::t2, qv::reg::t4,
                                                       qv::reg::at}));
    const uint32_t heading_address = ctx->u32(qv::reg::s4);
    int32_t rate = ctx->s32(qv::reg::s3);
    if (gWideView.get(rdram) != 0) rate -= rate / 3;
    if (gStickTurnLatch.get(rdram) != 0) rate = DrivingInput::held(rdram, InputState::kHeadingBoost) ? 100 : 200;
    gVehicleTurnRate.set(rdram, static_cast<int16_t>(rate));

    const int32_t x = DrivingInput::stick(rdram, DrivingInput::kStickX);
    int32_t heading = qv::read_u16(rdram, heading_address);
    const int32_t amount = qv::mul32(rate, wrapping_abs(x)) / DrivingInput::kFullDeflection;
    if (x != 0) {
        int32_t turned = x > 0 ? qv::sub32(heading, amount) : qv::add32(heading, amount);
        if (turned < 0) turned += kTurn;
        else if (turned >= kTurn) turned -= kTurn;
        heading = turned;
    }
    const bool stick_heading = gStickSnap.get(rdram) != 0 && gBoardedNow.get(rdram) == 0;
    if (stick_heading) heading = gStickSnapHeading.get(rdram);
    qv::write_u16(rdram, heading_address, static_cast<uint16_t>(heading));
    gVehicleHeading.set(rdram, static_cast<uint16_t>(heading));
    ctx->set_s32(qv::reg::s3, amount);
    ctx->set_s32(qv::reg::t4, heading);
    ctx->set_s32(qv::reg::t0, x);
    ctx->set_s32(qv::reg::t2, rate);
    set_at(ctx, stick_heading);
}

// Heading follow: t1 = address of the follow angle, s4 = of the heading, s5 =
// of the travel direction, s6 = of the skid latch, t6 = of the speed, t5 =
// base follow rate, s7 = skid sound switch (0 silent). The travel direction
// is the heading while the follow angle stays within 342 of it, else the
// lagging follow angle, with the skid latch set until it has caught up.
// Leaves t2 = the follow angle, t3 = the heading, t4 = the speed, t5 = the
// rate used and t7 = 1 when the latch was set here.
QV_GUEST_FUNCTION(0x802A7FD8, func_802A7FD8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t2, qv::reg::t3, qv::reg::t4, qv::reg::t5,
                                                       qv::reg::t7, qv::reg::at}));
    func_802A8314(rdram, ctx);
    const uint32_t follow_address = ctx->u32(qv::reg::t1);
    const uint32_t travel_address = ctx->u32(qv::reg::s5);
    const uint32_t latch_address = ctx->u32(qv::reg::s6);
    const int32_t speed = qv::read_s16(rdram, ctx->u32(qv::reg::t6));
    const int32_t heading = qv::read_u16(rdram, ctx->u32(qv::reg::s4));
    int32_t angle = qv::read_u16(rdram, follow_address);
    const uint8_t surface = qv::read_u8(rdram, ctx->u32(qv::reg::gp) + VehicleMotion::kSurfaceClass);

    int32_t rate = ctx->s32(qv::reg::t5);
    if (speed != 0) rate = qv::div32_unguarded(qv::mul32(rate, surface), speed).quotient;
    rate = wrapping_abs(rate);
    angle = follow(angle, heading, rate);
    qv::write_u16(rdram, follow_address, static_cast<uint16_t>(angle));
    ctx->set_s32(qv::reg::t2, angle);
    ctx->set_s32(qv::reg::t3, heading);
    ctx->set_s32(qv::reg::t4, speed);
    ctx->set_s32(qv::reg::t5, rate);

    if (qv::read_s8(rdram, latch_address) == 0) {
        int32_t distance = wrapping_abs(angle - heading);
        if (distance >= kHalfTurn + 1) distance = kTurn - distance;
        set_at(ctx, distance < kSkidAngle);
        if (distance < kSkidAngle) {
            qv::write_u16(rdram, travel_address, static_cast<uint16_t>(heading));
            return;
        }
        qv::write_u8(rdram, latch_address, 1);
        ctx->set_u32(qv::reg::t7, 1);
    }
    if (ctx->u32(qv::reg::s7) != 0) skid_sound(rdram, ctx, speed);
    qv::write_u16(rdram, travel_address, static_cast<uint16_t>(angle));
    set_at(ctx, angle == heading);
    if (angle == heading) qv::write_u8(rdram, latch_address, 0);
}

// Post-hit follow rate: within ten frames of the last hit, the rate of the
// first row of the current level whose delay has not yet run out replaces t5.
QV_GUEST_FUNCTION(0x802A8314, func_802A8314) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t5}));
    const int32_t frame = static_cast<int32_t>(gUnpausedFrames.get(rdram));
    const int32_t last_hit = qv::read_s32(rdram, CollisionQuery::kInstance + CollisionQuery::kLastHitFrame);
    if (frame > qv::add32(last_hit, 10)) return;
    const int32_t level = gCurrentLevel.get(rdram);
    for (uint32_t row = kPostHitRates;; row += 12) {
        const int32_t rate = qv::read_s32(rdram, row + 4);
        if (rate == 0) return;
        if (qv::read_s32(rdram, row) != level) continue;
        if (qv::add32(last_hit, qv::read_s32(rdram, row + 8)) >= frame) {
            ctx->set_s32(qv::reg::t5, rate);
            return;
        }
    }
}

// Advance: t4 = travel direction, t6 = address of the speed, f12 = climb
// ratio, t7 and s1 = addresses of x and z. A climb or drop of ratio r scales
// the speed by 1 - r / 2 below 1, else by 1 / (2 r), rounded halves away from
// zero; the new position comes back in t0 (x) and t1 (z), not stored. Leaves
// t5 = the scaled speed, v0 and v1 = the sine and cosine steps, s3 = the old
// x, f10 = r, f14 = the speed, f16 = the scale term and f18 = the scaled speed.
QV_GUEST_FUNCTION(0x802A860C, func_802A860C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t0, qv::reg::t1, qv::reg::t5, qv::reg::v0,
                                                       qv::reg::v1, qv::reg::s3, qv::reg::fp, qv::reg::at}) |
                                    qv::RegisterSet::fprs({qv::freg::f10, 14, 16, 18}) | kFixedSineFloatChanges);
    int32_t speed = qv::read_s16(rdram, ctx->u32(qv::reg::t6));
    const float ratio = std::fabs(ctx->f32(qv::freg::f12));
    ctx->set_f32(qv::freg::f10, ratio);
    if (speed != 0) {
        const float speed_f = static_cast<float>(speed);
        const bool gentle = ratio < 1.0f;
        const float term = gentle ? 1.0f - ratio / 2.0f : 2.0f * ratio;
        const float scaled = gentle ? speed_f * term : speed_f / term;
        ctx->set_f32(qv::freg::f14, speed_f);
        ctx->set_f32(qv::freg::f16, term);
        ctx->set_f32(qv::freg::f18, scaled);
        speed = qv::round_half_away_w(scaled);
    }
    ctx->set_s32(qv::reg::t5, speed);

    const uint32_t direction = ctx->u32(qv::reg::t4);
    const uint32_t angle = direction & 1023;
    const uint32_t quadrant = direction < 1024 ? 0 : direction < 2048 ? 1 : direction < 3072 ? 2 : 3;
    ctx->set_u32(qv::reg::v1, angle);
    isin12(rdram, ctx);
    const int32_t sine_step = qv::shift_right_arith(qv::mul32(ctx->s32(qv::reg::fp), speed), 16);
    ctx->set_u32(qv::reg::v1, angle);
    icos12(rdram, ctx);
    const int32_t cosine_step = qv::shift_right_arith(qv::mul32(ctx->s32(qv::reg::fp), speed), 16);

    const int32_t x = qv::read_s32(rdram, ctx->u32(qv::reg::t7));
    const int32_t z = qv::read_s32(rdram, ctx->u32(qv::reg::s1));
    int32_t new_x = 0, new_z = 0;
    switch (quadrant) {
    case 0:
        new_x = qv::add32(x, sine_step);
        new_z = qv::add32(z, cosine_step);
        break;
    case 1:
        new_x = qv::add32(x, cosine_step);
        new_z = qv::sub32(z, sine_step);
        break;
    case 2:
        new_x = qv::sub32(x, sine_step);
        new_z = qv::sub32(z, cosine_step);
        break;
    default:
        new_x = qv::sub32(x, cosine_step);
        new_z = qv::add32(z, sine_step);
        break;
    }
    ctx->set_s32(qv::reg::t0, new_x);
    ctx->set_s32(qv::reg::t1, new_z);
    ctx->set_s32(qv::reg::v0, sine_step);
    ctx->set_s32(qv::reg::v1, cosine_step);
    ctx->set_s32(qv::reg::s3, x);
    set_at(ctx, quadrant == 3);
}
