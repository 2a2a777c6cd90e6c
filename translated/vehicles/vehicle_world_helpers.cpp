// Small world routines of the vehicle code: the marker points a model
// records while it is drawn and their lookup, the integer 3D distance, the
// zone level trigger volumes give a vehicle, area damage around a level
// object, and the building sweep and world wrap of vehicle type 5.
//
// Searches stop at their tables' room: the 26 marker records (none free or
// matching is fatal "marker_points_full"; a lookup of a group without
// records is fatal "marker_group_missing"), the trigger volumes' room and
// gVehicleRecordsEnd (no record of the type: nothing stored). A volume of
// radius 0 gives its value at its centre without dividing.
#include "core/events/fatal_event.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"
#include "translated/vehicles/world_queries.h"
#include "translated/objects/object_globals.h"

namespace qv::vehicles {

// The distance routine over two points.
int32_t world_distance(uint8_t* rdram, GuestCpuContext* ctx, int32_t ax, int32_t ay, int32_t az, int32_t bx, int32_t by,
                       int32_t bz) {
    KeepRegisters keep(ctx, {});
    ctx->set_s32(reg::t3, ax);
    ctx->set_s32(reg::t4, ay);
    ctx->set_s32(reg::t5, az);
    ctx->set_s32(reg::t6, bx);
    ctx->set_s32(reg::t7, by);
    ctx->set_s32(reg::s0, bz);
    func_802ABCDC(rdram, ctx);
    return ctx->s32(reg::s1);
}

}  // namespace qv::vehicles

namespace {

namespace MP = MarkerPoint;
namespace TV = TriggerVolume;

constexpr uint32_t kMarkerEntryHeader = 8;  // s16 x, y, z, u16 n; then n matrix offsets
constexpr uint8_t kZoneFullValue = 255;
constexpr uint8_t kZoneModeFlat = 1;
constexpr int32_t kAreaDamageStrength = 100000;
constexpr uint32_t kAreaDamageRadius = 10;
constexpr uint32_t kSweepLevelKind = 64;
constexpr int32_t kSweptTo = 48000;
constexpr uint32_t kSweepSound = 61;
constexpr int32_t kWrapLevel = 23;
constexpr uint32_t kWrapEffect = 19;
constexpr uint32_t kWrapEffectParameter = 1000000;

uint32_t first_marker_of(const uint8_t* rdram, uint32_t group) {
    for (uint32_t i = 0; i < MP::kCount; ++i) {
        const uint32_t record = MP::at(i);
        if (qv::read_u8(rdram, record + MP::kGroup) == group) return record;
    }
    return 0;
}

bool zone_lists_type(const uint8_t* rdram, uint32_t volume, uint32_t type) {
    const uint32_t count = std::min<uint32_t>(qv::read_u8(rdram, volume + TV::kTypeCount), TV::kTypeRoom);
    for (uint32_t i = 0; i < count; ++i) {
        if (qv::read_u8(rdram, volume + TV::kTypes + i) == type) return true;
    }
    return false;
}

// The value the volume gives at distance d, from o at the centre towards u at the rim.
int32_t zone_value(const uint8_t* rdram, uint32_t volume, int32_t d, int32_t u) {
    const int32_t r = qv::read_s32(rdram, volume + TV::kRadius);
    const uint8_t value = qv::read_u8(rdram, volume + TV::kValue);
    const int32_t o = value == 0 ? kZoneFullValue : value;
    if (qv::read_u8(rdram, volume + TV::kMode) == kZoneModeFlat || r == 0) return o;
    const int32_t fade = qv::div32_unguarded(qv::mul32(qv::sub32(u, o), d), r).quotient;
    return qv::add32(o, fade);
}

}  // namespace

// Marker points: t0 = group, t1..t2 = the model's marker list, s4 = the base
// of its matrix offsets. The group's points fill consecutive records from
// its first record, or from the first free one.
QV_GUEST_FUNCTION(0x802ABBEC, func_802ABBEC) {
    qv::KeepRegisters keep(
        ctx, qv::RegisterSet::gprs({qv::reg::v0, qv::reg::v1, qv::reg::a0, qv::reg::a3, qv::reg::s1, qv::reg::s2}));
    const uint32_t group = ctx->u32(qv::reg::t0) & 0xFF;
    uint32_t index = 0;
    while (index < MP::kCount) {
        const uint32_t record = MP::at(index);
        if (qv::read_u32(rdram, record + MP::kX) == MP::kFree || qv::read_u8(rdram, record + MP::kGroup) == group)
            break;
        ++index;
    }
    const uint32_t end = ctx->u32(qv::reg::t2);
    for (uint32_t entry = ctx->u32(qv::reg::t1); entry < end;) {
        if (index >= MP::kCount) qv::fatal_event("marker_points_full", group);
        const uint32_t matrices = qv::read_u16(rdram, entry + 6);
        ctx->set_s32(qv::reg::v0, qv::read_s16(rdram, entry));
        ctx->set_s32(qv::reg::v1, qv::read_s16(rdram, entry + 2));
        ctx->set_s32(qv::reg::a0, qv::read_s16(rdram, entry + 4));
        ctx->set_u32(qv::reg::a1, matrices);
        ctx->set_u32(qv::reg::a2, entry + kMarkerEntryHeader);
        func_802AA890(rdram, ctx);
        const uint32_t record = MP::at(index++);
        qv::write_s32(rdram, record + MP::kX, ctx->s32(qv::reg::v0));
        qv::write_s32(rdram, record + MP::kY, ctx->s32(qv::reg::v1));
        qv::write_s32(rdram, record + MP::kZ, ctx->s32(qv::reg::a0));
        qv::write_u8(rdram, record + MP::kGroup, static_cast<uint8_t>(group));
        entry += kMarkerEntryHeader + 4 * matrices;
    }
}

