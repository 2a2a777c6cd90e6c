// The vehicle against the level's buildings, once per driven update after
// the collision query has begun: the type's box sphere against every
// building's sphere, then the type's damage boxes against every active face
// of each building it reaches. A touching box damages the face's part
// unless the contact simply continues from the frame before (the contact
// streak grants one damaging contact after 20 frames of working against a
// face); the face pushes the vehicle back, and three bytes of the vehicle's
// VehicleMotion say what happened. Every routine keeps every general
// register but its result.
//
// The box-table search stops after its 12 records (with no record of the
// type no building is tested); the damage-box walk stops after the list's 100.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/building_damage.h"
#include "translated/vehicles/collision_core.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::vehicles {

namespace {

namespace BR = BuildingRecord;
namespace SR = StructureRecord;
namespace CB = CollisionBox;

constexpr uint32_t kPassNoVehicle = 255;
constexpr int32_t kPassSpecialKind = 56;
constexpr uint8_t kPassUncountedClass = 1;
constexpr uint8_t kPassWrecked = 100;
constexpr int32_t kStopLevel = 45;
constexpr int32_t kStopKindFirst = 231, kStopKindLast = 233;
constexpr uint8_t kStreakLength = 20;
constexpr int32_t kPassQuarterTurn = 0x400;
// VehicleMotion bytes the pass leaves: wrecked part, building part, protected part.
constexpr uint32_t kPassHitBytes = 156;

bool valid_damage_part(uint32_t part) { return part >= 1 && part <= BR::kMaxParts; }

Sphere quarter(const Sphere& sphere) { return {sphere.x >> 2, sphere.y >> 2, sphere.z >> 2, sphere.r >> 2}; }

Sphere building_sphere(const uint8_t* rdram, uint32_t building) {
    return {read_s32(rdram, building + BR::kX), read_s32(rdram, building + BR::kY), read_s32(rdram, building + BR::kZ),
            read_s32(rdram, building + BR::kRadius)};
}

// Runs a routine with the given registers set, keeping every register.
template <class Arrange>
void run_keeping(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* routine, Arrange&& arrange) {
    KeepRegisters keep(ctx, {});
    arrange();
    routine(rdram, ctx);
}

uint32_t pass_type_box(const uint8_t* rdram, uint32_t type) {
    for (uint32_t i = 0; i < CB::kTableCount; ++i) {
        const uint32_t record = CB::table_at(i);
        if (read_u8(rdram, record + CB::kType) == type) return record;
    }
    return 0;
}

bool pass_hidden(uint8_t* rdram, GuestCpuContext* ctx) {
    KeepRegisters keep(ctx, {});
    func_802BD8C8(rdram, ctx);
    return ctx->u32(reg::t1) == 1;
}

bool pass_immune(uint8_t* rdram, GuestCpuContext* ctx, uint32_t building, uint32_t type) {
    KeepRegisters keep(ctx, {});
    ctx->set_u32(reg::t3, building);
    ctx->set_u32(reg::t8, type);
    func_802BE944(rdram, ctx);
    return ctx->u32(reg::t9) == 1;
}

bool in_previous_list(uint8_t* rdram, GuestCpuContext* ctx, uint32_t rank) {
    KeepRegisters keep(ctx, {});
    ctx->set_u32(reg::fp, rank);
    func_802BCDE0(rdram, ctx);
    return ctx->u32(reg::v1) != 0;
}

bool pair_recorded(uint8_t* rdram, GuestCpuContext* ctx, uint32_t building, uint32_t part) {
    KeepRegisters keep(ctx, {});
    ctx->set_u32(reg::t9, building);
    ctx->set_u32(reg::t3, part);
    func_802BEA70(rdram, ctx);
    return ctx->u32(reg::t7) == 1;
}

// The first damage box of the type that touches the face, with its rank; {0, 0} when none does.
struct HittingBox {
    uint32_t record, rank;
};
HittingBox hitting_box(uint8_t* rdram, uint32_t face, uint32_t type) {
    uint32_t rank = 0;
    for (uint32_t i = 0; i < CB::kExtraCount; ++i) {
        const uint32_t record = CB::extra_at(i);
        const int8_t active = read_s8(rdram, record + CB::kActive);
        if (active == CB::kEnd) break;
        if (active == 0 || read_u8(rdram, record + CB::kOwner) != type) continue;
        ++rank;
        if (face_touched(rdram, face, quarter(box_sphere(rdram, record)))) return {record, rank};
    }
    return {0, 0};
}

// Damage boxes against one face of a building, and the touch's outcome.
void damage_boxes_against_face(uint8_t* rdram, GuestCpuContext* ctx, uint32_t building, uint32_t face, uint32_t type) {
    const HittingBox box = hitting_box(rdram, face, type);
    if (box.record == 0) return;
    const uint32_t building_type = read_u32(rdram, building + BR::kType);
    if (type != kPassNoVehicle) {
        gHitFrame.set(rdram, gUnpausedFrames.get(rdram));
        if (read_u8(rdram, building_type + BuildingType::kClass) != kPassUncountedClass &&
            read_u8(rdram, building + BR::kTarget) == 0 && read_s32(rdram, building + BR::kKind) != kPassSpecialKind &&
            gLastBuildingHit.get(rdram) != building) {
            gNewBuildingHit.set(rdram, 1);
            gLastBuildingHit.set(rdram, building);
        }
    }
    run_keeping(rdram, ctx, func_802BEF9C, [&] { ctx->set_u32(reg::t9, building); });
    if (gCollisionStop.get(rdram) != 0) return;
    const uint32_t part = read_u16(rdram, face + SR::kPart);
    add_to_hit_list(rdram, ctx, box.rank);
    if (!pair_recorded(rdram, ctx, building, part)) {
        bool damages = gDirectDamage.get(rdram) == 1 || type == kPassNoVehicle;
        if (!damages) {
            bool bonus = false;
            if (gStreakOff.get(rdram) == 0) {
                run_keeping(rdram, ctx, func_802BEFF4, [&] { ctx->set_u32(reg::t8, type); });
                bonus = gStreakBonus.get(rdram) == 1;
            }
            damages = bonus || !in_previous_list(rdram, ctx, box.rank);
        }
        if (damages) damage_building_part(rdram, ctx, {building, part, type, box.record, box.rank});
    }
    gHitBuildingPart.set(rdram, 1);
    if (!on_no_recoil_list(rdram, box.rank)) {
        if (valid_damage_part(part) && read_u8(rdram, BR::part_damage(building, part)) == kPassWrecked) {
            gHitWreckedPart.set(rdram, 1);
        } else {
            write_u8(rdram, CollisionQuery::field(CollisionQuery::kRecoil), 1);
            run_keeping(rdram, ctx, func_802BF264, [&] { ctx->set_u32(reg::s0, face); });
        }
    }
    run_keeping(rdram, ctx, func_802BF668, [&] { ctx->set_u32(reg::t9, building); });
    run_keeping(rdram, ctx, func_802BF534, [&] { ctx->set_u32(reg::t9, building); });
}

void building_faces(uint8_t* rdram, GuestCpuContext* ctx, uint32_t building, const Sphere& box, uint32_t type) {
    const Sphere sphere = quarter(box);
    const uint32_t end = read_u32(rdram, building + BR::kFacesEnd);
    for (uint32_t face = read_u32(rdram, building + BR::kFacesStart); face < end; face += SR::kSize) {
        if (read_u8(rdram, face + SR::kActive) == 0 || !face_touched(rdram, face, sphere)) continue;
        run_keeping(rdram, ctx, func_802BEBB0, [&] {
            ctx->set_u32(reg::t9, building);
            ctx->set_u32(reg::s0, face);
            ctx->set_u32(reg::t8, type);
            ctx->set_s32(reg::t3, sphere.x);
            ctx->set_s32(reg::t4, sphere.y);
            ctx->set_s32(reg::t5, sphere.z);
            ctx->set_s32(reg::t6, sphere.r);
        });
    }
}

void buildings_pass(uint8_t* rdram, GuestCpuContext* ctx, uint32_t type, uint32_t motion) {
    gHitWreckedPart.set(rdram, 0);
    gHitBuildingPart.set(rdram, 0);
    gHitProtectedPart.set(rdram, 0);
    gStreakStepped.set(rdram, 0);
    gPrevHitFrame.set(rdram, gHitFrame.get(rdram));
    run_keeping(rdram, ctx, func_802BFEE4, [] {});
    run_keeping(rdram, ctx, func_802BE9F8, [] {});
    const uint32_t box_record = pass_type_box(rdram, type);
    if (box_record != 0 && read_u8(rdram, box_record + CB::kEnabled) != 0) {
        const Sphere box = box_sphere(rdram, box_record);
        const uint32_t end = std::min(gWord_803F7654.get(rdram), BR::at(BR::kRoom));
        for (uint32_t building = BR::kFirst; building < end; building += BR::kSize) {
            if (!spheres_overlap(box, building_sphere(rdram, building))) continue;
            if (read_s32(rdram, building + BR::kKind) == kPassSpecialKind && pass_hidden(rdram, ctx)) continue;
            if (pass_immune(rdram, ctx, building, type)) continue;
            run_keeping(rdram, ctx, func_802BEADC, [&] {
                ctx->set_u32(reg::t3, building);
                ctx->set_s32(reg::v0, box.x);
                ctx->set_s32(reg::v1, box.y);
                ctx->set_s32(reg::a0, box.z);
                ctx->set_s32(reg::a1, box.r);
                ctx->set_u32(reg::t8, type);
            });
        }
    }
    if (type != kPassNoVehicle) run_keeping(rdram, ctx, func_802BCC48, [] {});
    if (range_set(rdram)) write_u8(rdram, CollisionQuery::field(CollisionQuery::kHit), 1);
    write_u8(rdram, motion + kPassHitBytes, gHitWreckedPart.get(rdram));
    write_u8(rdram, motion + kPassHitBytes + 1, gHitBuildingPart.get(rdram));
    write_u8(rdram, motion + kPassHitBytes + 2, gHitProtectedPart.get(rdram));
}

int8_t speed_sign(int16_t speed) { return speed > 0 ? 1 : speed < 0 ? -1 : 0; }

bool streak_type(uint32_t type) {
    switch (type) {
        case 3: case 4: case 5: case 8: case 10: case 12: case 13: case 14: case 15: return true;
        default: return false;
    }
}

void contact_streak(uint8_t* rdram, uint32_t type) {
    if (!streak_type(type)) return;
    const int8_t sign = speed_sign(gCollisionSpeed.get(rdram));
    if (gStreakStepped.get(rdram) != 0) return;
    gStreakStepped.set(rdram, 1);
    if (gPrevHitFrame.get(rdram) + 1 != gUnpausedFrames.get(rdram) || (sign != 0 && sign == gStreakSign.get(rdram))) {
        gStreakCount.set(rdram, 0);
        gStreakSign.set(rdram, sign);
        gStreakBonus.set(rdram, 0);
        return;
    }
    const bool pushed = DrivingInput::stick(rdram, DrivingInput::kStickX) != 0;
    if (gStreakCount.get(rdram) == 0) {
        gStreakHeld.set(rdram, pushed ? 1 : 0);
        gStreakEarned.set(rdram, 0);
    } else if (!(pushed && gStreakHeld.get(rdram) == 1)) {
        gStreakEarned.set(rdram, 1);
    }
    const uint8_t count = static_cast<uint8_t>(gStreakCount.get(rdram) + 1);
    gStreakSign.set(rdram, sign);
    gStreakBonus.set(rdram, 0);
    if (count < kStreakLength) {
        gStreakCount.set(rdram, count);
        return;
    }
    gStreakCount.set(rdram, 0);
    if (gStreakEarned.get(rdram) != 0) gStreakBonus.set(rdram, 1);
}

void recoil(uint8_t* rdram, GuestCpuContext* ctx, uint32_t face) {
    if (read_u8(rdram, face + SR::kDeflects) == 0) return;
    const int32_t heading = read_u16(rdram, face + SR::kFacingAngle);
    const bool two_sided = read_u8(rdram, face + SR::kTwoSided) == 1;
    const uint8_t side_choice = read_u8(rdram, face + SR::kDeflectSide);
    const bool side_a = !query_on_origin_side(rdram, face);
    const int32_t first = side_a ? heading + kPassQuarterTurn : heading - kPassQuarterTurn;
    const int32_t second = side_a ? heading - kPassQuarterTurn : heading + kPassQuarterTurn;
    const bool applies = two_sided || (side_a ? side_choice == 0 : side_choice != 0);
    if (!applies) return;
    run_keeping(rdram, ctx, func_8029B7CC, [&] {
        ctx->set_s32(reg::t0, first);
        ctx->set_s32(reg::t1, second);
        ctx->set_s32(reg::a0, first);
        ctx->set_s32(reg::a1, second);
    });
}

}  // namespace

}  // namespace qv::vehicles

