// The driven vehicle against the movable things of the level: the boxes of
// every other registered vehicle or boxed level object, the key table's
// spheres and the pickups. A contact narrows the range by the half-turn
// pointing away from the other sphere and marks the own extra box in the
// first hit list; touching another vehicle's box also asks to board it. The
// other boxes shrink by the driven vehicle's strength, so that a pinned
// vehicle can work itself free.
#include <optional>

#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/collision_core.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::vehicles {

namespace {

namespace CB = CollisionBox;
constexpr uint32_t kOnFoot = 0;
constexpr uint32_t kToolType = 6;
constexpr uint32_t kGroup7Type = 7;
constexpr uint32_t kLevelObject = 255;
constexpr int32_t kToolRadius = 957;
constexpr int32_t kToolBodyRadius = 782;  // the type-6 extra box that never meets other vehicles
constexpr uint8_t kCountLimit = 200;

uint32_t q(uint32_t offset) { return CollisionQuery::field(offset); }

uint8_t strength(const uint8_t* rdram, const GuestCpuContext* ctx) {
    return read_u8(rdram, ctx->u32(reg::gp) + VehicleMotion::kHitStrength);
}

// The other radius shrunk by the strength (not for level objects, not at strength 1).
int32_t scaled_other_radius(const uint8_t* rdram, const GuestCpuContext* ctx, int32_t radius, uint32_t other) {
    const uint8_t s = strength(rdram, ctx);
    if ((other & 0xFF) == kLevelObject || s == 1) return radius;
    return static_cast<int32_t>(divu32(static_cast<uint32_t>(radius), s, 0x8029CB04).quotient);
}

// Whether a vehicle of type rider rests on a vehicle of type carrier.
bool rides_on(uint8_t* rdram, GuestCpuContext* ctx, uint32_t rider, uint32_t carrier) {
    KeepRegisters keep(ctx, {});
    ctx->set_u32(reg::t4, rider);
    ctx->set_u32(reg::t8, carrier);
    func_802AB41C(rdram, ctx);
    return ctx->u32(reg::a2) == 1;
}

// The driven type's main box when it is enabled, else 0.
uint32_t enabled_main_box(const uint8_t* rdram, uint32_t type) {
    const uint32_t main = main_box_of(rdram, type);
    return main != 0 && read_s8(rdram, main + CB::kEnabled) == 1 ? main : 0;
}

void object_extra_boxes(uint8_t* rdram, GuestCpuContext* ctx, uint32_t type, const Sphere& object) {
    uint32_t number = 0;
    for (uint32_t record = first_extra_box_of(rdram, type); record != 0 && in_extra_run(rdram, record, type);
         record += CB::kSize) {
        ctx->set_u32(reg::fp, ++number);
        const Sphere box = box_sphere(rdram, record);
        if (!spheres_overlap(box, object)) continue;
        merge_away_from(rdram, ctx, box.x, box.z, object.x, object.z);
        add_to_hit_list(rdram, ctx, number);
    }
}

void vehicle_contact(uint8_t* rdram, GuestCpuContext* ctx, const Sphere& own, const Sphere& other, uint32_t number,
                     uint32_t type, uint32_t other_record_end) {
    add_to_hit_list(rdram, ctx, number);
    const uint32_t owner = read_u8(rdram, other_record_end - CB::kSize + CB::kOwner);
    if ((type == kLevelObject && owner != kOnFoot) || (type != kOnFoot && type != kLevelObject && owner == kLevelObject))
        write_u8(rdram, q(CollisionQuery::kObjectMet), 1);
    merge_away_from(rdram, ctx, own.x, own.z, other.x, other.z);
    write_u8(rdram, q(CollisionQuery::kVehicleContact), 1);
}

void boarding_request(uint8_t* rdram, GuestCpuContext* ctx, uint32_t touched) {
    if (gGroup7Complete.get(rdram) != 0 && rides_on(rdram, ctx, touched, kGroup7Type)) return;
    gBoardRequest.set(rdram, static_cast<uint8_t>(touched));
}

void extra_boxes_against(uint8_t* rdram, GuestCpuContext* ctx, uint32_t type, uint32_t other) {
    const uint32_t own_first = first_extra_box_of(rdram, type);
    const uint32_t other_first = first_extra_box_of(rdram, other);
    if (own_first == 0 || other_first == 0) return;
    uint32_t number = 0;
    for (uint32_t own_record = own_first; in_extra_run(rdram, own_record, type); own_record += CB::kSize) {
        ctx->set_u32(reg::fp, ++number);
        const Sphere own = box_sphere(rdram, own_record);
        for (uint32_t other_record = other_first; in_extra_run(rdram, other_record, other);
             other_record += CB::kSize) {
            Sphere box = box_sphere(rdram, other_record);
            box.r = scaled_other_radius(rdram, ctx, box.r, other);
            if (type == kToolType && own.r == kToolBodyRadius) continue;
            if (other == kToolType && box.r == kToolRadius) continue;
            if (!spheres_overlap(own, box)) continue;
            if (other == kGroup7Type) {
                const uint8_t count = read_u8(rdram, q(CollisionQuery::kGroup7Count));
                if (count <= kCountLimit) write_u8(rdram, q(CollisionQuery::kGroup7Count), static_cast<uint8_t>(count + 1));
            }
            if (type != kOnFoot && rides_on(rdram, ctx, other, type)) continue;
            vehicle_contact(rdram, ctx, own, box, number, type, other_record + CB::kSize);
            boarding_request(rdram, ctx, other);
        }
    }
}

void other_vehicles(uint8_t* rdram, GuestCpuContext* ctx, uint32_t type) {
    const uint32_t main = enabled_main_box(rdram, type);
    if (main == 0) return;
    const Sphere own = box_sphere(rdram, main);
    for (uint32_t i = 0; i < CB::kTableCount; ++i) {
        const uint32_t record = CB::table_at(i);
        if (read_s8(rdram, record + CB::kEnabled) == CB::kEnd) break;
        const uint32_t other = read_u8(rdram, record + CB::kType);
        if (other == type) continue;
        if (type == kToolType && rides_on(rdram, ctx, other, kToolType)) continue;
        if (gDriverAboard.get(rdram) != 0 && other == kOnFoot) continue;
        Sphere box = box_sphere(rdram, record);
        box.r = scaled_other_radius(rdram, ctx, box.r, other);
        if (spheres_overlap(own, box)) extra_boxes_against(rdram, ctx, type, other);
    }
}

// The driven type's enabled main box against the object spheres that
// `sphere_at` gives for 0 .. count - 1 (none for a free slot); a touched object
// meets the type's extra boxes.
template <class SphereAt>
void objects_against(uint8_t* rdram, GuestCpuContext* ctx, uint32_t type, uint32_t count, SphereAt&& sphere_at) {
    const uint32_t main = enabled_main_box(rdram, type);
    if (main == 0) return;
    const Sphere own = box_sphere(rdram, main);
    for (uint32_t i = 0; i < count; ++i) {
        const std::optional<Sphere> object = sphere_at(i);
        if (object && spheres_overlap(own, *object)) object_extra_boxes(rdram, ctx, type, *object);
    }
}

// Four s32 words from `at`: x, y, z and the radius, the layout of both object tables.
Sphere object_sphere(const uint8_t* rdram, uint32_t at) {
    return {read_s32(rdram, at), read_s32(rdram, at + 4), read_s32(rdram, at + 8), read_s32(rdram, at + 12)};
}

void key_table(uint8_t* rdram, GuestCpuContext* ctx, uint32_t type) {
    static_assert(KeyTableSlot::kY == KeyTableSlot::kX + 4 && KeyTableSlot::kRadius == KeyTableSlot::kX + 12);
    objects_against(rdram, ctx, type, KeyTableSlot::kCount, [&](uint32_t slot) -> std::optional<Sphere> {
        const uint32_t at = KeyTableSlot::at(slot);
        if (read_u32(rdram, at + KeyTableSlot::kKey) == KeyTableSlot::kFree) return std::nullopt;
        return object_sphere(rdram, at + KeyTableSlot::kX);
    });
}

void pickups(uint8_t* rdram, GuestCpuContext* ctx, uint32_t type) {
    static_assert(PickupRecord::kX == 0 && PickupRecord::kRadius == 12);
    const uint32_t count = std::min<uint32_t>(gPickupCount.get(rdram), PickupRecord::kRoom);
    objects_against(rdram, ctx, type, count,
                    [&](uint32_t i) -> std::optional<Sphere> { return object_sphere(rdram, PickupRecord::at(i)); });
}

uint32_t type_in(const GuestCpuContext* ctx) { return ctx->u32(reg::t8) & 0xFF; }

}  // namespace

}  // namespace qv::vehicles

