// The driven vehicle's speed, once per frame: the stick accelerates within
// the speed bands of the record, brakes against the motion, Z is a handbrake,
// and coasting, slopes and rolling resistance slow the vehicle down.
//
// gp holds the VehicleMotion; the other arguments come in the registers named
// beside each routine, and every register it does not name as changed comes
// back with its value. The speed is a 16-bit field: every store keeps the low
// 16 bits of the result.
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

constexpr int32_t kOffBandDrag = 6;  // lost per frame above the top row of the surface

int32_t wrapping_abs(int32_t value) { return value < 0 ? qv::neg32(value) : value; }

int32_t speed_at(const uint8_t* rdram, uint32_t address) { return qv::read_s16(rdram, address); }

// Stores the speed's low 16 bits and returns them as the guest reads them back.
int32_t store_speed(uint8_t* rdram, uint32_t address, int32_t speed) {
    qv::write_s16(rdram, address, static_cast<int16_t>(speed));
    return static_cast<int16_t>(speed);
}

uint8_t surface_class(const uint8_t* rdram, uint32_t motion) {
    return qv::read_u8(rdram, motion + VehicleMotion::kSurfaceClass);
}

void set_at(GuestCpuContext* ctx, bool condition) { ctx->set_u32(qv::reg::at, condition ? 1 : 0); }

// The handbrake: while gLastSpeed is non-zero the speed moves by the brake
// step towards 0 and stops there.
int32_t handbrake(const uint8_t* rdram, int32_t speed, int32_t brake) {
    if (gLastSpeed.get(rdram) == 0) return speed;
    if (speed > 0) return std::max(qv::sub32(speed, brake), 0);
    return std::min(qv::add32(speed, brake), 0);
}

// The end of both throttle routines: stores the speed at t6 and in
// gLastSpeed, t4 = the speed, at = its sign.
void finish_throttle(uint8_t* rdram, GuestCpuContext* ctx, int32_t speed) {
    const int32_t stored = store_speed(rdram, ctx->u32(qv::reg::t6), speed);
    ctx->set_s32(qv::reg::t4, stored);
    gLastSpeed.set(rdram, static_cast<int16_t>(stored));
    set_at(ctx, stored < 0);
}

// Step 1 of both throttle routines: with Z held the handbrake acts, the
// speed is stored and the routine ends (true). t0 is left holding the Z flag.
bool handbrake_applied(uint8_t* rdram, GuestCpuContext* ctx, int32_t speed) {
    ctx->set_u32(qv::reg::t0, qv::read_u8(rdram, InputState::field(DrivingInput::kZ)));
    if (!DrivingInput::held(rdram, DrivingInput::kZ)) return false;
    finish_throttle(rdram, ctx, handbrake(rdram, speed, ctx->s32(qv::reg::s2)));
    return true;
}

// The band step for the speed: t2 = speed, func_802A7C28, k from t4.
int32_t band_step(uint8_t* rdram, GuestCpuContext* ctx, int32_t speed) {
    ctx->set_s32(qv::reg::t2, speed);
    func_802A7C28(rdram, ctx);
    return ctx->s32(qv::reg::t4);
}

// The registers of both throttle routines.
const qv::RegisterSet kThrottleChanges = qv::RegisterSet::gprs(
    {qv::reg::t0, qv::reg::t2, qv::reg::t3, qv::reg::t4, qv::reg::t5, qv::reg::at, qv::reg::s1});

}  // namespace

// Coasting drag: with the stick y at 0 the speed moves 8 towards 0 and stops there.
QV_GUEST_FUNCTION(0x802A77D0, func_802A77D0) {
    if (DrivingInput::stick(rdram, DrivingInput::kStickY) != 0) return;
    const uint32_t address = ctx->u32(qv::reg::gp) + VehicleMotion::kSpeed;
    const int32_t speed = speed_at(rdram, address);
    store_speed(rdram, address, speed >= 0 ? std::max(speed - 8, 0) : std::min(speed + 8, 0));
}

