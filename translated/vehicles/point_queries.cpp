// Point queries: the structure modules and the camera ask the collision
// machinery about a sphere around a point instead of a vehicle. A query is
// begun on the shared collision query record, then tested against the world
// faces, the buildings (which the point may damage) or the vehicles' boxes;
// the contact range, the flags and gPointProbe hold the answers. Beside them
// sit the small helpers those modules use around a point: the bounce heading,
// the floor height, a step along a heading, an effect sprite and an
// explosion at the query position.
//
// Each routine keeps s0..s7 and fp for its caller.
#include <algorithm>
#include <cstdlib>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/building_hit_damage.h"
#include "translated/vehicles/collision_core.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::vehicles {

namespace {

namespace CQ = CollisionQuery;
namespace BR = BuildingRecord;
namespace SR = StructureRecord;

constexpr uint32_t kPointIgnoreList = 0x80306450;         // gDefaultIgnoreList, game data
constexpr uint32_t kPointEffectDescriptor = 0x802C382C;  // game data
constexpr uint32_t kPointEffectSize = 365000;
constexpr int32_t kPointSpecialKind = 56;
constexpr uint8_t kPointWrecked = 100;
constexpr uint8_t kPointShakeFrames = 10;
constexpr int32_t kPointShakeSize = 200;
constexpr uint32_t kPointObjectType = 255;
constexpr uint32_t kToolOwner = 6;
constexpr int32_t kToolHookRadius = 957;
constexpr int32_t kBounceMargin = 120;
constexpr int32_t kFloorLookAbove = 120;
constexpr int32_t kNothingFound = 99999999;

uint32_t query_field(uint32_t offset) { return CQ::field(offset); }

Sphere query_sphere(const uint8_t* rdram, int32_t radius) {
    return {read_s32(rdram, query_field(CQ::kX)), read_s32(rdram, query_field(CQ::kY)),
            read_s32(rdram, query_field(CQ::kZ)), radius};
}

Sphere quartered(const Sphere& s) { return {s.x >> 2, s.y >> 2, s.z >> 2, s.r >> 2}; }

void pinned_closes_range(uint8_t* rdram) {
    if (read_u8(rdram, query_field(CQ::kPinned)) == 0) return;
    write_u16(rdram, query_field(CQ::kContactAngleA), 0);
    write_u16(rdram, query_field(CQ::kContactAngleB), 0);
}

bool special_kind_hidden(uint8_t* rdram, GuestCpuContext* ctx) {
    KeepRegisters keep(ctx, {});
    func_802BD8C8(rdram, ctx);
    return ctx->u32(reg::t1) != 0;
}

void run_on_part(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* routine, uint32_t building, uint32_t part) {
    KeepRegisters keep(ctx, {});
    ctx->set_u32(reg::t9, building);
    ctx->set_u32(reg::t3, part);
    routine(rdram, ctx);
}

}  // namespace

// Building part damage from a point: the face's part takes damage / strength.
void point_damage_part(uint8_t* rdram, GuestCpuContext* ctx, uint32_t building, uint32_t face, uint32_t damage) {
    gCameraShakeFrames.set(rdram, kPointShakeFrames);
    gCameraShakeAmplitude.set(rdram, kPointShakeSize);
    if (read_s32(rdram, building + BR::kKind) == kPointSpecialKind) return;
    const uint32_t part = read_u16(rdram, face + SR::kPart);
    const uint32_t descriptor = read_u32(rdram, building + BR::kType);
    const uint32_t step = damage / strength_divisor(read_u8(rdram, descriptor + BuildingType::kClass), "func_802CDD74");
    const uint32_t sum = read_u8(rdram, BR::part_damage(building, part)) + step;
    const uint8_t now = sum >= kPointWrecked ? kPointWrecked : static_cast<uint8_t>(sum);
    write_u8(rdram, BR::part_damage(building, part), now);
    {
        KeepRegisters keep(ctx, {});
        ctx->set_u32(reg::t9, building);
        ctx->set_u32(reg::t3, part);
        ctx->set_u32(reg::t5, now);
        func_802BF898(rdram, ctx);
    }
    if (now != kPointWrecked) return;
    for (GuestFunction* step_routine : {&func_802BF1F0, &func_802C1438, &func_802C09B8, &func_802C0E8C, &func_802BF384})
        run_on_part(rdram, ctx, step_routine, building, part);
    const uint32_t end = read_u32(rdram, building + BR::kFacesEnd);
    for (uint32_t other = read_u32(rdram, building + BR::kFacesStart); other < end; other += SR::kSize) {
        const uint32_t own = read_u16(rdram, other + SR::kPart);
        if (own == part) write_u8(rdram, other + SR::kActive, 0);
        if (read_u8(rdram, other + SR::kExposedBy) == part && !(own >= 1 && own <= BR::kMaxParts &&
                                                                read_u8(rdram, BR::part_damage(building, own)) == kPointWrecked))
            write_u8(rdram, other + SR::kActive, 1);
    }
    run_on_part(rdram, ctx, func_802BF668, building, part);
    run_on_part(rdram, ctx, func_802BF534, building, part);
}

}  // namespace qv::vehicles

