// The vehicle collision query: its start, the test of a vehicle's boxes
// against the world's faces, the two world passes that walk the face sets,
// the building reach, the cell lookup and the strength and reversing rule
// that runs after a hit.
//
// The world passes walk, in this order: the faces of the buildings the type's
// kind rules name, the structure array, the gate faces, the group faces and
// the faces of the sphere's grid cell in cell sets A and B. The broad pass
// stops at the first touched face; the detailed pass records every touch.
// A position outside the grid gets no cell faces; searches for a type's
// boxes stop at the tables' end records or their room.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/collision_core.h"
#include "translated/vehicles/face_plane.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::vehicles {

namespace {

namespace SR = StructureRecord;
namespace CB = CollisionBox;
constexpr uint32_t kStructureQueryType = 200;  // a point query made for a structure
constexpr uint32_t kNoCellSetA = 9;            // the type that never meets cell set A
constexpr uint32_t kSpecialKind = 56;
constexpr uint8_t kLevelObjectType = 255;
constexpr uint8_t kStrengthCap = 200;
constexpr int32_t kWrap = 4095;
constexpr int32_t kHalfTurn = 2048;
constexpr int16_t kCellListEnd = -1;
// Cell set A holds one word per cell of the grid and one more: 100 cells at most.
constexpr uint32_t kCellRoom = 100;
constexpr uint32_t kCellGrid = GridInfo::at(2);  // the collision grid: gCellSizeX, gCellSizeZ, gCellRowWidth

uint32_t q(uint32_t offset) { return CollisionQuery::field(offset); }

enum class FaceSet { Building, StructureArray, Gate, Group, Cell };

bool special_kind_skipped(uint8_t* rdram, GuestCpuContext* ctx) {
    KeepRegisters keep(ctx, {});
    func_802BD8C8(rdram, ctx);
    return ctx->u32(reg::t1) != 0;
}

bool building_reached(const uint8_t* rdram, uint32_t building, const Sphere& sphere) {
    const Sphere bounds{read_s32(rdram, building + BuildingRecord::kX) >> 2,
                        read_s32(rdram, building + BuildingRecord::kY) >> 2,
                        read_s32(rdram, building + BuildingRecord::kZ) >> 2,
                        read_s32(rdram, building + BuildingRecord::kRadius) >> 2};
    return spheres_overlap(sphere, bounds);
}

// Visits every candidate face in the passes' order; a visit that returns true ends the walk.
template <class Visit>
bool walk_world(uint8_t* rdram, GuestCpuContext* ctx, const Sphere& sphere, uint32_t type, Visit&& visit) {
    const FaceReach reach(sphere);
    auto run = [&](uint32_t first, uint32_t end, FaceSet set, auto&& wanted) {
        for (uint32_t face = first; face < end; face += SR::kSize) {
            // Most faces are far: set aside by their plane alone, without a call.
            if (!wanted(face) || reach.surely_out(face_plane(rdram, face))) continue;
            if (face_touched_within_reach(rdram, face, sphere) && visit(face, set)) return true;
        }
        return false;
    };
    auto active = [&](uint32_t face) { return read_u8(rdram, face + SR::kActive) != 0; };

    // 1. Buildings of the kinds the rules name for this type and level.
    const uint32_t buildings_end = std::min(gWord_803F7654.get(rdram), BuildingRecord::at(BuildingRecord::kRoom));
    for (uint32_t rule = BuildingKindRule::kFirst;; rule += BuildingKindRule::kSize) {
        const uint32_t mask = read_u32(rdram, rule + BuildingKindRule::kMask);
        if (mask == 0) break;
        if (((mask >> (type & 31)) & 1) == 0) continue;
        const uint32_t level = read_u32(rdram, rule + BuildingKindRule::kLevel);
        if (level != BuildingKindRule::kEveryLevel && level != static_cast<uint32_t>(gCurrentLevel.get(rdram))) continue;
        const uint32_t kind = read_u32(rdram, rule + BuildingKindRule::kKind);
        if (kind == kSpecialKind && special_kind_skipped(rdram, ctx)) continue;
        for (uint32_t building = BuildingRecord::kFirst; building < buildings_end; building += BuildingRecord::kSize) {
            if (read_u32(rdram, building + BuildingRecord::kKind) != kind || !building_reached(rdram, building, sphere))
                continue;
            if (run(read_u32(rdram, building + BuildingRecord::kFacesStart),
                    read_u32(rdram, building + BuildingRecord::kFacesEnd), FaceSet::Building, active))
                return true;
        }
    }
    // 2. The structure array; a structure's own query skips its part.
    const uint32_t array_end = std::min(gStructureArrayEnd.get(rdram), gStructureArrayEnd.address);
    const uint32_t excluded = read_u8(rdram, q(CollisionQuery::kExcludedPart));
    if (run(SR::kArray, array_end, FaceSet::StructureArray, [&](uint32_t face) {
            return active(face) && !(type == kStructureQueryType && read_u16(rdram, face + SR::kPart) == excluded);
        }))
        return true;
    // 3. Gate faces, active or not.
    if (run(gGroupStructures.get(rdram), gGroupStructuresEnd.get(rdram), FaceSet::Gate, [](uint32_t) { return true; }))
        return true;
    // 4. Group faces, except those of the type's own group.
    if (run(SR::kFirst, gSharedStructuresEnd.get(rdram), FaceSet::Group, [&](uint32_t face) {
            const uint32_t group = read_u8(rdram, face + SR::kGroup);
            return active(face) && (group == 0 || group != (type & 0xFF));
        }))
        return true;
    // 5.-7. The cell of the sphere's centre in cell sets A and B.
    cell_lookup(rdram, sphere.x, sphere.z);
    auto cells = [&](uint32_t words) {
        for (uint32_t entry = q(CollisionQuery::kCellList);; entry += 2) {
            const int16_t cell = read_s16(rdram, entry);
            if (cell == kCellListEnd) return false;
            const uint32_t c = static_cast<uint16_t>(cell);
            if (run(read_u32(rdram, words + 4 * c), read_u32(rdram, words + 4 * (c + 1)), FaceSet::Cell,
                    [](uint32_t) { return true; }))
                return true;
        }
    };
    if (type != kNoCellSetA && cells(gCellStructuresB.address)) return true;
    return cells(gCellStructuresA.address);
}

}  // namespace