// Throttle and brake: t6 = address of the speed, s1 = band table, s2 = brake
// step, s0 = contact states, t7 = traction mode. Returns the speed in t4 and
// gLastSpeed; t3 = the traction, t0 the controller byte read last, and s1
// moves on by 6 for each band row examined.
QV_GUEST_FUNCTION(0x802A785C, func_802A785C) {
    qv::KeepRegisters keep(ctx, kThrottleChanges);
    const int32_t brake = ctx->s32(qv::reg::s2);
    int32_t speed = speed_at(rdram, ctx->u32(qv::reg::t6));
    if (handbrake_applied(rdram, ctx, speed)) return;

    const uint32_t bands = ctx->u32(qv::reg::s1);
    const uint8_t type = gVehicleType.get(rdram);
    if (gSlowZone.get(rdram) != 0 && gCurrentLevel.get(rdram) != 34 && type != 11 && type != 17 && type != 18) {
        const int32_t reverse = qv::read_s16(rdram, bands + VehicleMotion::kBandLow) >> 1;
        const int32_t forward = qv::read_s16(rdram, bands + 4 * VehicleMotion::kBandRowSize + VehicleMotion::kBandHigh) >> 1;
        if (speed < 0 && speed < reverse) speed = reverse;
        if (speed >= 0 && speed > forward) speed = forward;
    }

    func_802A7D68(rdram, ctx);
    const int32_t traction = ctx->s32(qv::reg::t3);

    const int32_t y = DrivingInput::stick(rdram, DrivingInput::kStickY);
    ctx->set_s32(qv::reg::t0, y);
    if (y > 0) {
        if (speed < 0) {
            speed = qv::add32(speed, brake);
        } else {
            ctx->set_s32(qv::reg::t2, speed);
            func_802A7AAC(rdram, ctx);
            if (ctx->u32(qv::reg::t4) == 0) {
                const int32_t step = band_step(rdram, ctx, speed);
                speed = step == 0 ? speed - kOffBandDrag : qv::add32(speed, qv::mul32(traction, step));
            }
        }
    } else if (y < 0) {
        if (speed > 0) {
            speed = qv::sub32(speed, brake);
        } else {
            ctx->set_s32(qv::reg::t2, speed);
            func_802A7A1C(rdram, ctx);
            if (ctx->u32(qv::reg::t4) == 0) {
                speed = qv::sub32(speed, qv::mul32(traction, band_step(rdram, ctx, speed)));
            }
        }
    }
    finish_throttle(rdram, ctx, speed);
}

// Trigger throttle: the handbrake as above; otherwise, while L or R is held,
// braking when reversing and band acceleration with traction 4. The same
// registers as func_802A785C. Only the lookup reaches it.
QV_GUEST_FUNCTION(0x802A7B3C, func_802A7B3C) {
    qv::KeepRegisters keep(ctx, kThrottleChanges);
    const int32_t brake = ctx->s32(qv::reg::s2);
    int32_t speed = speed_at(rdram, ctx->u32(qv::reg::t6));
    if (handbrake_applied(rdram, ctx, speed)) return;
    ctx->set_u32(qv::reg::t0, qv::read_u8(rdram, InputState::field(DrivingInput::kR)));
    if (DrivingInput::held(rdram, DrivingInput::kL) || DrivingInput::held(rdram, DrivingInput::kR)) {
        constexpr int32_t kTriggerTraction = 4;
        ctx->set_s32(qv::reg::t3, kTriggerTraction);
        if (speed < 0) {
            speed = qv::add32(speed, brake);
        } else {
            const int32_t step = band_step(rdram, ctx, speed);
            speed = step == 0 ? speed - kOffBandDrag : qv::add32(speed, kTriggerTraction * step);
        }
    }
    finish_throttle(rdram, ctx, speed);
}

