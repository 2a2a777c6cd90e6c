// Walks over the support list: which vehicle rests on which, the check that
// decides whether a carrier may be driven off with others on it, the two
// walks that carry riders along with their carrier, and the heading a rider
// recovers from two points it keeps on the carrier.
//
// X rests on S when an entry has rider X and S under contact point 0. The
// walks call the riders' hooks of the vehicle type modules through the
// guest-function lookup with t0 = the rider's entry and t1 = its type, and
// then walk the rider's own riders. The list holds one entry per vehicle
// type, so no honest stack of riders is deeper than its entries; the walks
// stop there, which a cycle in the list would otherwise never do.
#include <cmath>
#include <cstdlib>

#include "core/guest/guest_toolkit.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"
#include "translated/vehicles/vehicle_registers.h"

namespace {

using qv::reg::a0;
using qv::reg::a2;
using qv::reg::a3;
using qv::reg::s0;
using qv::reg::s1;
using qv::reg::s2;
using qv::reg::s4;
using qv::reg::s6;
using qv::reg::t0;
using qv::reg::t1;
using qv::reg::t3;
using qv::reg::t4;
using qv::reg::t5;
using qv::reg::t6;
using qv::reg::t7;
using qv::reg::t8;
using qv::reg::v0;
using qv::reg::v1;

constexpr uint32_t kSupportWalkDepth = SupportLink::kEntries;

// The rider hooks of the vehicle type modules, by rider type.
struct RiderHooks {
    uint8_t type;
    uint32_t attach;
    uint32_t follow;
};
constexpr RiderHooks kRiderHooks[] = {
    {3, 0x802B30F4, 0x802B3180},  {4, 0x802B4818, 0x802B48A4},  {5, 0x802B6100, 0x802B618C},
    {8, 0x802B78F4, 0x802B7980},  {9, 0x802C59B4, 0x802C5A14},  {10, 0x802CA34C, 0x802CA3D8},
    {13, 0x802CBD5C, 0x802CBDE8}, {14, 0x802CCED4, 0x802CCF60}, {15, 0x802CFC54, 0x802CFCE0},
};

const RiderHooks* rider_hooks(uint8_t type) {
    for (const RiderHooks& hooks : kRiderHooks) {
        if (hooks.type == type) return &hooks;
    }
    return nullptr;
}

// Calls `visit` with each entry's address, in list order, up to the end word
// (and never past the list's room); stops early when it returns true.
template <class Visit>
bool walk_support_list(const uint8_t* rdram, Visit&& visit) {
    for (uint32_t entry = gSupportList.address; entry < SupportLink::kListEnd; entry += SupportLink::kSize) {
        if (qv::read_u32(rdram, entry) == SupportLink::kFree) return false;
        if (visit(entry)) return true;
    }
    return false;
}

uint8_t rider_of(const uint8_t* rdram, uint32_t entry) { return qv::read_u8(rdram, entry + SupportLink::kRider); }
uint8_t support_of(const uint8_t* rdram, uint32_t entry, uint32_t point) {
    return qv::read_u8(rdram, entry + SupportLink::kSupport + point);
}

enum class RiderWalk { Attach, Follow };

// Runs the hook of every rider on `carrier`, then the walk for that rider.
void carry_riders(uint8_t* rdram, GuestCpuContext* ctx, uint8_t carrier, RiderWalk kind, uint32_t depth) {
    if (depth >= kSupportWalkDepth) return;
    if (kind == RiderWalk::Follow && carrier == 0) return;
    walk_support_list(rdram, [&](uint32_t entry) {
        const uint8_t rider = rider_of(rdram, entry);
        if (support_of(rdram, entry, 0) != carrier || rider == 0) return false;
        const RiderHooks* hooks = rider_hooks(rider);
        if (hooks == nullptr) return false;
        ctx->set_u32(t0, entry);
        ctx->set_u32(t1, rider);
        qv::call_guest_indirect(rdram, ctx, kind == RiderWalk::Attach ? hooks->attach : hooks->follow);
        carry_riders(rdram, ctx, rider, kind, depth + 1);
        return false;
    });
}

// Whether anything in the stack on `vehicle` stands on its carrier with some
// but not all of its three contact points.
bool partly_supported(const uint8_t* rdram, uint8_t vehicle, uint32_t depth) {
    if (depth >= kSupportWalkDepth) return false;
    return walk_support_list(rdram, [&](uint32_t entry) {
        const uint8_t c0 = support_of(rdram, entry, 0);
        const uint8_t c1 = support_of(rdram, entry, 1);
        const uint8_t c2 = support_of(rdram, entry, 2);
        if (c0 == vehicle) {
            if (c1 != vehicle || c2 != vehicle) return true;
            const uint8_t rider = rider_of(rdram, entry);
            return rider != 0 && partly_supported(rdram, rider, depth + 1);
        }
        return c1 == vehicle || c2 == vehicle;
    });
}

struct WalkPoint {
    int32_t x;
    int32_t z;
};

// A model point of the carrier (a3) in world coordinates.
WalkPoint carrier_to_world(uint8_t* rdram, GuestCpuContext* ctx, int32_t x, int32_t z) {
    ctx->set_s32(t0, x);
    ctx->set_s32(t1, z);
    func_802AAE54(rdram, ctx);
    return {ctx->s32(t3), ctx->s32(t4)};
}

// The rider's contact-0 offset turned by the heading at `heading`.
WalkPoint turned_offset(uint8_t* rdram, GuestCpuContext* ctx, uint32_t offsets, uint32_t heading) {
    ctx->set_u32(v0, 0);
    ctx->set_u32(v1, offsets);
    ctx->set_u32(s4, heading);
    func_802A94A4(rdram, ctx);
    return {ctx->s32(t5), ctx->s32(t6)};
}

int64_t squared_distance(WalkPoint a, WalkPoint b) {
    const int64_t dx = int64_t{b.x} - a.x;
    const int64_t dz = int64_t{b.z} - a.z;
    return dx * dx + dz * dz;
}

// func_802ABB1C with W1, W2 and the offset C; 0 when W1 and W2 coincide.
int32_t direction_angle(uint8_t* rdram, GuestCpuContext* ctx, WalkPoint w1, WalkPoint w2, WalkPoint offset) {
    ctx->set_s32(t7, w1.x);
    ctx->set_s32(s0, w1.z);
    ctx->set_s32(t3, w2.x);
    ctx->set_s32(t4, w2.z);
    ctx->set_s32(t5, offset.x);
    ctx->set_s32(t6, offset.z);
    func_802ABB1C(rdram, ctx);
    return ctx->s32(s6);
}

uint32_t manhattan(WalkPoint a, WalkPoint b) {
    // The magnitudes of the 32-bit differences (the most negative one is 2^31).
    auto magnitude = [](int32_t d) { return static_cast<uint32_t>(std::llabs(int64_t{d})); };
    return magnitude(qv::sub32(a.x, b.x)) + magnitude(qv::sub32(a.z, b.z));
}

}  // namespace