uint32_t main_box_of(const uint8_t* rdram, uint32_t type) {
    for (uint32_t i = 0; i < CB::kTableCount; ++i) {
        const uint32_t record = CB::table_at(i);
        if (read_s8(rdram, record + CB::kEnabled) == CB::kEnd) return 0;
        if (read_u8(rdram, record + CB::kType) == (type & 0xFF)) return record;
    }
    return 0;
}

uint32_t first_extra_box_of(const uint8_t* rdram, uint32_t type) {
    for (uint32_t i = 0; i < CB::kExtraCount; ++i) {
        const uint32_t record = CB::extra_at(i);
        if (read_s8(rdram, record + CB::kActive) == CB::kEnd) return 0;
        if (read_u8(rdram, record + CB::kOwner) == (type & 0xFF)) return record;
    }
    return 0;
}

bool in_extra_run(const uint8_t* rdram, uint32_t record, uint32_t owner) {
    return record < CB::extra_at(CB::kExtraCount) && read_s8(rdram, record + CB::kActive) != CB::kEnd &&
           read_u8(rdram, record + CB::kOwner) == (owner & 0xFF);
}

Sphere box_sphere(const uint8_t* rdram, uint32_t record) {
    return {read_s32(rdram, record + CB::kCentre), read_s32(rdram, record + CB::kCentre + 4),
            read_s32(rdram, record + CB::kCentre + 8), read_s32(rdram, record + CB::kRadius)};
}

