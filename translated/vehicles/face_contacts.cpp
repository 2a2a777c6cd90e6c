// What a touched face does to the collision query: the face contact (hit
// list, contact flag, the half-turn of the side the query stands on, the
// impact effect), the group-7 count, the gate faces that only some vehicle
// types meet and that others pass through while their group tracks the side
// they were last seen from, and the impact effect itself. Every register is
// kept except the gate rule's a1.
#include <cstdlib>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/collision_core.h"
#include "translated/vehicles/hit_lists.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::vehicles {

namespace {

namespace SR = StructureRecord;
constexpr int32_t kQuarterTurn = 1024;
constexpr uint8_t kGroup7 = 7;
constexpr uint8_t kCountLimit = 200;
constexpr uint32_t kImpactDescriptor = 0x802C2984;  // game data
constexpr uint32_t kImpactSizeScale = 7000;
constexpr uint32_t kGateGroupRoom = (gStructureGroupsEnd.address - StructureGroup::kFirst) / StructureGroup::kSize;
static_assert(StructureGroup::at(kGateGroupRoom) == gStructureGroupsEnd.address,
              "the end word follows the groups' room");
constexpr uint32_t kSideOrigin = 1, kSideFar = 2;

uint32_t q(uint32_t offset) { return CollisionQuery::field(offset); }

// The gate group that holds the face, 0 when none does.
uint32_t group_of(const uint8_t* rdram, uint32_t face) {
    const uint32_t end = gStructureGroupsEnd.get(rdram);
    for (uint32_t g = 0; g < kGateGroupRoom && StructureGroup::at(g) < end; ++g) {
        const uint32_t group = StructureGroup::at(g);
        const uint32_t count =
            std::min<uint32_t>(read_u8(rdram, group + StructureGroup::kFaceCount), StructureGroup::kFaceRoom);
        for (uint32_t i = 0; i < count; ++i) {
            if (read_u32(rdram, group + StructureGroup::kFaces + 4 * i) == face) return group;
        }
    }
    return 0;
}

bool type_listed(const uint8_t* rdram, uint32_t group, uint32_t type) {
    const uint32_t count =
        std::min<uint32_t>(read_u8(rdram, group + StructureGroup::kLabelLength), StructureGroup::kFaces - 1);
    for (uint32_t i = 0; i < count; ++i) {
        if (read_u8(rdram, group + StructureGroup::kLabel + i) == (type & 0xFF)) return true;
    }
    return false;
}

}  // namespace

bool on_no_recoil_list(const uint8_t* rdram, uint32_t number) {
    for (uint32_t entry = read_u32(rdram, q(CollisionQuery::kNoRecoilList));; ++entry) {
        const int8_t box = read_s8(rdram, entry);
        if (box < 0) return false;
        if (static_cast<uint32_t>(box) == number) return true;
    }
}

void add_to_hit_list(uint8_t* rdram, GuestCpuContext* ctx, uint32_t number) {
    // The append keeps every register: with its own bodies in place it needs none.
    if (hit_list_append_runs_own_bodies()) {
        append_to_hit_list(rdram, number);
        return;
    }
    KeepRegisters keep(ctx, {});
    ctx->set_u32(reg::fp, number);
    func_802BCCD4(rdram, ctx);
}

void face_contact(uint8_t* rdram, GuestCpuContext* ctx, uint32_t face, uint32_t number) {
    add_to_hit_list(rdram, ctx, number);
    if (!on_no_recoil_list(rdram, number)) {
        write_u8(rdram, q(CollisionQuery::kRecoil), 1);
        const int32_t heading = read_u16(rdram, face + SR::kFacingAngle);
        const bool two_sided = read_u8(rdram, face + SR::kTwoSided) == 1;
        const bool origin_side_counts = read_u8(rdram, face + SR::kDeflectSide) != 0;
        bool used = false;
        if (query_on_origin_side(rdram, face)) {
            if (two_sided || origin_side_counts) {
                merge_half_turn(rdram, heading - kQuarterTurn, heading + kQuarterTurn);
                used = true;
            }
        } else if (two_sided || !origin_side_counts) {
            merge_half_turn(rdram, heading + kQuarterTurn, heading - kQuarterTurn);
            used = true;
        }
        const uint8_t trigger = read_u8(rdram, face + SR::kContactTrigger);
        if (used && trigger != 0) gCollisionStop.set(rdram, trigger);
    }
    if (read_u8(rdram, q(CollisionQuery::kImpactStarted)) != 0) return;
    const uint8_t enable = read_u8(rdram, q(CollisionQuery::kImpactEnable));
    if (std::abs(static_cast<int32_t>(gCollisionSpeed.get(rdram))) <
            read_u16(rdram, q(CollisionQuery::kImpactThreshold)) ||
        enable == 0)
        return;
    write_u8(rdram, q(CollisionQuery::kImpactStarted), enable);
    func_8029B994(rdram, ctx);
}

