// Which levels the current save slot may see and choose on the level-select
// globe: the lock test (a level needs enough progress, or five levels one
// other level's result) and the open test (a level of the main region that is
// not locked and that the slot has reached).
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using LevelMenuRecord::kLevels;
constexpr uint8_t kLockedKinds = 0x81;
constexpr uint32_t kFirstLockedLevel = 43, kLastLockedLevel = 46;
using LevelMenuRecord::kListEnd;

// The five levels that stay locked until one other level has a result.
struct Prerequisite {
    uint32_t level;
    int32_t needs;
};
constexpr Prerequisite kPrerequisites[] = {{10, 55}, {15, 28}, {58, 53}, {5, 7}, {16, 19}};

bool has_result(const uint8_t* rdram, int32_t level) {
    return SaveSlotRecord::level_recorded(rdram, gSaveSlot.get(rdram), level);
}

}  // namespace

// a0 = level (low byte); v0 = 1 when the level is locked for the current slot.
QV_GUEST_FUNCTION(0x801FE760, func_801FE760) {
    const uint32_t level = ctx->u32(qv::reg::a0) & 0xFF;
    const uint32_t slot = SaveSlotRecord::current(rdram);
    const uint32_t info = LevelInfoRecord::at(static_cast<int32_t>(level));
    uint32_t locked = 0;
    if (qv::read_u8(rdram, slot + SaveSlotRecord::kStoryStep) <
        qv::read_u8(rdram, info + LevelInfoRecord::kStoryStep)) {
        const bool locked_kind = (qv::read_u8(rdram, info + LevelInfoRecord::kKind) & kLockedKinds) != 0;
        if (locked_kind || (level >= kFirstLockedLevel && level <= kLastLockedLevel)) locked = 1;
    }
    for (const Prerequisite& p : kPrerequisites) {
        if (level == p.level && !has_result(rdram, p.needs)) locked = 1;
    }
    if (level == 0) locked = 0;
    qv::return_u32(ctx, locked);
}

// a0 = level; v0 = 1 when the level is open: not locked, in the main region,
// and with a result of its own, level 0, a neighbour of a level with a
// result, or the level a collected bonus of such a level leads to.
QV_GUEST_FUNCTION(0x801F1DA8, func_801F1DA8) {
    const int32_t level = ctx->s32(qv::reg::a0);
    qv::call_guest(rdram, ctx, func_801FE760, static_cast<uint32_t>(level));
    if (qv::result_u32(ctx) != 0) return qv::return_u32(ctx, 0);
    qv::call_guest(rdram, ctx, func_80264BA4, static_cast<uint32_t>(level));
    if (qv::result_s32(ctx) != LevelSelectRegion::kGlobe) return qv::return_u32(ctx, 0);
    if (has_result(rdram, level) || level == 0) return qv::return_u32(ctx, 1);
    const uint32_t slot = SaveSlotRecord::current(rdram);
    for (uint32_t m = 0; m < kLevels; ++m) {
        if (!has_result(rdram, static_cast<int32_t>(m))) continue;
        const uint32_t menu = LevelMenuRecord::at(m);
        for (uint32_t b = 0; b < LevelMenuRecord::kNeighbourCount; ++b) {
            const int8_t neighbour = qv::read_s8(rdram, menu + LevelMenuRecord::kNeighbours + b);
            if (neighbour == kListEnd) break;
            if (neighbour == level) return qv::return_u32(ctx, 1);
        }
        const uint8_t bonuses = qv::read_u8(rdram, slot + SaveSlotRecord::kPickups + m);
        for (uint32_t b = 0; b < LevelMenuRecord::kBonusLevelCount; ++b) {
            const int8_t target = qv::read_s8(rdram, menu + LevelMenuRecord::kBonusLevels + b);
            if (target == kListEnd) break;
            if (target == level && (bonuses >> b & 1) != 0) return qv::return_u32(ctx, 1);
        }
    }
    qv::return_u32(ctx, 0);
}