bool broad_world_pass(uint8_t* rdram, GuestCpuContext* ctx, const Sphere& sphere, uint32_t type) {
    return walk_world(rdram, ctx, sphere, type, [](uint32_t, FaceSet) { return true; });
}

void detailed_world_pass(uint8_t* rdram, GuestCpuContext* ctx, const Sphere& sphere, uint32_t type,
                         uint32_t number) {
    walk_world(rdram, ctx, sphere, type, [&](uint32_t face, FaceSet set) {
        switch (set) {
            case FaceSet::Gate: gate_contact(rdram, ctx, face, number, type); break;
            case FaceSet::Group:
                face_contact(rdram, ctx, face, number);
                group7_rule(rdram, face);
                break;
            default: face_contact(rdram, ctx, face, number); break;
        }
        return false;
    });
}

void cell_lookup(uint8_t* rdram, int32_t x, int32_t z) {
    constexpr uint32_t kBreak = 0x8029C284;
    const int32_t column = div32(shift_left(x, 2), read_s32(rdram, kCellGrid + GridInfo::kCellX), kBreak).quotient;
    const int32_t row = div32(shift_left(z, 2), read_s32(rdram, kCellGrid + GridInfo::kCellZ), kBreak).quotient;
    const int32_t row_width = read_s16(rdram, kCellGrid + GridInfo::kWidth);
    const int32_t rows = read_u16(rdram, kCellGrid + GridInfo::kHeight);
    const int32_t index = add32(static_cast<int32_t>(static_cast<int64_t>(row) * row_width), column);
    const bool outside = column < 0 || column >= row_width || row < 0 || row >= rows || index < 0 ||
                         index >= static_cast<int32_t>(kCellRoom);
    write_s16(rdram, q(CollisionQuery::kCellList), outside ? kCellListEnd : static_cast<int16_t>(index));
    write_s16(rdram, q(CollisionQuery::kCellList) + 2, kCellListEnd);
}

}  // namespace qv::vehicles

using qv::vehicles::Sphere;

namespace {

Sphere quarter_sphere(const GuestCpuContext* ctx) {
    return {ctx->s32(qv::reg::t3), ctx->s32(qv::reg::t4), ctx->s32(qv::reg::t5), ctx->s32(qv::reg::t6)};
}

Sphere shifted_box(const uint8_t* rdram, uint32_t record) {
    const Sphere box = qv::vehicles::box_sphere(rdram, record);
    return {box.x >> 2, box.y >> 2, box.z >> 2, box.r >> 2};
}

}  // namespace

