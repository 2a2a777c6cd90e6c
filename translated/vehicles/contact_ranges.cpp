// The contact range of the collision query: the arc of 12-bit headings from a
// up to b (through 4095 when b < a) in which the vehicle may still move.
// Every contact merges a half-turn into it; (0, 4095) is no contact. Ends are
// brought back into 0..4095 by the game's 4095 wrap, and headings are compared
// as signed 12-bit differences. A merge that widens the arc means two
// contacts left no free heading: the query is pinned, and after a contact
// with another vehicle the working strength rises once per query.
#include <cmath>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/vehicles/collision_core.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::vehicles {

namespace {

constexpr int32_t kWrap = 4095;
constexpr int32_t kQuarterTurn = 1024;
constexpr uint8_t kPinnedStrength = 8;

int32_t wrap_end(int32_t end) {
    if (end < 0) return end + kWrap;
    if (end >= kWrap + 1) return end - kWrap;
    return end;
}

// Heading difference as a signed 12-bit value.
int32_t heading_difference(int32_t from, int32_t to) {
    return static_cast<int32_t>((static_cast<uint32_t>(from) << 20) - (static_cast<uint32_t>(to) << 20));
}

uint32_t q(uint32_t offset) { return CollisionQuery::field(offset); }

// angle(r): the arcsine table's angle of the ratio, as a 12-bit quarter turn.
int32_t table_angle(uint8_t* rdram, GuestCpuContext* ctx, float ratio) {
    ctx->set_s32(reg::v1, round_w(ratio * 65536.0f));
    func_802AD7FC(rdram, ctx);
    return ctx->s32(reg::fp) >> 4;
}

}  // namespace

int32_t range_span(const uint8_t* rdram) {
    const int32_t a = read_u16(rdram, q(CollisionQuery::kContactAngleA));
    const int32_t b = read_u16(rdram, q(CollisionQuery::kContactAngleB));
    if (b >= a) {
        const int32_t span = b - a;
        return span > 2048 ? span - 2048 : span;
    }
    return b - a + kWrap;
}

bool range_set(const uint8_t* rdram) {
    return read_u16(rdram, q(CollisionQuery::kContactAngleA)) != CollisionQuery::kNoContactA ||
           read_u16(rdram, q(CollisionQuery::kContactAngleB)) != CollisionQuery::kNoContactB;
}

void merge_half_turn(uint8_t* rdram, int32_t start, int32_t end) {
    start = wrap_end(start);
    end = wrap_end(end);
    const int32_t old_span = range_span(rdram);
    if (!range_set(rdram)) {
        write_u16(rdram, q(CollisionQuery::kContactAngleA), static_cast<uint16_t>(start));
        write_u16(rdram, q(CollisionQuery::kContactAngleB), static_cast<uint16_t>(end));
        return;
    }
    const int32_t a = read_u16(rdram, q(CollisionQuery::kContactAngleA));
    const int32_t b = read_u16(rdram, q(CollisionQuery::kContactAngleB));
    if (heading_difference(end, b) <= 0) write_u16(rdram, q(CollisionQuery::kContactAngleB), static_cast<uint16_t>(end));
    if (heading_difference(start, a) > 0) write_u16(rdram, q(CollisionQuery::kContactAngleA), static_cast<uint16_t>(start));
    if (range_span(rdram) <= old_span || gPlayFrames.get(rdram) == 0) return;
    write_u8(rdram, q(CollisionQuery::kPinned), 1);
    if (read_u8(rdram, q(CollisionQuery::kVehicleContact)) == 0 || read_u8(rdram, q(CollisionQuery::kStrengthRaised)) != 0)
        return;
    const uint8_t strength = read_u8(rdram, q(CollisionQuery::kStrength));
    write_u8(rdram, q(CollisionQuery::kStrength), strength == 1 ? kPinnedStrength : static_cast<uint8_t>(strength + 1));
    write_u8(rdram, q(CollisionQuery::kStrengthRaised), 1);
}