namespace vh = qv::vehicles;
using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;
using qv::reg::v0;

// Begin a point query at a0, a1, a2 (world units).
QV_GUEST_FUNCTION(0x802CE4F0, func_802CE4F0) {
    namespace CQ = CollisionQuery;
    const int32_t x = ctx->s32(a0), y = ctx->s32(a1), z = ctx->s32(a2);
    qv::write_u16(rdram, CQ::field(CQ::kContactAngleA), CQ::kNoContactA);
    qv::write_u16(rdram, CQ::field(CQ::kContactAngleB), CQ::kNoContactB);
    qv::write_s32(rdram, CQ::field(CQ::kX), x);
    qv::write_s32(rdram, CQ::field(CQ::kY), y);
    qv::write_s32(rdram, CQ::field(CQ::kZ), z);
    qv::write_u8(rdram, CQ::field(CQ::kPinned), 0);
    qv::write_u8(rdram, CQ::field(CQ::kImpactEnable), 0);
    qv::write_u32(rdram, CQ::field(CQ::kNoRecoilList), vh::kPointIgnoreList);
    qv::write_u8(rdram, CQ::field(CQ::kRecoil), 0);
    qv::write_u8(rdram, CQ::field(CQ::kHit), 0);
    func_802BCBD8(rdram, ctx);
}

// The point's sphere against the world faces: a0..a3 = centre and radius
// (world units), sp+16 = the type the passes use, sp+20 = the part a type-200
// query excludes.
QV_GUEST_FUNCTION(0x802CE5BC, func_802CE5BC) {
    namespace CQ = CollisionQuery;
    const uint32_t type = qv::guest_arg_u32(rdram, ctx, 4);
    qv::write_u8(rdram, CQ::field(CQ::kExcludedPart), static_cast<uint8_t>(qv::guest_arg_u32(rdram, ctx, 5)));
    {
        qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t3, qv::reg::t4, qv::reg::t5, qv::reg::t6,
                                                           qv::reg::t8}));
        ctx->set_s32(qv::reg::t3, ctx->s32(a0) >> 2);
        ctx->set_s32(qv::reg::t4, ctx->s32(a1) >> 2);
        ctx->set_s32(qv::reg::t5, ctx->s32(a2) >> 2);
        ctx->set_s32(qv::reg::t6, ctx->s32(a3) >> 2);
        ctx->set_u32(qv::reg::t8, type);
        ctx->set_u32(qv::reg::fp, 0);
        func_8029B02C(rdram, ctx);
    }
    vh::pinned_closes_range(rdram);
}

// The point's sphere (radius a0) against the buildings; a1 = the damage the
// first face touched deals. v0 = 1 when a face was touched.
QV_GUEST_FUNCTION(0x802CDB70, func_802CDB70) {
    namespace BR = BuildingRecord;
    namespace SR = StructureRecord;
    const int32_t radius = ctx->s32(a0);
    qv::write_u16(rdram, PointProbe::field(PointProbe::kDamage), static_cast<uint16_t>(ctx->u32(a1)));
    bool touched = false;
    const vh::Sphere sphere = vh::query_sphere(rdram, radius);
    const uint32_t end = std::min(gWord_803F7654.get(rdram), BR::at(BR::kRoom));
    for (uint32_t building = BR::kFirst; building < end; building += BR::kSize) {
        const vh::Sphere bounds{qv::read_s32(rdram, building + BR::kX), qv::read_s32(rdram, building + BR::kY),
                                qv::read_s32(rdram, building + BR::kZ), qv::read_s32(rdram, building + BR::kRadius)};
        if (!vh::spheres_overlap(sphere, bounds)) continue;
        if (qv::read_s32(rdram, building + BR::kKind) == vh::kPointSpecialKind && vh::special_kind_hidden(rdram, ctx))
            continue;
        const vh::Sphere faces_sphere = vh::quartered(sphere);
        const uint32_t faces_end = qv::read_u32(rdram, building + BR::kFacesEnd);
        for (uint32_t face = qv::read_u32(rdram, building + BR::kFacesStart); face < faces_end; face += SR::kSize) {
            if (qv::read_u8(rdram, face + SR::kActive) == 0 || !vh::face_touched(rdram, face, faces_sphere)) continue;
            const uint32_t damage = qv::read_u16(rdram, PointProbe::field(PointProbe::kDamage));
            if (!touched && damage != 0) vh::point_damage_part(rdram, ctx, building, face, damage);
            {
                qv::KeepRegisters keep(ctx, {});
                ctx->set_u32(qv::reg::s0, face);
                func_802BF264(rdram, ctx);
            }
            touched = true;
        }
    }
    vh::pinned_closes_range(rdram);
    ctx->set_u32(v0, touched ? 1 : 0);
}