// Marker lookup: a0 = the k-th record (v1 = k, from 1) of group v0.
QV_GUEST_FUNCTION(0x802ABC88, func_802ABC88) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::a0}));
    const uint32_t group = ctx->u32(qv::reg::v0) & 0xFF;
    const uint32_t first = first_marker_of(rdram, group);
    if (first == 0) qv::fatal_event("marker_group_missing", group);
    ctx->set_u32(qv::reg::a0, first + MP::kSize * (ctx->u32(qv::reg::v1) - 1));
}

// Distance: s1 = the length from (t3, t4, t5) to (t6, t7, s0), rounded; f0 its root.
QV_GUEST_FUNCTION(0x802ABCDC, func_802ABCDC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::s1}) | qv::RegisterSet::fprs({0}));
    const int64_t dx = qv::sub32(ctx->s32(qv::reg::t6), ctx->s32(qv::reg::t3));
    const int64_t dy = qv::sub32(ctx->s32(qv::reg::t7), ctx->s32(qv::reg::t4));
    const int64_t dz = qv::sub32(ctx->s32(qv::reg::s0), ctx->s32(qv::reg::t5));
    const uint64_t squares =
        static_cast<uint64_t>(dx * dx) + static_cast<uint64_t>(dy * dy) + static_cast<uint64_t>(dz * dz);
    const double root = std::sqrt(static_cast<double>(static_cast<int64_t>(squares)));
    ctx->set_f64(0, root);
    ctx->set_s32(qv::reg::s1, static_cast<int32_t>(qv::round_l(root)));
}

// Zone level: the vehicle of type a3 at (t3, t4, t5) gets the value of the
// first trigger volume that holds it and lists its type, else the default,
// in its VehicleRecord's +0x60.
QV_GUEST_FUNCTION(0x802ABD54, func_802ABD54) {
    qv::KeepRegisters keep(ctx, {});
    const int32_t x = ctx->s32(qv::reg::t3), y = ctx->s32(qv::reg::t4), z = ctx->s32(qv::reg::t5);
    const uint32_t type = ctx->u32(qv::reg::a3);
    const int32_t u = gByte_80364A6E.get(rdram);
    int32_t v = u;
    const uint32_t volumes_end = std::min(gTriggerVolumesEnd.get(rdram), TV::at(TV::kRoom));
    for (uint32_t volume = TV::kFirst; volume < volumes_end; volume += TV::kSize) {
        const int32_t d = qv::vehicles::world_distance(rdram, ctx, qv::read_s32(rdram, volume + TV::kX),
                                                       qv::read_s32(rdram, volume + TV::kY),
                                                       qv::read_s32(rdram, volume + TV::kZ), x, y, z);
        if (qv::read_s32(rdram, volume + TV::kRadius) < d || qv::read_u8(rdram, volume + TV::kEnabled) == 0 ||
            !zone_lists_type(rdram, volume, type & 0xFF))
            continue;
        v = zone_value(rdram, volume, d, u);
        break;
    }
    const uint32_t records_end = std::min(gVehicleRecordsEnd.get(rdram), VehicleRecord::at(VehicleRecord::kRoom));
    for (uint32_t record = VehicleRecord::kFirst; record < records_end; record += VehicleRecord::kSize) {
        if (qv::read_u32(rdram, record + VehicleRecord::kType) != type) continue;
        qv::write_s32(rdram, record + VehicleRecord::kWord60, v);
        return;
    }
}

