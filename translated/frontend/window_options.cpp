// The option table of the shown window and the searches over its options:
// the next and previous option with a flag, and the reveal set-up.
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_records.h"

namespace {

uint16_t window_option_flags(const uint8_t* rdram, uint32_t index) {
    return qv::read_u16(rdram, WindowOption::at(gWindowOptions.get(rdram), index) + WindowOption::kFlags);
}

}  // namespace

// a0 = WindowRecord: points gWindowOptions at the table its flags choose.
QV_GUEST_FUNCTION(0x8026FB50, func_8026FB50) {
    const uint32_t flags = qv::read_u32(rdram, ctx->u32(qv::reg::a0) + WindowRecord::kFlags);
    uint32_t table = WindowOption::kMainTable;
    if ((flags & WindowRecord::kFlagDynamicOptions) != 0)
        table = gWindowDynamicOptions.get(rdram);
    else if ((flags & WindowRecord::kFlagFrontEndOptions) != 0)
        table = WindowOption::kFrontEndTable;
    gWindowOptions.set(rdram, table);
}

// a0 = first, a1 = count, a2 = from, a3 = mask: v0 = the lowest index after
// `from` and below first + count whose flags have a bit of the mask, or `from`.
QV_GUEST_FUNCTION(0x8026F8A8, func_8026F8A8) {
    const uint32_t first = ctx->u32(qv::reg::a0) & 0xFFFF, count = ctx->u32(qv::reg::a1) & 0xFFFF;
    const uint32_t from = ctx->u32(qv::reg::a2) & 0xFFFF, mask = ctx->u32(qv::reg::a3) & 0xFFFF;
    uint32_t found = from;
    for (uint32_t i = from + 1; i < first + count; ++i) {
        if ((window_option_flags(rdram, i) & mask) != 0) {
            found = i;
            break;
        }
    }
    qv::return_u32(ctx, found);
}

// a0 = first, a1 = from, a2 = mask: v0 = the highest index from `first` up to
// below `from` whose flags have a bit of the mask, or `from`.
QV_GUEST_FUNCTION(0x8026F82C, func_8026F82C) {
    const uint32_t first = ctx->u32(qv::reg::a0) & 0xFFFF, from = ctx->u32(qv::reg::a1) & 0xFFFF;
    const uint32_t mask = ctx->u32(qv::reg::a2) & 0xFFFF;
    uint32_t found = from;
    for (uint32_t i = from; i > first; --i) {
        if ((window_option_flags(rdram, i - 1) & mask) != 0) {
            found = i - 1;
            break;
        }
    }
    qv::return_u32(ctx, found);
}

// a0 = WindowRecord: a reveal window starts with its first reveal target,
// revealing when it has one.
QV_GUEST_FUNCTION(0x8026EF70, func_8026EF70) {
    const uint32_t record = ctx->u32(qv::reg::a0);
    if ((qv::read_u32(rdram, record + WindowRecord::kFlags) & WindowRecord::kFlagReveal) == 0) {
        gWindowRevealing.set(rdram, 0);
        return;
    }
    const uint32_t first = qv::read_u16(rdram, record + WindowRecord::kFirstOption);
    const uint32_t count = qv::read_u16(rdram, record + WindowRecord::kOptionCount);
    qv::call_guest(rdram, ctx, func_8026F8A8, first, count, (first - 1) & 0xFFFF,
                   uint32_t{WindowOption::kFlagRevealTarget});
    const uint16_t index = static_cast<uint16_t>(qv::result_u32(ctx));
    gWindowRevealIndex.set(rdram, index);
    gWindowRevealCount.set(rdram, 0);
    gWindowRevealing.set(rdram, static_cast<uint16_t>(index + 1) != first ? 1 : 0);
}