// Reverse target check: s1 = band table, t2 = speed. t4 = 1 when the speed is
// already below the reverse limit scaled by the stick, (R y) / -80.
QV_GUEST_FUNCTION(0x802A7A1C, func_802A7A1C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t4, qv::reg::at}));
    const int32_t limit = qv::read_s16(rdram, ctx->u32(qv::reg::s1) + VehicleMotion::kBandLow);
    const int32_t target = limit * DrivingInput::stick(rdram, DrivingInput::kStickY) / -DrivingInput::kFullDeflection;
    const bool below = ctx->s32(qv::reg::t2) < target;
    ctx->set_u32(qv::reg::t4, below ? 1 : 0);
    set_at(ctx, below);
}

// Forward target check: t4 = 1 when the speed in t2 is already above the
// forward limit (the high bound of row 4) scaled by the stick, (F y) / 80.
QV_GUEST_FUNCTION(0x802A7AAC, func_802A7AAC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t4, qv::reg::at}));
    const uint32_t top = ctx->u32(qv::reg::s1) + 4 * VehicleMotion::kBandRowSize + VehicleMotion::kBandHigh;
    const int32_t target = qv::read_s16(rdram, top) * DrivingInput::stick(rdram, DrivingInput::kStickY) / DrivingInput::kFullDeflection;
    const bool above = ctx->s32(qv::reg::t2) > target;
    ctx->set_u32(qv::reg::t4, above ? 1 : 0);
    set_at(ctx, above);
}

// Band step: s1 = band table, t2 = speed. t4 = the step of the first row whose
// bounds hold the speed, 0 when none; the surface class chooses how many rows
// count (5 for class 1, else 7 - class; 2 fewer in a slow zone), bounded to
// the five rows there are. s1 ends 6 bytes past the last row examined, t5 =
// the rows left.
QV_GUEST_FUNCTION(0x802A7C28, func_802A7C28) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t4, qv::reg::t5, qv::reg::at, qv::reg::s1}));
    const uint8_t surface = surface_class(rdram, ctx->u32(qv::reg::gp));
    int32_t rows = surface == 1 ? 5 : 7 - surface;
    if (gSlowZone.get(rdram) != 0) rows -= 2;
    rows = std::clamp<int32_t>(rows, 0, VehicleMotion::kBandRows);
    const int32_t speed = ctx->s32(qv::reg::t2);
    uint32_t row = ctx->u32(qv::reg::s1);
    int32_t step = 0;
    bool outside = true;
    while (rows != 0) {
        --rows;
        const int32_t low = qv::read_s16(rdram, row + VehicleMotion::kBandLow);
        const int32_t high = qv::read_s16(rdram, row + VehicleMotion::kBandHigh);
        const uint32_t examined = row;
        row += VehicleMotion::kBandRowSize;
        outside = speed < low || high < speed;
        if (outside) continue;
        step = qv::read_s16(rdram, examined + VehicleMotion::kBandStep);
        break;
    }
    ctx->set_s32(qv::reg::t4, step);
    ctx->set_s32(qv::reg::t5, rows);
    ctx->set_u32(qv::reg::s1, row);
    set_at(ctx, outside);
}

// Band limit test: v1 = tolerance. v0 = 1 when the speed lies within it of
// its limit: the reverse limit when reversing, else the high bound of the
// surface's top row (row 4 for class 1, else 6 - class, bounded to 0..4).
QV_GUEST_FUNCTION(0x802A7CB0, func_802A7CB0) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0, qv::reg::at}));
    const uint32_t motion = ctx->u32(qv::reg::gp);
    const int32_t speed = speed_at(rdram, motion + VehicleMotion::kSpeed);
    int32_t limit;
    if (speed < 0) {
        limit = qv::read_s16(rdram, motion + VehicleMotion::kSpeedBands + VehicleMotion::kBandLow);
    } else {
        const uint8_t surface = surface_class(rdram, motion);
        const int32_t row = std::clamp<int32_t>(surface == 1 ? 4 : 6 - surface, 0, VehicleMotion::kBandRows - 1);
        limit = qv::read_s16(rdram, motion + VehicleMotion::band(static_cast<uint32_t>(row)) + VehicleMotion::kBandHigh);
    }
    const bool near = wrapping_abs(speed - limit) < ctx->s32(qv::reg::v1);
    ctx->set_u32(qv::reg::v0, near ? 1 : 0);
    set_at(ctx, near);
}