namespace vh = qv::vehicles;

// The pass: t8 = vehicle type (255: no vehicle), gp = its VehicleMotion.
QV_GUEST_FUNCTION(0x802BE77C, func_802BE77C) {
    qv::KeepRegisters keep(ctx, {});
    vh::buildings_pass(rdram, ctx, ctx->u32(qv::reg::t8) & 0xFF, ctx->u32(qv::reg::gp));
}

// gDirectDamage from gDirectDamageMode and the contact states at gp + 150.
QV_GUEST_FUNCTION(0x802BFEE4, func_802BFEE4) {
    const uint8_t mode = gDirectDamageMode.get(rdram);
    uint8_t direct = 0;
    if (mode == 2) {
        direct = 1;
    } else if (mode != 1) {
        const uint32_t states = ctx->u32(qv::reg::gp) + VehicleMotion::kContactState;
        for (uint32_t i = 0; i < 3; ++i) direct |= qv::read_u8(rdram, states + i) == 1 ? 1 : 0;
    }
    gDirectDamage.set(rdram, direct);
}

// Empty gBuildingHitList.
QV_GUEST_FUNCTION(0x802BE9F8, func_802BE9F8) { gBuildingHitListEnd.set(rdram, BuildingHitPair::kFirst); }

// Immunity: t9 = 1 when a rule for this level and the kind of building t3
// spares vehicle type t8; never for the special kind.
QV_GUEST_FUNCTION(0x802BE944, func_802BE944) {
    const uint32_t building = ctx->u32(qv::reg::t3);
    const uint32_t type = ctx->u32(qv::reg::t8);
    const uint32_t kind = qv::read_u32(rdram, building + BuildingRecord::kKind);
    ctx->set_u32(qv::reg::t9, 0);
    if (kind == static_cast<uint32_t>(vh::kPassSpecialKind)) return;
    const uint32_t level = static_cast<uint32_t>(gCurrentLevel.get(rdram));
    for (uint32_t rule = BuildingKindRule::kFirst;; rule += BuildingKindRule::kSize) {
        const uint32_t mask = qv::read_u32(rdram, rule + BuildingKindRule::kMask);
        if (mask == 0) return;
        const uint32_t rule_level = qv::read_u32(rdram, rule + BuildingKindRule::kLevel);
        if ((rule_level != BuildingKindRule::kEveryLevel && rule_level != level) ||
            qv::read_u32(rdram, rule + BuildingKindRule::kKind) != kind)
            continue;
        if (((mask >> (type & 31)) & 1) != 0) {
            ctx->set_u32(qv::reg::t9, 1);
            return;
        }
    }
}

