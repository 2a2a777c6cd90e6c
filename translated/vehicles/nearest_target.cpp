// The nearest remaining objective for the level's objective display: target
// buildings not yet finished, objective records not yet done and level
// target entries whose structures still stand; and the planar distance of a
// chosen objective from the tracked object. An objective count above 8
// counts the 8 records there are.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"
#include "translated/vehicles/world_queries.h"
#include "translated/objects/object_globals.h"

namespace {

namespace BR = BuildingRecord;

constexpr qv::GuestVar<uint16_t> gHalf_803EF6FC{0x803EF6FC};  // its divisor, 0 none

constexpr uint32_t kNearestNone = 9999999;
constexpr uint8_t kTargetWrecked = 100;
constexpr uint32_t kBuildingDataOffset = 0x1C;  // BuildingType word: offset of the objective data
// A completion entry of the level data block: building, part count n, n part indices.
constexpr uint32_t kCompletionEntrySize = 24;
constexpr uint32_t kCompletionParts = 8;
constexpr uint32_t kCompletionPartRoom = 16;

enum TargetKind : uint8_t { kNoTarget = 0, kTargetBuilding = 1, kTargetObjective = 2, kTargetEntry = 3 };

uint32_t from_player(uint8_t* rdram, GuestCpuContext* ctx, uint32_t record, uint32_t x_offset) {
    return static_cast<uint32_t>(qv::vehicles::world_distance(
        rdram, ctx, qv::read_s32(rdram, gPlayerPos.at(0)), qv::read_s32(rdram, gPlayerPos.at(1)),
        qv::read_s32(rdram, gPlayerPos.at(2)), qv::read_s32(rdram, record + x_offset),
        qv::read_s32(rdram, record + x_offset + 4), qv::read_s32(rdram, record + x_offset + 8)));
}

bool building_finished(uint8_t* rdram, GuestCpuContext* ctx, uint32_t building) {
    qv::KeepRegisters keep(ctx, {});
    ctx->set_u32(qv::reg::t0, building + BR::kSize);
    func_802BD064(rdram, ctx);
    return ctx->u32(qv::reg::v0) != 0;
}

}  // namespace

// Nearest target: its kind at 0x803F7808 and a pointer to its data at 0x8036C790.
QV_GUEST_FUNCTION(0x802BCE40, func_802BCE40) {
    qv::KeepRegisters keep(ctx, {});
    uint32_t best = kNearestNone;
    uint8_t kind = kNoTarget;
    uint32_t record = 0;
    const uint32_t buildings_end = std::min(gWord_803F7654.get(rdram), BR::at(BR::kRoom));
    for (uint32_t building = BR::kFirst; building < buildings_end; building += BR::kSize) {
        if (qv::read_u8(rdram, building + BR::kTarget) == 0 || qv::read_u8(rdram, building + BR::kDestroyed) != 0)
            continue;
        const uint32_t d = from_player(rdram, ctx, building, BR::kX);
        if (d < best && !building_finished(rdram, ctx, building)) {
            best = d;
            kind = kTargetBuilding;
            record = building;
        }
    }
    for (uint32_t i = 0; i < qv::vehicles::objective_count(rdram); ++i) {
        const uint32_t objective = ObjectiveRecord::at(i);
        if (qv::read_u8(rdram, objective + ObjectiveRecord::kDone) != 0) continue;
        const uint32_t d = from_player(rdram, ctx, objective, ObjectiveRecord::kX);
        if (d < best) {
            best = d;
            kind = kTargetObjective;
            record = objective;
        }
    }
    const uint32_t level = static_cast<uint32_t>(gCurrentLevel.get(rdram));
    for (uint32_t entry = MarkerQuad::kFirst;; entry += MarkerQuad::kSize) {
        const uint8_t entry_level = qv::read_u8(rdram, entry + MarkerQuad::kLevel);
        if (entry_level == MarkerQuad::kTableEnd) break;
        if (static_cast<uint32_t>(static_cast<int8_t>(entry_level)) != level) continue;
        const uint32_t d = from_player(rdram, ctx, entry, MarkerQuad::kX);
        if (d < best && qv::vehicles::any_group_standing(rdram, ctx, entry + MarkerQuad::kGroups)) {
            best = d;
            kind = kTargetEntry;
            record = entry;
        }
    }
    uint32_t data = 0;
    if (kind == kTargetBuilding) {
        const uint32_t type = qv::read_u32(rdram, record + BR::kType);
        data = type + qv::read_u32(rdram, type + kBuildingDataOffset);
    } else if (kind == kTargetObjective) {
        data = record + ObjectiveRecord::kData;
    } else if (kind == kTargetEntry) {
        data = record + MarkerQuad::kData;
    }
    gNearestTargetQuad.set(rdram, data);
    gNearestTargetKind.set(rdram, kind);
}

// Building finished: t0 = the record after the building; v0 = 1 when its
// completion entry lists no part or only parts at 100.
QV_GUEST_FUNCTION(0x802BD064, func_802BD064) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::v0}));
    const uint32_t building = ctx->u32(qv::reg::t0) - BR::kSize;
    ctx->set_u32(qv::reg::v0, 0);
    const uint32_t block = gTargetTable.get(rdram);
    if (block == 0) return;
    const uint32_t count = qv::read_u32(rdram, block);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = block + 4 + i * kCompletionEntrySize;
        if (qv::read_u32(rdram, entry) != building) continue;
        const uint32_t parts = std::min(qv::read_u32(rdram, entry + 4), kCompletionPartRoom);
        for (uint32_t k = 0; k < parts; ++k) {
            const uint32_t index = qv::read_u8(rdram, entry + kCompletionParts + k);
            if (qv::read_u8(rdram, building + BR::kDamage + index) != kTargetWrecked) return;
        }
        ctx->set_u32(qv::reg::v0, 1);
        return;
    }
}

// Distance of the record a0 from the tracked object in x and z, divided by
// the divisor when it is set, at 0x8036C7C8.
QV_GUEST_FUNCTION(0x802BD10C, func_802BD10C) {
    qv::KeepRegisters keep(ctx, {});
    const uint32_t record = ctx->u32(qv::reg::a0);
    const uint8_t kind = gMarkedTargetKind.get(rdram);
    const uint32_t x_offset = kind == kTargetObjective || kind == kTargetEntry ? 0 : BR::kX;
    uint32_t d = static_cast<uint32_t>(qv::vehicles::world_distance(
        rdram, ctx, qv::read_s32(rdram, record + x_offset), 0, qv::read_s32(rdram, record + x_offset + 8),
        qv::read_s32(rdram, gRouteObjectPos.at(0)), 0, qv::read_s32(rdram, gRouteObjectPos.at(2))));
    const uint16_t divisor = gHalf_803EF6FC.get(rdram);
    if (divisor != 0) d /= divisor;
    gMarkerDistance.set(rdram, static_cast<int32_t>(d));
}