// Begin the vehicle collision query: v0, v1, a0 = position, a1 = ignore list,
// a2 = empty the second hit list (not for type 255), a3 = impact effect
// enable, t0 = its size, t1 = speed, t2 = impact threshold, t3 = the
// buildings pass's flag, t8 = type, gp = VehicleMotion. v0 and at change.
QV_GUEST_FUNCTION(0x8029A800, func_8029A800) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0, qv::reg::at}));
    namespace CQ = CollisionQuery;
    const uint32_t query = CQ::kInstance;
    qv::write_u16(rdram, query + CQ::kContactAngleA, CQ::kNoContactA);
    qv::write_u16(rdram, query + CQ::kContactAngleB, CQ::kNoContactB);
    qv::write_s32(rdram, query + CQ::kX, ctx->s32(qv::reg::v0));
    qv::write_s32(rdram, query + CQ::kY, ctx->s32(qv::reg::v1));
    qv::write_s32(rdram, query + CQ::kZ, ctx->s32(qv::reg::a0));
    qv::write_u32(rdram, query + CQ::kNoRecoilList, ctx->u32(qv::reg::a1));
    for (uint32_t flag : {CQ::kPinned, CQ::kStrengthRaised, CQ::kVehicleContact, CQ::kImpactStarted, CQ::kRecoil,
                          CQ::kHit})
        qv::write_u8(rdram, query + flag, 0);
    qv::write_u8(rdram, query + CQ::kStrength,
                 qv::read_u8(rdram, ctx->u32(qv::reg::gp) + VehicleMotion::kHitStrength));
    qv::write_u8(rdram, query + CQ::kImpactEnable, static_cast<uint8_t>(ctx->u32(qv::reg::a3)));
    qv::write_u8(rdram, query + CQ::kImpactSize, static_cast<uint8_t>(ctx->u32(qv::reg::t0)));
    qv::write_u16(rdram, query + CQ::kImpactThreshold, static_cast<uint16_t>(ctx->u32(qv::reg::t2)));
    gDirectDamageMode.set(rdram, static_cast<uint8_t>(ctx->u32(qv::reg::t3)));
    gCollisionSpeed.set(rdram, static_cast<int16_t>(ctx->u32(qv::reg::t1)));
    const bool empty_second = gModeFrames.get(rdram) == 0 ||
                              (ctx->u32(qv::reg::a2) != 0 && (ctx->u32(qv::reg::t8) & 0xFF) != qv::vehicles::kLevelObjectType);
    if (empty_second) func_802BCC10(rdram, ctx);
    func_802BCBD8(rdram, ctx);
    ctx->set_u32(qv::reg::v0, query);
    ctx->set_u32(qv::reg::at, empty_second ? 1 : 0);
}

// Test the vehicle of type t8 against the world: the main box in the broad
// pass, and when it touched, every extra box of the type in the detailed
// pass, numbered from 1 in fp. a1 = 1 when the main box touched; fp = the
// number of extra boxes tested.
QV_GUEST_FUNCTION(0x8029AA10, func_8029AA10) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a1, qv::reg::fp}));
    const uint32_t type = ctx->u32(qv::reg::t8) & 0xFF;
    qv::write_u8(rdram, CollisionQuery::field(CollisionQuery::kGroup7Touched), 0);
    ctx->set_u32(qv::reg::a1, 0);
    ctx->set_u32(qv::reg::fp, 0);
    const uint32_t main = qv::vehicles::main_box_of(rdram, type);
    if (main != 0 && qv::read_s8(rdram, main + CollisionBox::kEnabled) != 0) {
        const bool touched = qv::vehicles::broad_world_pass(rdram, ctx, shifted_box(rdram, main), type);
        ctx->set_u32(qv::reg::a1, touched ? 1 : 0);
        uint32_t number = 0;
        for (uint32_t i = 0; touched && i < CollisionBox::kExtraCount; ++i) {
            const uint32_t record = CollisionBox::extra_at(i);
            const int8_t active = qv::read_s8(rdram, record + CollisionBox::kActive);
            if (active == CollisionBox::kEnd) break;
            if (active != 1 || qv::read_u8(rdram, record + CollisionBox::kOwner) != type) continue;
            ++number;
            qv::vehicles::detailed_world_pass(rdram, ctx, shifted_box(rdram, record), type, number);
        }
        ctx->set_u32(qv::reg::fp, number);
    }
    if (qv::vehicles::range_set(rdram)) {
        qv::write_u8(rdram, CollisionQuery::field(CollisionQuery::kHit), 1);
        qv::write_u32(rdram, CollisionQuery::field(CollisionQuery::kLastHitFrame), gUnpausedFrames.get(rdram));
    }
}

