// The level hints: one-time messages tied to a level, a save slot and an
// event, and the per-frame conditions that raise them.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/objects/object_globals.h"

namespace {

// The hint state, cleared at every level start.
constexpr qv::GuestVar<uint8_t> gHintNearLatch{0x8036B970};    // the nearby-vehicle hint was given
constexpr qv::GuestVar<uint8_t> gHintPrevVehicle{0x8036B978};  // the type driven before the last one
constexpr qv::GuestVar<uint8_t> gHintLastVehicle{0x8036B979};  // the type driven last
// Conditions of the hints, kept by other parts of the game.

// Per message id m: its limit per save slot (game data); whether it was
// shown in this level visit is gByte_8036BAA2 (which window pictures share).
constexpr uint32_t kMessageLimits = 0x802F499A;

constexpr int32_t kNoNearVehicle = 999999;

bool one_time_message(uint8_t* rdram, GuestCpuContext* ctx, uint32_t message) {
    qv::call_guest(rdram, ctx, func_8026AD30, message);
    return qv::result_u32(ctx) != 0;
}

int32_t player(const uint8_t* rdram, uint32_t axis) { return qv::read_s32(rdram, gPlayerPos.at(axis)); }

// The first vehicle close to the driven one that may be boarded: the hint
// once, until the driver has been away from every such vehicle.
void nearby_vehicle_hint(uint8_t* rdram, GuestCpuContext* ctx) {
    int32_t nearest = kNoNearVehicle;
    const uint32_t driven = gVehicleType.get(rdram);
    const uint32_t end = VehicleRecord::list_end(rdram);
    for (uint32_t record = VehicleRecord::kFirst; record < end && driven != 0; record += VehicleRecord::kSize) {
        const uint32_t type = qv::read_u32(rdram, record + VehicleRecord::kType);
        if (type == gHintPrevVehicle.get(rdram) || type == driven || type == 0 || type == 6 || type == 7 ||
            type == 254 || type == 255) {
            continue;
        }
        qv::call_guest(rdram, ctx, func_8026A6F0, player(rdram, 0) >> 5, player(rdram, 1) >> 5, player(rdram, 2) >> 5,
                       qv::read_s32(rdram, record + VehicleRecord::kX) >> 5,
                       qv::read_s32(rdram, record + VehicleRecord::kY) >> 5,
                       qv::read_s32(rdram, record + VehicleRecord::kZ) >> 5);
        const int32_t distance = qv::result_s32(ctx);
        if (distance < nearest) nearest = distance;
        if (distance < 100 && gHintNearLatch.get(rdram) == 0) {
            qv::call_guest(rdram, ctx, func_802AB3C0, type);  // does it rest on another vehicle?
            if (qv::result_u32(ctx) == 0 || gGroup7Complete.get(rdram) == 0) {
                one_time_message(rdram, ctx, 76);
                gHintNearLatch.set(rdram, 1);
                break;
            }
        }
    }
    if (gHintNearLatch.get(rdram) != 0 && nearest > 400) gHintNearLatch.set(rdram, 0);
}

}  // namespace

QV_GUEST_FUNCTION(0x8026A988, func_8026A988) {
    gHintNearLatch.set(rdram, 0);
    gNewBuildingHit.set(rdram, 0);
    gLastBuildingHit.set(rdram, 0);
    gHintPrevVehicle.set(rdram, 0);
    gHintLastVehicle.set(rdram, 0);
}

// The per-frame hint step.
QV_GUEST_FUNCTION(0x8026A9B4, func_8026A9B4) {
    const int32_t level = gCurrentLevel.get(rdram);
    if (gByte_803A7430.get(rdram) == 15) one_time_message(rdram, ctx, 80);
    if (level == 18 && player(rdram, 0) < 44800) {
        qv::call_guest(rdram, ctx, func_8026A610, player(rdram, 0) >> 5, player(rdram, 2) >> 5, 1329, 4193);
        if (qv::result_s32(ctx) < 130) one_time_message(rdram, ctx, 81);
    }
    if (gHintLastVehicle.get(rdram) != gVehicleType.get(rdram))
        gHintPrevVehicle.set(rdram, gHintLastVehicle.get(rdram));
    if (gVehicleType.get(rdram) != 0) gHintLastVehicle.set(rdram, gVehicleType.get(rdram));
    nearby_vehicle_hint(rdram, ctx);
    if (level == 0) {
        if (gMarkerArrowsOnScreen.get(rdram) > 1) one_time_message(rdram, ctx, 77);
        if (gVehicleType.get(rdram) == 7 && player(rdram, 0) >= 70432) one_time_message(rdram, ctx, 83);
    }
    if (gNewBuildingHit.get(rdram) != 0 && !SaveSlotRecord::current_level_recorded(rdram) &&
        gLevelDoneBefore.get(rdram) == 0) {
        if (!one_time_message(rdram, ctx, 78)) one_time_message(rdram, ctx, 79);
        gNewBuildingHit.set(rdram, 0);
    }
}

// A one-time message of the current level: shown once per level visit and,
// except on level 0, at most its limit of times per save slot. 1 when the
// message window was requested.
QV_GUEST_FUNCTION(0x8026AD30, func_8026AD30) {
    const int32_t message = ctx->s32(qv::reg::a0);
    const int32_t level = gCurrentLevel.get(rdram);
    const uint32_t slot = SaveSlotRecord::current(rdram);
    if (!gGameState.get(rdram).lo_has(0x2104) || qv::read_u8(rdram, slot + SaveSlotRecord::kStoryStep) > 10) {
        qv::return_u32(ctx, 0);
        return;
    }
    const auto index = static_cast<uint32_t>(message);
    for (uint32_t row = 0; row < LevelMessageRow::kCount; ++row) {
        const uint32_t entry = LevelMessageRow::at(row);
        if (qv::read_u8(rdram, entry + LevelMessageRow::kLevel) != level) continue;
        for (uint32_t i = 0; i < LevelMessageRow::kIdCount; ++i) {
            const int16_t id = qv::read_s16(rdram, entry + LevelMessageRow::kIds + 2 * i);
            if (id == -1) break;
            if (id != message) continue;
            const uint32_t count = slot + SaveSlotRecord::kMessageCounts + index;
            const bool below_limit = qv::read_u8(rdram, count) < qv::read_u8(rdram, kMessageLimits + index);
            if (qv::read_u8(rdram, gByte_8036BAA2.at(index)) != 0 || !(level == 0 || below_limit)) continue;
            if (below_limit && level != 0)
                qv::write_u8(rdram, count, static_cast<uint8_t>(qv::read_u8(rdram, count) + 1));
            qv::write_u8(rdram, gByte_8036BAA2.at(index), 1);
            qv::call_guest(rdram, ctx, func_8026AF6C, index | 0xA000);
            qv::return_u32(ctx, 1);
            return;
        }
    }
    qv::return_u32(ctx, 0);
}