// Building part damage through the point: t9 = building, s0 = face, a1 = damage.
QV_GUEST_FUNCTION(0x802CDD74, func_802CDD74) {
    vh::point_damage_part(rdram, ctx, ctx->u32(qv::reg::t9), ctx->u32(qv::reg::s0), ctx->u32(a1));
}

// The point's sphere (radius a0) against the vehicles' boxes. v0 = the number
// of owners whose extra boxes were touched.
QV_GUEST_FUNCTION(0x802CDF94, func_802CDF94) {
    namespace CB = CollisionBox;
    namespace CQ = CollisionQuery;
    const vh::Sphere sphere = vh::query_sphere(rdram, ctx->s32(a0));
    qv::write_u8(rdram, PointProbe::field(PointProbe::kTouchedObject), 0);
    qv::write_u8(rdram, PointProbe::field(PointProbe::kTouchedDriven), 0);
    uint32_t count = 0;
    for (uint32_t i = 0; i < CB::kTableCount; ++i) {
        const uint32_t record = CB::table_at(i);
        if (qv::read_s8(rdram, record + CB::kEnabled) == CB::kEnd) break;
        const uint32_t owner = qv::read_u8(rdram, record + CB::kType);
        if (owner == 0 && gDriverAboard.get(rdram) != 0) continue;
        if (!vh::spheres_overlap(sphere, vh::box_sphere(rdram, record))) continue;
        bool any = false;
        const uint32_t first = vh::first_extra_box_of(rdram, owner);
        for (uint32_t extra = first; first != 0 && vh::in_extra_run(rdram, extra, owner); extra += CB::kSize) {
            const vh::Sphere box = vh::box_sphere(rdram, extra);
            if (owner == vh::kToolOwner && box.r == vh::kToolHookRadius) continue;
            if (!vh::spheres_overlap(sphere, box)) continue;
            if (owner == gVehicleType.get(rdram)) qv::write_u8(rdram, PointProbe::field(PointProbe::kTouchedDriven), 1);
            if (owner == vh::kPointObjectType) qv::write_u8(rdram, PointProbe::field(PointProbe::kTouchedObject), 1);
            vh::merge_away_from(rdram, ctx, sphere.x, sphere.z, box.x, box.z);
            any = true;
        }
        if (any) ++count;
    }
    if (vh::range_set(rdram)) {
        qv::write_u8(rdram, CQ::field(CQ::kHit), 1);
        qv::write_u8(rdram, CQ::field(CQ::kRecoil), 1);
    }
    vh::pinned_closes_range(rdram);
    ctx->set_u32(v0, count);
}

// Bounce heading: a0 = the heading to deflect; v0 = the heading slid 120
// past the nearer end of the contact range, or the range's bisector when that
// lies outside the range. a0 ends as the candidate.
QV_GUEST_FUNCTION(0x802CE3B8, func_802CE3B8) {
    namespace CQ = CollisionQuery;
    const int32_t a = qv::read_u16(rdram, CQ::field(CQ::kContactAngleA));
    const int32_t b = qv::read_u16(rdram, CQ::field(CQ::kContactAngleB));
    const int32_t h = ctx->s32(a0);
    auto apart = [](int32_t end, int32_t heading) {
        const int32_t d = std::abs(end - heading);
        return d > 2048 ? 4095 - d : d;
    };
    int32_t c;
    if (apart(b, h) < apart(a, h)) {
        c = b - vh::kBounceMargin;
        if (c < 0) c += 4095;
    } else {
        c = a + vh::kBounceMargin;
        if (c > 4095) c -= 4095;
    }
    const bool outside = b < a ? (c < a && c > b) : (c < a || c > b);
    ctx->set_s32(a0, c);
    if (outside) {
        qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({v0}));
        func_802A6F6C(rdram, ctx);
    } else {
        ctx->set_s32(v0, c);
    }
}