// Faces of building t3 against the box v0, v1, a0 (centre), a1 (radius) of type t8.
QV_GUEST_FUNCTION(0x802BEADC, func_802BEADC) {
    qv::KeepRegisters keep(ctx, {});
    const vh::Sphere box{ctx->s32(qv::reg::v0), ctx->s32(qv::reg::v1), ctx->s32(qv::reg::a0), ctx->s32(qv::reg::a1)};
    vh::building_faces(rdram, ctx, ctx->u32(qv::reg::t3), box, ctx->u32(qv::reg::t8) & 0xFF);
}

// Damage boxes of type t8 against face s0 of building t9.
QV_GUEST_FUNCTION(0x802BEBB0, func_802BEBB0) {
    qv::KeepRegisters keep(ctx, {});
    vh::damage_boxes_against_face(rdram, ctx, ctx->u32(qv::reg::t9), ctx->u32(qv::reg::s0), ctx->u32(qv::reg::t8) & 0xFF);
}

// t7 = 1 when (t9, t3) is in gBuildingHitList.
QV_GUEST_FUNCTION(0x802BEA70, func_802BEA70) {
    const uint32_t building = ctx->u32(qv::reg::t9), part = ctx->u32(qv::reg::t3);
    const uint32_t end = std::min(gBuildingHitListEnd.get(rdram), gBuildingHitListEnd.address);
    uint32_t present = 0;
    for (uint32_t pair = BuildingHitPair::kFirst; pair < end && present == 0; pair += BuildingHitPair::kSize) {
        if (qv::read_u32(rdram, pair + BuildingHitPair::kBuilding) == building &&
            qv::read_u32(rdram, pair + BuildingHitPair::kPart) == part)
            present = 1;
    }
    ctx->set_u32(qv::reg::t7, present);
}

// Level-45 stop: building t9 of kind 231..233 on level 45 sets gCollisionStop.
QV_GUEST_FUNCTION(0x802BEF9C, func_802BEF9C) {
    const int32_t kind = qv::read_s32(rdram, ctx->u32(qv::reg::t9) + BuildingRecord::kKind);
    if (gCurrentLevel.get(rdram) == vh::kStopLevel && kind >= vh::kStopKindFirst && kind <= vh::kStopKindLast)
        gCollisionStop.set(rdram, 1);
}

// Contact streak step for vehicle type t8.
QV_GUEST_FUNCTION(0x802BEFF4, func_802BEFF4) { vh::contact_streak(rdram, ctx->u32(qv::reg::t8) & 0xFF); }

// Recoil from face s0.
QV_GUEST_FUNCTION(0x802BF264, func_802BF264) {
    qv::KeepRegisters keep(ctx, {});
    vh::recoil(rdram, ctx, ctx->u32(qv::reg::s0));
}