// Traction 0..4 in t3 from the contact states at s0 (0 = on the ground) by
// the mode in t7. t2 is left holding the state of point 2.
QV_GUEST_FUNCTION(0x802A7D68, func_802A7D68) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t2, qv::reg::t3, qv::reg::at}));
    const uint32_t states = ctx->u32(qv::reg::s0);
    const uint8_t b0 = qv::read_u8(rdram, states);
    const uint8_t b1 = qv::read_u8(rdram, states + 1);
    const uint8_t b2 = qv::read_u8(rdram, states + 2);
    const int32_t ground0 = b0 == 0, ground1 = b1 == 0, ground2 = b2 == 0;
    int32_t traction;
    switch (ctx->u32(qv::reg::t7)) {
    case 0: traction = 2 * (ground0 + ground1); break;
    case 1: traction = ground2 ? 4 : 0; break;
    case 2: traction = ground0 + ground1 + 2 * ground2; break;
    case 4: traction = 4; break;
    default: traction = ground0 || ground1 || ground2 ? 4 : 0; break;
    }
    ctx->set_s32(qv::reg::t3, traction);
    ctx->set_u32(qv::reg::t2, b2);
    set_at(ctx, ground2);
}

// Climb ratio: s0 = contact states, s7 = height history of contact 0, t6 =
// address of the speed, t8 = address of the ratio. With every point on the
// ground and a speed, ratio = (h - h') / speed from contact 0's last two
// heights, stored at t8; f12 = the ratio at t8. Leaves t0 = h, t1 = h', t3 =
// h - h' and f10 = the speed as a float.
QV_GUEST_FUNCTION(0x802A83B8, func_802A83B8) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t0, qv::reg::t1, qv::reg::t3, qv::reg::at}) |
                                    qv::RegisterSet::fprs({qv::freg::f10, qv::freg::f12}));
    const uint32_t states = ctx->u32(qv::reg::s0);
    const uint32_t ratio_address = ctx->u32(qv::reg::t8);
    bool airborne = false;
    for (uint32_t point : {1u, 2u, 0u}) {
        airborne = qv::read_u8(rdram, states + point) == 1;
        if (airborne) break;
    }
    const int32_t speed = speed_at(rdram, ctx->u32(qv::reg::t6));
    set_at(ctx, airborne);
    if (!airborne && speed != 0) {
        const uint32_t history = ctx->u32(qv::reg::s7);
        const int32_t height = qv::read_s32(rdram, history);
        const int32_t previous = qv::read_s32(rdram, history + 4);
        const int32_t rise = qv::sub32(height, previous);
        ctx->set_s32(qv::reg::t0, height);
        ctx->set_s32(qv::reg::t1, previous);
        ctx->set_s32(qv::reg::t3, rise);
        ctx->set_f32(qv::freg::f10, static_cast<float>(speed));
        qv::write_f32(rdram, ratio_address, static_cast<float>(rise) / ctx->f32(qv::freg::f10));
    }
    ctx->set_f32_bits(qv::freg::f12, qv::read_u32(rdram, ratio_address));
}