// a0 = vehicle type: v0 = 1 when its first entry has something under contact 0.
QV_GUEST_FUNCTION(0x802AB3C0, func_802AB3C0) {
    const uint8_t type = static_cast<uint8_t>(ctx->u32(a0));
    uint32_t result = 0;
    walk_support_list(rdram, [&](uint32_t entry) {
        if (rider_of(rdram, entry) != type) return false;
        result = support_of(rdram, entry, 0) != 0 ? 1 : 0;
        return true;
    });
    ctx->set_u32(v0, result);
}

// t4 = rider type, t8 = support type: a2 = 1 when the rider rests on it.
QV_GUEST_FUNCTION(0x802AB41C, func_802AB41C) {
    const uint8_t rider = static_cast<uint8_t>(ctx->u32(t4));
    const uint8_t support = static_cast<uint8_t>(ctx->u32(t8));
    const bool rests = walk_support_list(rdram, [&](uint32_t entry) {
        return rider_of(rdram, entry) == rider && support_of(rdram, entry, 0) == support;
    });
    ctx->set_u32(a2, rests ? 1 : 0);
}

// Attach walk of the standard convention: a0 = carrier type.
QV_GUEST_FUNCTION(0x802AB478, func_802AB478) {
    qv::KeepRegisters keep(ctx, qv::vehicles::kStandardChanges);
    ctx->set_u32(s2, ctx->u32(a0));
    func_802AB50C(rdram, ctx);
}

// Attach walk: s2 = carrier type. Each rider on it fixes its position in the
// carrier's model space, and so do the riders on those riders.
QV_GUEST_FUNCTION(0x802AB50C, func_802AB50C) {
    qv::KeepRegisters keep(
        ctx, qv::RegisterSet::gprs({qv::reg::at, v0, v1, a0, qv::reg::a1, t3, t4, t5, t6, t7, t8, qv::reg::t9}) |
                 qv::RegisterSet::fpr_range(0, 19));
    carry_riders(rdram, ctx, static_cast<uint8_t>(ctx->u32(s2)), RiderWalk::Attach, 0);
}

// Follow walk of the standard convention: a0 = carrier type.
QV_GUEST_FUNCTION(0x802AB670, func_802AB670) {
    qv::KeepRegisters keep(ctx, qv::vehicles::kStandardChanges);
    ctx->set_u32(a3, ctx->u32(a0));
    func_802AB714(rdram, ctx);
}