// Strength and reversing, after a hit (gp = VehicleMotion): the strength
// takes the query's raised value (at most 200) or eases by one toward 1; a
// stopped vehicle gets speed 10 but on the level's first frame; a reversing
// vehicle turns both ends of the range by half a turn.
QV_GUEST_FUNCTION(0x8029A914, func_8029A914) {
    const uint32_t motion = ctx->u32(qv::reg::gp);
    const uint32_t strength = motion + VehicleMotion::kHitStrength;
    if (qv::read_u8(rdram, CollisionQuery::field(CollisionQuery::kStrengthRaised)) != 0) {
        const uint8_t raised = qv::read_u8(rdram, CollisionQuery::field(CollisionQuery::kStrength));
        qv::write_u8(rdram, strength, std::min(raised, qv::vehicles::kStrengthCap));
    } else if (qv::read_u8(rdram, strength) != 1) {
        qv::write_u8(rdram, strength, static_cast<uint8_t>(qv::read_u8(rdram, strength) - 1));
    }
    const uint32_t speed = motion + VehicleMotion::kSpeed;
    if (qv::read_s16(rdram, speed) == 0 && gPlayFrames.get(rdram) != 0) qv::write_s16(rdram, speed, 10);
    if (qv::read_s16(rdram, speed) >= 0) return;
    const uint32_t a_field = CollisionQuery::field(CollisionQuery::kContactAngleA);
    const uint32_t b_field = CollisionQuery::field(CollisionQuery::kContactAngleB);
    int32_t a = qv::read_u16(rdram, a_field) - qv::vehicles::kHalfTurn;
    if (a < 0) a += qv::vehicles::kWrap;
    int32_t b = qv::read_u16(rdram, b_field) + qv::vehicles::kHalfTurn;
    if (b > qv::vehicles::kWrap) b -= qv::vehicles::kWrap;
    qv::write_u16(rdram, a_field, static_cast<uint16_t>(a));
    qv::write_u16(rdram, b_field, static_cast<uint16_t>(b));
}

// Broad world pass: t3..t6 = sphere (quarter units), t8 = type. a1 = 1 at the first touched face.
QV_GUEST_FUNCTION(0x8029AB88, func_8029AB88) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a1}));
    const bool touched = qv::vehicles::broad_world_pass(rdram, ctx, quarter_sphere(ctx), ctx->u32(qv::reg::t8) & 0xFF);
    ctx->set_u32(qv::reg::a1, touched ? 1 : 0);
}

// Detailed world pass: t3..t6 = sphere, t8 = type, fp = extra-box number.
QV_GUEST_FUNCTION(0x8029B02C, func_8029B02C) {
    qv::KeepRegisters keep(ctx, {});
    qv::vehicles::detailed_world_pass(rdram, ctx, quarter_sphere(ctx), ctx->u32(qv::reg::t8) & 0xFF,
                                      ctx->u32(qv::reg::fp));
}

// Building reach: v1 = 1 when the sphere t3..t6 overlaps the bounding sphere
// of the building at s0 (both in quarter units).
QV_GUEST_FUNCTION(0x8029B514, func_8029B514) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v1}));
    ctx->set_u32(qv::reg::v1, qv::vehicles::building_reached(rdram, ctx->u32(qv::reg::s0), quarter_sphere(ctx)) ? 1 : 0);
}

// Cell lookup: the query's cell list from the centre t3/t5 (quarter units).
// t7, s0 and s1 hold the column, row and cell index.
QV_GUEST_FUNCTION(0x8029C284, func_8029C284) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t7, qv::reg::s0, qv::reg::s1}));
    const int32_t x = ctx->s32(qv::reg::t3), z = ctx->s32(qv::reg::t5);
    qv::vehicles::cell_lookup(rdram, x, z);
    const uint32_t grid = qv::vehicles::kCellGrid;
    ctx->set_s32(qv::reg::t7, qv::div32_unguarded(qv::shift_left(x, 2), qv::read_s32(rdram, grid + GridInfo::kCellX)).quotient);
    ctx->set_s32(qv::reg::s0, qv::div32_unguarded(qv::shift_left(z, 2), qv::read_s32(rdram, grid + GridInfo::kCellZ)).quotient);
    ctx->set_s32(qv::reg::s1, qv::read_s16(rdram, CollisionQuery::field(CollisionQuery::kCellList)));
}
