// The level success trigger: a touch of the level's special building raises
// gSuccessPending; once per frame the trigger consumes it and decides whether
// the level is won: at once when the level has no further conditions, else
// only when every objective record is done and no required structure group
// ahead of the tracked object still stands. An objective count above 8
// counts the 8 records there are.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"
#include "translated/vehicles/world_queries.h"

namespace qv::vehicles {

// Whether structure group `group` still stands (the group lookup's t5).
bool structure_group_standing(uint8_t* rdram, GuestCpuContext* ctx, uint32_t group) {
    KeepRegisters keep(ctx, {});
    ctx->set_u32(reg::t4, group);
    func_8029D210(rdram, ctx);
    return ctx->u32(reg::t5) != 0;
}

// Whether any group listed at `groups` (ended by 0xFF) still stands.
bool any_group_standing(uint8_t* rdram, GuestCpuContext* ctx, uint32_t groups) {
    for (uint32_t entry = groups;; ++entry) {
        const uint8_t group = read_u8(rdram, entry);
        if (group == MarkerQuad::kGroupsEnd) return false;
        if (structure_group_standing(rdram, ctx, group)) return true;
    }
}

uint32_t objective_count(const uint8_t* rdram) {
    return std::min<uint32_t>(read_u8(rdram, ObjectiveRecord::kCountByte), ObjectiveRecord::kRoom);
}

}  // namespace qv::vehicles

namespace {

constexpr uint64_t kSuccessFadeState = 64;

bool success_check(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* check) {
    qv::KeepRegisters keep(ctx, {});
    check(rdram, ctx);
    return ctx->u32(qv::reg::t4) == 1;
}

}  // namespace

// Success trigger, once per frame.
QV_GUEST_FUNCTION(0x802BC5E0, func_802BC5E0) {
    if (gSuccessPending.get(rdram) == 0) return;
    gSuccessPending.set(rdram, 0);
    const bool unconditional = gTrackedObjectMode.get(rdram) == 0 && gFocusPointMode.get(rdram) == 0;
    const bool success = unconditional || (gByte_803F7806.get(rdram) != 0 && success_check(rdram, ctx, func_802BC7DC) &&
                                           success_check(rdram, ctx, func_802BC714));
    if (!success) return;
    gCompleteRequest.set(rdram, 1);
    gPauseRequest.set(rdram, 1);
    if (gTrackedObjectMode.get(rdram) != 0) return;
    const uint64_t state = static_cast<uint64_t>(gGameStateHi.get(rdram)) << 32 | gGameStateLo.get(rdram);
    if (state == kSuccessFadeState) {
        qv::call_guest(rdram, ctx, func_80275390, 0u, 64u);
    } else {
        qv::write_u8(rdram, gDriverAboard.address, 1);  // a byte store into the word's first byte
        gGameStatePending.set(rdram, state_lo(8));
    }
}

// Required structures cleared: t4 = 0 when a level target entry of this
// level at or beyond the tracked object's z lists a group still standing.
QV_GUEST_FUNCTION(0x802BC714, func_802BC714) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t4}));
    const int32_t tracked_z = qv::read_s32(rdram, gRouteObjectPos.at(2));
    const uint32_t level = static_cast<uint32_t>(gCurrentLevel.get(rdram));
    uint32_t result = 1;
    for (uint32_t entry = MarkerQuad::kFirst; result == 1; entry += MarkerQuad::kSize) {
        const uint8_t entry_level = qv::read_u8(rdram, entry + MarkerQuad::kLevel);
        if (entry_level == MarkerQuad::kTableEnd) break;
        if (static_cast<uint32_t>(static_cast<int8_t>(entry_level)) != level ||
            qv::read_s32(rdram, entry + MarkerQuad::kZ) < tracked_z)
            continue;
        if (qv::vehicles::any_group_standing(rdram, ctx, entry + MarkerQuad::kGroups)) result = 0;
    }
    ctx->set_u32(qv::reg::t4, result);
}

// All objective records done: t4 = 1 when none of the counted records has its done byte 0.
QV_GUEST_FUNCTION(0x802BC7DC, func_802BC7DC) {
    qv::KeepRegisters keep(ctx, qv::RegisterSet::gprs({qv::reg::t4}));
    uint32_t result = 1;
    for (uint32_t i = 0; i < qv::vehicles::objective_count(rdram) && result == 1; ++i) {
        if (qv::read_u8(rdram, ObjectiveRecord::at(i) + ObjectiveRecord::kDone) == 0) result = 0;
    }
    ctx->set_u32(qv::reg::t4, result);
}