namespace vh = qv::vehicles;

// The driven vehicle (t8 = type, gp = VehicleMotion) against the other
// vehicles, the key table and the pickups; a contact raises the hit and
// contact flags. at = 1 on a contact, a1/t7 = the range, fp = the last box number.
QV_GUEST_FUNCTION(0x8029C52C, func_8029C52C) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::at, qv::reg::a1, qv::reg::t7, qv::reg::fp}));
    ctx->set_u32(qv::reg::fp, 0);
    func_8029C9D4(rdram, ctx);
    func_8029C828(rdram, ctx);
    func_8029C748(rdram, ctx);
    const bool contact = vh::range_set(rdram);
    if (contact) {
        qv::write_u8(rdram, CollisionQuery::field(CollisionQuery::kHit), 1);
        qv::write_u8(rdram, CollisionQuery::field(CollisionQuery::kRecoil), 1);
    }
    ctx->set_u32(qv::reg::at, contact ? 1 : 0);
    ctx->set_u32(qv::reg::a1, qv::read_u16(rdram, CollisionQuery::field(CollisionQuery::kContactAngleA)));
    ctx->set_u32(qv::reg::t7, qv::read_u16(rdram, CollisionQuery::field(CollisionQuery::kContactAngleB)));
}

// Other vehicles: t8, gp. fp = the last own extra-box number tested.
QV_GUEST_FUNCTION(0x8029C9D4, func_8029C9D4) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::fp}));
    vh::other_vehicles(rdram, ctx, vh::type_in(ctx));
}