int32_t heading_toward(uint8_t* rdram, GuestCpuContext* ctx, int32_t own_x, int32_t own_z, int32_t other_x,
                       int32_t other_z) {
    const int32_t dx = sub32(other_x, own_x), dz = sub32(other_z, own_z);
    if (dx == 0 && dz == 0) return 0;
    KeepRegisters keep(ctx, {});
    const float h = std::sqrt(static_cast<float>(static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dz) * dz));
    if (other_x < own_x && other_z < own_z) return table_angle(rdram, ctx, static_cast<float>(sub32(own_x, other_x)) / h) + 2048;
    if (other_x < own_x) return table_angle(rdram, ctx, static_cast<float>(sub32(other_z, own_z)) / h) + 3072;
    if (other_z < own_z) return table_angle(rdram, ctx, static_cast<float>(sub32(own_z, other_z)) / h) + 1024;
    return table_angle(rdram, ctx, static_cast<float>(sub32(other_x, own_x)) / h);
}

void merge_away_from(uint8_t* rdram, GuestCpuContext* ctx, int32_t own_x, int32_t own_z, int32_t other_x,
                     int32_t other_z) {
    const int32_t heading = heading_toward(rdram, ctx, own_x, own_z, other_x, other_z);
    merge_half_turn(rdram, heading + kQuarterTurn, heading - kQuarterTurn);
}

}  // namespace qv::vehicles

// Merge a half-turn: a0 = start, a1 = end (either may lie outside 0..4095).
// a0 and a1 end in range; v0 = the span after, v1 = the span before, a3 = the
// range's end b, at = 1 when the arc widened.
QV_GUEST_FUNCTION(0x8029B7CC, func_8029B7CC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a0, qv::reg::a1, qv::reg::v0, qv::reg::v1,
                                                       qv::reg::a3, qv::reg::at}));
    const int32_t start = qv::vehicles::wrap_end(ctx->s32(qv::reg::a0));
    const int32_t end = qv::vehicles::wrap_end(ctx->s32(qv::reg::a1));
    const int32_t before = qv::vehicles::range_span(rdram);
    qv::vehicles::merge_half_turn(rdram, start, end);
    const int32_t after = qv::vehicles::range_span(rdram);
    ctx->set_s32(qv::reg::a0, start);
    ctx->set_s32(qv::reg::a1, end);
    ctx->set_s32(qv::reg::v0, after);
    ctx->set_s32(qv::reg::v1, before);
    ctx->set_u32(qv::reg::a3, qv::read_u16(rdram, CollisionQuery::field(CollisionQuery::kContactAngleB)));
    ctx->set_u32(qv::reg::at, after > before ? 1 : 0);
}

// Span of the contact range: v0.
QV_GUEST_FUNCTION(0x8029B930, func_8029B930) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    ctx->set_s32(qv::reg::v0, qv::vehicles::range_span(rdram));
}

// Merge the half-turn pointing away from a sphere: v0, v1, a0 = own centre,
// a2, a3, t0 = the other's (world units; y is not used). t1 = the heading
// toward the other, t2/t3 = the x and z differences; f0 = their length.
QV_GUEST_FUNCTION(0x802CE204, func_802CE204) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t1, qv::reg::t2, qv::reg::t3}) |
                                    qv::RegisterSet::fprs({0}));
    const int32_t own_x = ctx->s32(qv::reg::v0), own_z = ctx->s32(qv::reg::a0);
    const int32_t other_x = ctx->s32(qv::reg::a2), other_z = ctx->s32(qv::reg::t0);
    const int32_t heading = qv::vehicles::heading_toward(rdram, ctx, own_x, own_z, other_x, other_z);
    qv::vehicles::merge_half_turn(rdram, heading + 1024, heading - 1024);
    const int64_t dx = qv::sub32(other_x, own_x), dz = qv::sub32(other_z, own_z);
    ctx->set_s32(qv::reg::t1, heading);
    ctx->set_s32(qv::reg::t2, static_cast<int32_t>(dx));
    ctx->set_s32(qv::reg::t3, static_cast<int32_t>(dz));
    ctx->set_f32(0, std::sqrt(static_cast<float>(dx * dx + dz * dz)));
}