// Follow walk: a3 = carrier type (0, the driver on foot, carries nobody).
// Each rider recomputes its world position and heading from the carrier.
QV_GUEST_FUNCTION(0x802AB714, func_802AB714) {
    qv::KeepRegisters keep(
        ctx, qv::RegisterSet::gprs({qv::reg::at, v0, v1, a0, qv::reg::a1, a2, t3, t4, t5, t6, t7, t8, qv::reg::t9}) |
                 qv::RegisterSet::fpr_range(0, 19));
    carry_riders(rdram, ctx, static_cast<uint8_t>(ctx->u32(a3)), RiderWalk::Follow, 0);
}

// a0 = vehicle type: v0 = 1 when something on it rests on it only in part.
QV_GUEST_FUNCTION(0x802AB878, func_802AB878) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({v0, t0}));
    ctx->set_u32(s2, ctx->u32(a0));
    func_802AB8D8(rdram, ctx);
    ctx->set_u32(v0, ctx->u32(t0));
}

// s2 = vehicle type: t0 = the partial-support answer.
QV_GUEST_FUNCTION(0x802AB8D8, func_802AB8D8) {
    ctx->set_u32(t0, partly_supported(rdram, static_cast<uint8_t>(ctx->u32(s2)), 0) ? 1 : 0);
}

// Rider heading: a3 = carrier type; t0, t1 and s1, s2 = the rider's two
// probe points in the carrier's model x, z; a2 = address of the rider's u16
// heading; v1 = its contact offsets. t0 = the heading that turns contact 0
// from probe 1 onto probe 2. Probe points that coincide give no direction:
// the stored heading is kept.
QV_GUEST_FUNCTION(0x802AB9A4, func_802AB9A4) {
    const uint32_t heading_address = ctx->u32(a2);
    const uint32_t offsets = ctx->u32(v1);
    const int32_t h = qv::read_u16(rdram, heading_address);
    const WalkPoint w1 = carrier_to_world(rdram, ctx, ctx->s32(t0), ctx->s32(t1));
    const WalkPoint w2 = carrier_to_world(rdram, ctx, ctx->s32(s1), ctx->s32(s2));
    if (squared_distance(w1, w2) == 0) {
        ctx->set_s32(t0, h);
        return;
    }
    auto turned_by = [&](int32_t candidate) {
        gHeadingScratch.set(rdram, static_cast<uint16_t>(candidate));
        return turned_offset(rdram, ctx, offsets, gHeadingScratch.address);
    };

    int32_t angle = direction_angle(rdram, ctx, w1, w2, turned_offset(rdram, ctx, offsets, heading_address));
    if (angle > 1024) {
        angle = direction_angle(rdram, ctx, w1, w2, turned_by(h >= 3072 ? h - 3071 : h + 1024)) + 1024;
        if (angle > 2048) {
            angle = direction_angle(rdram, ctx, w1, w2, turned_by(h >= 2048 ? h - 2047 : h + 2048)) + 2048;
        }
    }
    int32_t h1 = angle + h;
    if (h1 >= 4096) h1 -= 4095;
    int32_t h2 = h - angle;
    if (h2 < 0) h2 += 4095;

    const WalkPoint c1 = turned_by(h1);
    const WalkPoint p1{qv::add32(w1.x, c1.x), qv::add32(w1.z, c1.z)};
    const WalkPoint c2 = turned_by(h2);
    const WalkPoint p2{qv::add32(w1.x, c2.x), qv::add32(w1.z, c2.z)};
    ctx->set_s32(t0, manhattan(p1, w2) < manhattan(p2, w2) ? h1 : h2);
}

// The angle between the directions from W1 (t7, s0) to W2 (t3, t4) and from
// W2 to W1 + C (C = t5, t6), in 12-bit units: twice the arcsine of half the
// chord over the radius, into s6. Coinciding W1 and W2 give 0.
QV_GUEST_FUNCTION(0x802ABB1C, func_802ABB1C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({s6}) | qv::RegisterSet::fpr_range(0, 19));
    const WalkPoint w1{ctx->s32(t7), ctx->s32(s0)};
    const WalkPoint w2{ctx->s32(t3), ctx->s32(t4)};
    const WalkPoint p{qv::add32(w1.x, ctx->s32(t5)), qv::add32(w1.z, ctx->s32(t6))};
    const float r = std::sqrt(static_cast<float>(squared_distance(w1, w2)));
    if (r == 0.0f) {
        ctx->set_u32(s6, 0);
        return;
    }
    const float c = std::sqrt(static_cast<float>(squared_distance(w2, p)));
    int32_t q = qv::cvt_w(c / 2.0f / r * 65536.0f);
    if (q >= 0x10000) q = 0xFFFF;
    ctx->set_s32(qv::reg::v1, q);
    func_802AD7FC(rdram, ctx);
    ctx->set_s32(s6, qv::shift_right_logical(ctx->s32(qv::reg::fp), 3));
}