// Key table: t8, gp. fp = the last own extra-box number tested.
QV_GUEST_FUNCTION(0x8029C828, func_8029C828) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::fp}));
    vh::key_table(rdram, ctx, vh::type_in(ctx));
}

// Pickups: t8, gp. fp = the last own extra-box number tested.
QV_GUEST_FUNCTION(0x8029C748, func_8029C748) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::fp}));
    vh::pickups(rdram, ctx, vh::type_in(ctx));
}

// Extra boxes of t8 against the object sphere a2, a3, t0, radius t1; fp numbers the boxes.
QV_GUEST_FUNCTION(0x8029C914, func_8029C914) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::fp}));
    const vh::Sphere object{ctx->s32(qv::reg::a2), ctx->s32(qv::reg::a3), ctx->s32(qv::reg::t0), ctx->s32(qv::reg::t1)};
    vh::object_extra_boxes(rdram, ctx, vh::type_in(ctx), object);
}

// Extra boxes of t8 against those of type t4; fp numbers the own boxes.
QV_GUEST_FUNCTION(0x8029CD54, func_8029CD54) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::fp}));
    vh::extra_boxes_against(rdram, ctx, vh::type_in(ctx), ctx->u32(qv::reg::t4) & 0xFF);
}

namespace {
// Strength scaling of the other radius in t1, the other type in `type_register`.
void scale_other_radius_in_t1(const uint8_t* rdram, GuestCpuContext* ctx, int type_register) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t1}));
    ctx->set_s32(qv::reg::t1, vh::scaled_other_radius(rdram, ctx, ctx->s32(qv::reg::t1), ctx->u32(type_register)));
}
}  // namespace

// Strength scaling of the other radius t1, the other type in t4.
QV_GUEST_FUNCTION(0x8029CB04, func_8029CB04) { scale_other_radius_in_t1(rdram, ctx, qv::reg::t4); }

// Strength scaling of the other radius t1, the other type in s1.
QV_GUEST_FUNCTION(0x8029CF04, func_8029CF04) { scale_other_radius_in_t1(rdram, ctx, qv::reg::s1); }

// Vehicle contact: own box v0, v1, a0, a1; other box a2, a3, t0, t1; fp =
// own box number; t8 = own type; s0 = the other box record's address + 20.
QV_GUEST_FUNCTION(0x8029CB54, func_8029CB54) {
    qv::KeepRegisters keep(ctx, {});
    const vh::Sphere own{ctx->s32(qv::reg::v0), ctx->s32(qv::reg::v1), ctx->s32(qv::reg::a0), ctx->s32(qv::reg::a1)};
    const vh::Sphere other{ctx->s32(qv::reg::a2), ctx->s32(qv::reg::a3), ctx->s32(qv::reg::t0), ctx->s32(qv::reg::t1)};
    vh::vehicle_contact(rdram, ctx, own, other, ctx->u32(qv::reg::fp), vh::type_in(ctx), ctx->u32(qv::reg::s0));
}

// Boarding request by touch: s1 = the touched vehicle's type.
QV_GUEST_FUNCTION(0x8029CF54, func_8029CF54) {
    qv::KeepRegisters keep(ctx, {});
    vh::boarding_request(rdram, ctx, ctx->u32(qv::reg::s1) & 0xFF);
}
