// Deflection of the driven vehicle after a hit. The collision query leaves two
// contact angles a and b; going upwards from a to b (through 4095 when b < a)
// they bound the arc of directions in which the vehicle is free to move.
// These routines turn that arc into a new travel direction and a turn of the
// body towards it, reverse the motion when the vehicle faces away from where
// it goes, and bleed off speed after the hit.
//
// Where a step lands below 0 or above 4095 it adds or subtracts 4095, not
// 4096 (the free-arc bounds of the deflected turn wrap at 4096): the game's
// own wrap, kept as it is. gp holds the VehicleMotion; every register a
// routine does not name as changed comes back with its value.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

constexpr int32_t kWrap = 4095;
constexpr int32_t kQuarterTurn = 1024;
constexpr int32_t kHalfTurn = 2048;
constexpr int32_t kArcMargin = 120;  // the free arc keeps this far from either contact angle

struct ContactAngles {
    int32_t a;
    int32_t b;
};

ContactAngles contact_angles(const uint8_t* rdram) {
    return {qv::read_u16(rdram, CollisionQuery::kInstance + CollisionQuery::kContactAngleA),
            qv::read_u16(rdram, CollisionQuery::kInstance + CollisionQuery::kContactAngleB)};
}

int32_t wrapping_abs(int32_t value) { return value < 0 ? qv::neg32(value) : value; }

void set_at(GuestCpuContext* ctx, bool condition) { ctx->set_u32(qv::reg::at, condition ? 1 : 0); }

// The middle of the free arc from a up to b.
int32_t bisector(ContactAngles arc) {
    if (arc.b >= arc.a) return (arc.a + arc.b) >> 1;
    const int32_t middle = ((kWrap - arc.a + arc.b) >> 1) + arc.a;
    return middle >= kWrap + 1 ? middle - kWrap : middle;
}

// The free arc of the deflected turn: kArcMargin inside both contact angles,
// wrapping at 4096 when it passes 0.
struct FreeArc {
    ContactAngles contact;
    int32_t low;
    int32_t high;

    explicit FreeArc(ContactAngles angles)
        : contact(angles), low(angles.a + kArcMargin), high(angles.b - kArcMargin) {
        if (contact.b < contact.a) {
            if (low >= 4096) low -= 4096;
            if (high < 0) high += 4096;
        }
    }

    bool inside(int32_t v) const {
        if (contact.b >= contact.a) return low < high && low <= v && v <= high;
        return high < low && (v >= low || v <= high);
    }

    // Outside the pair of contact angles themselves.
    bool outside_pair(int32_t v) const {
        if (contact.b >= contact.a) return v < contact.a || v > contact.b;
        return contact.b < v && v < contact.a;
    }
};

// Angular distance the short way, in units where a turn is 4095.
int32_t short_distance(int32_t from, int32_t to) {
    const int32_t distance = wrapping_abs(from - to);
    return distance >= kHalfTurn + 1 ? kWrap - distance : distance;
}

}  // namespace

// Bisector: v0 = the middle of the free arc.
QV_GUEST_FUNCTION(0x802A6F6C, func_802A6F6C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0, qv::reg::at}));
    const ContactAngles arc = contact_angles(rdram);
    ctx->set_s32(qv::reg::v0, bisector(arc));
    set_at(ctx, arc.b < arc.a);
}

// Deflection: when the travel direction lies more than a quarter turn from
// the heading, the motion becomes backward travel along the opposite
// direction: the travel direction turns by a half, the speed is negated and
// the contact angles turn with it. Changes nothing else.
QV_GUEST_FUNCTION(0x802A70D8, func_802A70D8) {
    const uint32_t motion = ctx->u32(qv::reg::gp);
    const int32_t heading = qv::read_u16(rdram, motion + VehicleMotion::kHeading);
    int32_t travel = qv::read_u16(rdram, motion + VehicleMotion::kTravelDirection);
    int32_t low = heading - kQuarterTurn;
    if (low < 0) low += kWrap;
    int32_t high = heading + kQuarterTurn;
    if (high >= kWrap + 1) high -= kWrap;
    const bool inside = high < low ? travel >= low || travel <= high : low <= travel && travel <= high;
    if (inside) return;

    travel += kHalfTurn;
    if (travel >= kWrap + 1) travel -= kWrap;
    qv::write_u16(rdram, motion + VehicleMotion::kTravelDirection, static_cast<uint16_t>(travel));
    const int32_t speed = qv::read_s16(rdram, motion + VehicleMotion::kSpeed);
    qv::write_s16(rdram, motion + VehicleMotion::kSpeed, static_cast<int16_t>(-speed));
    ContactAngles arc = contact_angles(rdram);
    arc.a -= kHalfTurn;
    if (arc.a < 0) arc.a += kWrap;
    arc.b += kHalfTurn;
    if (arc.b > kWrap) arc.b -= kWrap;
    qv::write_u16(rdram, CollisionQuery::kInstance + CollisionQuery::kContactAngleA, static_cast<uint16_t>(arc.a));
    qv::write_u16(rdram, CollisionQuery::kInstance + CollisionQuery::kContactAngleB, static_cast<uint16_t>(arc.b));
}