// Floor height under (a0, a1) near the height a2: v0 = the nearest of the
// surface heights (never below 0); gPointProbe +12 = the moving surface's owner.
QV_GUEST_FUNCTION(0x802CE6F8, func_802CE6F8) {
    const int32_t x = ctx->s32(a0), z = ctx->s32(a1);
    const int32_t r = qv::add32(ctx->s32(a2), vh::kFloorLookAbove);
    int32_t h1, h2, h3;
    uint32_t owner;
    bool terrain;
    {
        qv::KeepRegisters keep(ctx, {});
        auto probe = [&](GuestFunction* query) {
            ctx->set_s32(qv::reg::t0, x);
            ctx->set_s32(qv::reg::t1, z);
            ctx->set_s32(qv::reg::t2, r);
            query(rdram, ctx);
            return ctx->s32(qv::reg::t3);
        };
        h1 = probe(func_802A9DC0);
        h2 = probe(func_802A9F24);
        owner = ctx->u32(qv::reg::t6);
        h3 = probe(func_802AA094);
        terrain = ctx->u32(a1) == 1;
    }
    auto away = [r](int32_t h) { return std::llabs(static_cast<int64_t>(h) - r); };
    int32_t height;
    bool moving = false;
    if (terrain && away(h2) >= away(h3) && away(h1) >= away(h3)) {
        height = h3;
    } else if (!terrain && h1 == vh::kNothingFound && h2 == vh::kNothingFound) {
        height = r - vh::kFloorLookAbove;
    } else if (away(h2) < away(h1)) {
        height = h2;
        moving = true;
    } else {
        height = h1;
    }
    qv::write_u8(rdram, PointProbe::field(PointProbe::kFloorOwner), moving ? static_cast<uint8_t>(owner) : 0);
    ctx->set_s32(v0, height < 0 ? 0 : height);
}

// Step along a heading: a0, a1 = x, z, a2 = heading, a3 = speed; t0, t1 =
// the new x and z, also stored in gPointProbe.
QV_GUEST_FUNCTION(0x802CE65C, func_802CE65C) {
    qv::GuestStackFrame frame(rdram, ctx, 0x18);
    const uint32_t step_x = PointProbe::field(PointProbe::kStepX), step_z = PointProbe::field(PointProbe::kStepZ);
    qv::write_s32(rdram, step_x, ctx->s32(a0));
    qv::write_s32(rdram, step_z, ctx->s32(a1));
    qv::write_u16(rdram, PointProbe::field(PointProbe::kStepHeading), static_cast<uint16_t>(ctx->u32(a2)));
    qv::write_s16(rdram, frame.at(0x10), static_cast<int16_t>(ctx->u32(a3)));
    {
        qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t0, qv::reg::t1}));
        ctx->set_u32(qv::reg::t4, qv::read_u16(rdram, PointProbe::field(PointProbe::kStepHeading)));
        ctx->set_u32(qv::reg::t6, frame.at(0x10));
        ctx->set_u32(qv::reg::t7, step_x);
        ctx->set_u32(qv::reg::s1, step_z);
        ctx->set_f32(12, 0.0f);
        func_802A860C(rdram, ctx);
    }
    qv::write_s32(rdram, step_x, ctx->s32(qv::reg::t0));
    qv::write_s32(rdram, step_z, ctx->s32(qv::reg::t1));
}

// An effect sprite at a0, a1, a2 (world units).
QV_GUEST_FUNCTION(0x802CDA10, func_802CDA10) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t0, qv::reg::t1, qv::reg::t2, qv::reg::t3,
                                                       qv::reg::t4, qv::reg::t5, qv::reg::t6, qv::reg::t7, a3}));
    ctx->set_u32(qv::reg::t0, vh::kPointEffectDescriptor);
    ctx->set_u32(qv::reg::t1, vh::kPointEffectSize);
    ctx->set_s32(qv::reg::t3, qv::shift_left(ctx->s32(a0), 11));
    ctx->set_s32(qv::reg::t4, qv::shift_left(ctx->s32(a1), 11));
    ctx->set_s32(qv::reg::t5, qv::shift_left(ctx->s32(a2), 11));
    ctx->set_u32(a3, 0);
    ctx->set_u32(qv::reg::t2, 0);
    for (int r : {qv::reg::t6, qv::reg::t7, qv::reg::s0, qv::reg::s1, qv::reg::s2, qv::reg::s3, qv::reg::s4,
                  qv::reg::s5})
        ctx->set_u32(r, 0);
    func_802A6274(rdram, ctx);
}

// An explosion at the query position: a0 = damage, a1 = radius in units of 32.
QV_GUEST_FUNCTION(0x802CDAE8, func_802CDAE8) {
    namespace CQ = CollisionQuery;
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t3, qv::reg::t4, qv::reg::t5, qv::reg::t6}));
    ctx->set_s32(qv::reg::t3, qv::shift_left(qv::read_s32(rdram, CQ::field(CQ::kX)), 11));
    ctx->set_s32(qv::reg::t4, qv::shift_left(qv::read_s32(rdram, CQ::field(CQ::kY)), 11));
    ctx->set_s32(qv::reg::t5, qv::shift_left(qv::read_s32(rdram, CQ::field(CQ::kZ)), 11));
    ctx->set_u32(qv::reg::t6, ctx->u32(a0));
    func_802C18D4(rdram, ctx);
}