void group7_rule(uint8_t* rdram, uint32_t face) {
    if (read_u8(rdram, face + SR::kGroup) != kGroup7) return;
    write_u8(rdram, q(CollisionQuery::kGroup7Touched), 1);
    const uint8_t count = read_u8(rdram, q(CollisionQuery::kGroup7Count));
    if (count <= kCountLimit) write_u8(rdram, q(CollisionQuery::kGroup7Count), static_cast<uint8_t>(count + 1));
}

bool gate_contact(uint8_t* rdram, GuestCpuContext* ctx, uint32_t face, uint32_t number, uint32_t type) {
    const uint32_t group = group_of(rdram, face);
    if (group == 0) return false;  // a face in no group counts for nothing
    if (type_listed(rdram, group, type)) {
        face_contact(rdram, ctx, face, number);
        return true;
    }
    constexpr int32_t kGateLevel = 9;
    constexpr uint32_t kTypeLimit = 19;
    if (gCurrentLevel.get(rdram) != kGateLevel && type >= kTypeLimit) return false;
    if (read_u8(rdram, group + StructureGroup::kKey) == 0) return false;
    const uint8_t side = query_on_origin_side(rdram, face) ? kSideOrigin : kSideFar;
    const uint8_t seen = read_u8(rdram, face + SR::kGateSide);
    if (seen == 0) {
        write_u8(rdram, face + SR::kGateSide, side);
    } else if (seen != side) {
        gOnFootSide.set(rdram, gOnFootSide.get(rdram) ^ 1);
        const uint32_t count =
            std::min<uint32_t>(read_u8(rdram, group + StructureGroup::kFaceCount), StructureGroup::kFaceRoom);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t member = read_u32(rdram, group + StructureGroup::kFaces + 4 * i);
            const uint8_t member_side = read_u8(rdram, member + SR::kGateSide);
            if (member_side == kSideOrigin) write_u8(rdram, member + SR::kGateSide, kSideFar);
            if (member_side == kSideFar) write_u8(rdram, member + SR::kGateSide, kSideOrigin);
        }
    }
    return false;
}

}  // namespace qv::vehicles

// Face contact: s0 = face, fp = extra-box number (0 for point queries).
QV_GUEST_FUNCTION(0x8029B614, func_8029B614) {
    qv::KeepRegisters keep(ctx, {});
    qv::vehicles::face_contact(rdram, ctx, ctx->u32(qv::reg::s0), ctx->u32(qv::reg::fp));
}

// Group-7 rule after a face contact on a group face: s0 = face.
QV_GUEST_FUNCTION(0x8029B5B8, func_8029B5B8) { qv::vehicles::group7_rule(rdram, ctx->u32(qv::reg::s0)); }

// Gate contact: s0 = face, fp = extra-box number, t8 = vehicle type. a1 = 1
// when the face counted as an ordinary contact.
QV_GUEST_FUNCTION(0x8029BB28, func_8029BB28) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a1}));
    const bool contact =
        qv::vehicles::gate_contact(rdram, ctx, ctx->u32(qv::reg::s0), ctx->u32(qv::reg::fp), ctx->u32(qv::reg::t8));
    ctx->set_u32(qv::reg::a1, contact ? 1 : 0);
}

// Impact effect: a sprite at the contact point, sized by the query's impact
// size, then gImpactFlag.
QV_GUEST_FUNCTION(0x8029B994, func_8029B994) {
    qv::KeepRegisters keep(ctx, {});
    const uint32_t query = CollisionQuery::kInstance;
    ctx->set_u32(qv::reg::t0, qv::vehicles::kImpactDescriptor);
    ctx->set_u32(qv::reg::t1, qv::read_u8(rdram, query + CollisionQuery::kImpactSize) * qv::vehicles::kImpactSizeScale);
    ctx->set_s32(qv::reg::t3, qv::shift_left(qv::read_s32(rdram, query + CollisionQuery::kContactX), 13));
    ctx->set_s32(qv::reg::t4, qv::shift_left(qv::read_s32(rdram, query + CollisionQuery::kContactY), 13));
    ctx->set_s32(qv::reg::t5, qv::shift_left(qv::read_s32(rdram, query + CollisionQuery::kContactZ), 13));
    ctx->set_u32(qv::reg::a3, 0);
    ctx->set_u32(qv::reg::t2, 0);
    for (int r : {qv::reg::t6, qv::reg::t7, qv::reg::s0, qv::reg::s1, qv::reg::s2, qv::reg::s3, qv::reg::s4})
        ctx->set_u32(r, 0);
    ctx->set_u32(qv::reg::s5, 1);
    func_802A6274(rdram, ctx);
    qv::write_u8(rdram, InputState::kInstance + InputState::kImpactFlag, 1);
}