// Deflected turn: a0 = travel direction, a1 = heading, f0 = turn factor.
// Returns a0 = the new travel direction (the heading when it lies inside the
// free arc, else the travel direction when it does, else the nearer bound of
// the arc, or the bisector when that bound falls outside the contact pair)
// and a1 = the signed step that turns the heading towards it the short way:
// abs(speed) x f0 rounded in the current mode (f0 = the step as an integer,
// f2 = abs(speed)); 0 when the heading is inside the arc.
QV_GUEST_FUNCTION(0x802A71DC, func_802A71DC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a0, qv::reg::a1, qv::reg::at}) |
                                    qv::RegisterSet::fprs({qv::freg::f0, qv::freg::f2}));
    const uint32_t motion = ctx->u32(qv::reg::gp);
    const int32_t travel = ctx->s32(qv::reg::a0);
    const int32_t heading = ctx->s32(qv::reg::a1);
    const FreeArc arc(contact_angles(rdram));
    if (arc.inside(heading)) {
        ctx->set_s32(qv::reg::a0, heading);
        ctx->set_u32(qv::reg::a1, 0);
        set_at(ctx, true);
        return;
    }

    int32_t target = travel;
    if (!arc.inside(travel)) {
        if (short_distance(arc.contact.b, travel) < short_distance(arc.contact.a, travel)) {
            target = arc.contact.b - kArcMargin;
            if (target < 0) target += kWrap;
        } else {
            target = arc.contact.a + kArcMargin;
            if (target >= kWrap + 1) target -= kWrap;
        }
        if (arc.outside_pair(target)) target = bisector(arc.contact);
    }

    const int32_t speed = qv::read_s16(rdram, motion + VehicleMotion::kSpeed);
    ctx->set_f32(qv::freg::f2, static_cast<float>(wrapping_abs(speed)));
    const int32_t step = qv::cvt_w(ctx->f32(qv::freg::f2) * ctx->f32(qv::freg::f0));
    ctx->set_f32_bits(qv::freg::f0, static_cast<uint32_t>(step));
    const bool upwards = target >= heading ? target - heading <= kHalfTurn : heading - target >= kHalfTurn + 1;
    ctx->set_s32(qv::reg::a0, target);
    ctx->set_s32(qv::reg::a1, upwards ? step : qv::neg32(step));
    set_at(ctx, upwards);
}

// Turn towards the travel direction: a1 = signed step. The heading moves by
// the step, wrapping by 4095, but stops at the travel direction when it would
// reach or pass it. Leaves v0 = the old heading, a0 = the travel direction
// and v1 = the heading moved by the whole step.
QV_GUEST_FUNCTION(0x802A746C, func_802A746C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0, qv::reg::v1, qv::reg::a0, qv::reg::at}));
    const uint32_t motion = ctx->u32(qv::reg::gp);
    const int32_t heading = qv::read_u16(rdram, motion + VehicleMotion::kHeading);
    const int32_t travel = qv::read_u16(rdram, motion + VehicleMotion::kTravelDirection);
    const int32_t step = ctx->s32(qv::reg::a1);
    ctx->set_s32(qv::reg::v0, heading);
    ctx->set_s32(qv::reg::a0, travel);
    if (heading == travel) return;

    int32_t moved = qv::add32(heading, step);
    if (moved < 0) moved += kWrap;
    else if (moved >= kWrap + 1) moved -= kWrap;
    bool short_of_travel;
    if (step < 0) {
        short_of_travel = travel < heading ? travel < moved && moved < heading : moved <= heading || moved >= travel;
    } else {
        short_of_travel = heading < travel ? heading <= moved && moved <= travel : moved >= heading || moved <= travel;
    }
    qv::write_u16(rdram, motion + VehicleMotion::kHeading, static_cast<uint16_t>(short_of_travel ? moved : travel));
    ctx->set_s32(qv::reg::v1, moved);
    set_at(ctx, short_of_travel);
}

// Post-collision speed step: a1 = least speed magnitude. While gPlayFrames is
// non-zero, records the speed's sign (255 for 0 or less, else 1) and moves
// the speed 3 towards 0, stopping at -a1 or a1.
QV_GUEST_FUNCTION(0x802A6FE4, func_802A6FE4) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::at}));
    const bool playing = gPlayFrames.get(rdram) != 0;
    set_at(ctx, playing);
    if (!playing) return;
    const uint32_t motion = ctx->u32(qv::reg::gp);
    const int32_t least = ctx->s32(qv::reg::a1);
    int32_t speed = qv::read_s16(rdram, motion + VehicleMotion::kSpeed);
    qv::write_u8(rdram, motion + VehicleMotion::kSpeedSign, speed <= 0 ? 255 : 1);
    if (speed < 0) {
        speed += 3;
        if (!(speed < qv::neg32(least))) speed = qv::neg32(least);
    } else {
        speed -= 3;
        if (!(speed > least)) speed = least;
    }
    qv::write_s16(rdram, motion + VehicleMotion::kSpeed, static_cast<int16_t>(speed));
}

// Reverse-travel step: t7 = address of the saved deflected direction. The
// travel direction becomes that direction, turned by a half when the speed's
// sign differs from the one recorded after the hit. Changes nothing else.
QV_GUEST_FUNCTION(0x802A7070, func_802A7070) {
    const uint32_t motion = ctx->u32(qv::reg::gp);
    const int32_t sign = qv::read_s16(rdram, motion + VehicleMotion::kSpeed) <= 0 ? -1 : 1;
    int32_t direction = qv::read_u16(rdram, ctx->u32(qv::reg::t7));
    if (qv::read_s8(rdram, motion + VehicleMotion::kSpeedSign) != sign) {
        direction -= kHalfTurn;
        if (direction < 0) direction += kWrap;
    }
    qv::write_u16(rdram, motion + VehicleMotion::kTravelDirection, static_cast<uint16_t>(direction));
}