// Area damage at every intact building within a0 x 32 of the level object's point.
QV_GUEST_FUNCTION(0x802AC1A0, func_802AC1A0) {
    qv::KeepRegisters keep(ctx, {});
    const int32_t reach = qv::shift_left(ctx->s32(qv::reg::a0), 5);
    const int32_t px = qv::read_s32(rdram, gRouteObjectPos.at(0)), py = qv::read_s32(rdram, gRouteObjectPos.at(1)),
                  pz = qv::read_s32(rdram, gRouteObjectPos.at(2));
    const uint32_t end = std::min(gWord_803F7654.get(rdram), BuildingRecord::at(BuildingRecord::kRoom));
    for (uint32_t building = BuildingRecord::kFirst; building < end; building += BuildingRecord::kSize) {
        if (qv::read_u8(rdram, building + BuildingRecord::kDestroyed) != 0) continue;
        const int32_t bx = qv::read_s32(rdram, building + BuildingRecord::kX);
        const int32_t by = qv::read_s32(rdram, building + BuildingRecord::kY);
        const int32_t bz = qv::read_s32(rdram, building + BuildingRecord::kZ);
        if (qv::vehicles::world_distance(rdram, ctx, bx, by, bz, px, py, pz) >= reach) continue;
        qv::KeepRegisters call_keep(ctx, {});
        ctx->set_s32(qv::reg::t3, qv::shift_left(bx, 11));
        ctx->set_s32(qv::reg::t4, qv::shift_left(by, 11));
        ctx->set_s32(qv::reg::t5, qv::shift_left(bz, 11));
        ctx->set_s32(qv::reg::t6, kAreaDamageStrength);
        ctx->set_u32(qv::reg::a1, kAreaDamageRadius);
        func_802C18D4(rdram, ctx);
    }
}

// Building sweep of vehicle type 5: v0, v1, a0 = position, a1 = its box
// (the query's no-recoil list). On a sweep level the buildings it hits are
// moved out of the way, or the collision stops.
QV_GUEST_FUNCTION(0x802AC2A4, func_802AC2A4) {
    qv::KeepRegisters keep(ctx, {});
    if (gLevelKind.get(rdram) != kSweepLevelKind) return;
    ctx->set_u32(qv::reg::a2, 1);
    ctx->set_u32(qv::reg::a3, 0);
    ctx->set_u32(qv::reg::t1, 0);
    ctx->set_u32(qv::reg::t3, 0);
    {
        qv::KeepRegisters begin_keep(ctx, {});
        func_8029A800(rdram, ctx);
    }
    {
        qv::KeepRegisters pass_keep(ctx, {});
        func_802BE77C(rdram, ctx);
    }
    const uint32_t end = std::min(gBuildingHitListEnd.get(rdram), gBuildingHitListEnd.address);
    if (end <= BuildingHitPair::kFirst) return;
    if (gFleeTimer.get(rdram) == 0) {
        gCollisionStop.set(rdram, 1);
        return;
    }
    qv::call_guest(rdram, ctx, func_80260650, gSfxBank.get(rdram), kSweepSound, 0u);
    for (uint32_t pair = BuildingHitPair::kFirst; pair < end; pair += BuildingHitPair::kSize) {
        const uint32_t building = qv::read_u32(rdram, pair + BuildingHitPair::kBuilding);
        qv::write_s32(rdram, building + BuildingRecord::kMotionState, 1);
        qv::write_s32(rdram, building + BuildingRecord::kMotionState + 8, -1);
        const int32_t old_x = qv::read_s32(rdram, building + BuildingRecord::kX);
        const int32_t old_z = qv::read_s32(rdram, building + BuildingRecord::kZ);
        qv::write_s32(rdram, building + BuildingRecord::kX, kSweptTo);
        qv::write_s32(rdram, building + BuildingRecord::kZ, kSweptTo);
        qv::KeepRegisters move_keep(ctx, {});
        ctx->set_u32(qv::reg::v0, building);
        ctx->set_s32(qv::reg::a2, qv::sub32(kSweptTo, old_x));
        ctx->set_s32(qv::reg::a3, 0);
        ctx->set_s32(qv::reg::t0, qv::sub32(kSweptTo, old_z));
        func_802BD99C(rdram, ctx);
    }
}

// World wrap of vehicle type 5: v0, v1, a0 = the addresses of its x, y, z
// words; only on the wrapping level.
QV_GUEST_FUNCTION(0x802AC284, func_802AC284) {
    if (gCurrentLevel.get(rdram) != kWrapLevel) return;
    func_802AC3B8(rdram, ctx);
}

// The wrap itself: x and z past the level's edges come back from the other
// side, which asks for a camera cut and an effect at the vehicle.
QV_GUEST_FUNCTION(0x802AC3B8, func_802AC3B8) {
    const uint32_t x_word = ctx->u32(qv::reg::v0), y_word = ctx->u32(qv::reg::v1), z_word = ctx->u32(qv::reg::a0);
    auto wrap = [&](uint32_t word, int32_t above, int32_t to_low, int32_t below, int32_t to_high) {
        if (qv::read_s32(rdram, word) > above) {
            qv::write_s32(rdram, word, to_low);
            gCameraCut.set(rdram, 1);
        }
        if (qv::read_s32(rdram, word) < below) {
            qv::write_s32(rdram, word, to_high);
            gCameraCut.set(rdram, 1);
        }
    };
    wrap(x_word, 86400, 11200, 9601, 84800);
    wrap(z_word, 80000, 17600, 16001, 78400);
    if (gCameraCut.get(rdram) == 0) return;
    qv::GuestStackFrame frame(rdram, ctx, 0x18);
    qv::call_guest(rdram, ctx, func_802AC6FC, qv::read_u32(rdram, x_word), qv::read_u32(rdram, y_word),
                   qv::read_u32(rdram, z_word), kWrapEffect, kWrapEffectParameter);
}