// Speed clamp and slope drag: t6 = address of the speed, t8 = clamp switch,
// s0 = contact states, s7 = height histories, t7 = vehicle type, f2 = contact
// spacing. Clamps the speed to one and a half times its band limit (t8 = half
// the limit), and on the ground adds the slope term and rolling resistance.
// Leaves t0 = the slope term, t1 = the slope difference, f0 = the slope term
// as an integer and f2 = -4.0.
QV_GUEST_FUNCTION(0x802A843C, func_802A843C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t0, qv::reg::t1, qv::reg::t2, qv::reg::t8,
                                                       qv::reg::at}) |
                                    qv::RegisterSet::fprs({qv::freg::f0, qv::freg::f2}));
    const uint32_t motion = ctx->u32(qv::reg::gp);
    const uint32_t speed_address = ctx->u32(qv::reg::t6);
    int32_t speed = speed_at(rdram, speed_address);
    const bool z_held = DrivingInput::held(rdram, DrivingInput::kZ);
    set_at(ctx, z_held);
    if (z_held && speed == 0) return;

    if (ctx->u32(qv::reg::t8) != 0) {
        const uint32_t bound = speed < 0 ? VehicleMotion::kSpeedBands + VehicleMotion::kBandLow
                                         : VehicleMotion::band(4) + VehicleMotion::kBandHigh;
        const int32_t limit = qv::read_s16(rdram, motion + bound);
        ctx->set_s32(qv::reg::t8, limit >> 1);
        const int32_t clamp = limit + (limit >> 1);
        if (speed < 0 && speed < clamp) speed = clamp;
        if (speed >= 0 && speed > clamp) speed = clamp;
    }

    // In the air the clamped speed is kept and nothing else happens.
    const uint32_t states = ctx->u32(qv::reg::s0);
    for (uint32_t point = 0; point < 3; ++point) {
        if (qv::read_u8(rdram, states + point) == 1) {
            set_at(ctx, true);
            store_speed(rdram, speed_address, speed);
            return;
        }
    }

    func_802A8590(rdram, ctx);
    const int32_t difference = ctx->s32(qv::reg::t1);
    ctx->set_f32(qv::freg::f0, static_cast<float>(difference) / ctx->f32(qv::freg::f2));
    ctx->set_f32(qv::freg::f2, -4.0f);
    const int32_t slope = qv::cvt_w(ctx->f32(qv::freg::f0) * ctx->f32(qv::freg::f2));
    ctx->set_f32_bits(qv::freg::f0, static_cast<uint32_t>(slope));
    ctx->set_s32(qv::reg::t0, slope);
    speed = qv::add32(speed, slope);

    const uint32_t type = ctx->u32(qv::reg::t7);
    const int32_t resistance = type == 0 || type == 2 || type == 9 || type == 16 ? 3 : 1;
    if (speed > 0) speed = std::max(speed - resistance, 0);
    else if (speed < 0) speed = std::min(speed + resistance, 0);
    set_at(ctx, speed < 0);
    store_speed(rdram, speed_address, speed);
}

// Slope difference: s7 = height histories. With H0, H1, H2 the newest heights
// of contacts 0, 1 and 2, t1 = H1 - H2 when it is the smaller in magnitude,
// else H0 - H2; t0 and t2 are left holding H0 - H2 and H1 - H2.
QV_GUEST_FUNCTION(0x802A8590, func_802A8590) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t0, qv::reg::t1, qv::reg::t2, qv::reg::at}));
    const uint32_t histories = ctx->u32(qv::reg::s7);
    const int32_t newest2 = qv::read_s32(rdram, histories + 24);
    const int32_t a = qv::sub32(qv::read_s32(rdram, histories), newest2);
    const int32_t b = qv::sub32(qv::read_s32(rdram, histories + 12), newest2);
    const bool second = wrapping_abs(b) < wrapping_abs(a);
    ctx->set_s32(qv::reg::t0, a);
    ctx->set_s32(qv::reg::t2, b);
    ctx->set_s32(qv::reg::t1, second ? b : a);
    set_at(ctx, second);
}
