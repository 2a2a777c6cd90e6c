// Two comparisons handed by address to the game's sort func_802595E0, and a
// 64-byte matrix copy that only guest data points at: nothing names them in
// a call, so they are reached through the guest-function lookup.
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_records.h"
#include "translated/game/game_records.h"

namespace {

// The records sorted are window option cells (one, or a row of four, of the
// level times table): their text word is zero for an empty cell, and the
// table keeps a cell's time in the half of the confirm sound.
constexpr uint32_t kRecordUsed = WindowOption::kText;
constexpr uint32_t kRecordOrder = WindowOption::kConfirmSound;

float depth_key(const uint8_t* rdram, uint32_t entry) {
    return qv::read_f32(rdram, SceneNode::at(qv::read_u32(rdram, entry)) + SceneNode::kDepthKey);
}

}  // namespace

// Scene draw entries (a SceneNode index first): v0 = key(a1) - key(a0)
// truncated toward zero, so larger keys go first and keys less than 1.0
// apart are equal.
QV_GUEST_FUNCTION(0x801F36B0, func_801F36B0) {
    const float difference = depth_key(rdram, ctx->u32(qv::reg::a1)) - depth_key(rdram, ctx->u32(qv::reg::a0));
    qv::return_s32(ctx, qv::trunc_w(difference));
}

// Save records: empty ones last, the others by their u16 value.
QV_GUEST_FUNCTION(0x801F7FF4, func_801F7FF4) {
    const uint32_t a = ctx->u32(qv::reg::a0), b = ctx->u32(qv::reg::a1);
    if (qv::read_u32(rdram, a + kRecordUsed) == 0) {
        qv::return_s32(ctx, 1);
    } else if (qv::read_u32(rdram, b + kRecordUsed) == 0) {
        qv::return_s32(ctx, -1);
    } else {
        qv::return_s32(ctx, int32_t{qv::read_u16(rdram, a + kRecordOrder)} - int32_t{qv::read_u16(rdram, b + kRecordOrder)});
    }
}

// Copies the 16 words at a0 to a1, in rising order.
QV_GUEST_FUNCTION(0x801F4E1C, func_801F4E1C) {
    const uint32_t from = ctx->u32(qv::reg::a0), to = ctx->u32(qv::reg::a1);
    for (uint32_t i = 0; i < 16; ++i) qv::write_u32(rdram, to + 4 * i, qv::read_u32(rdram, from + 4 * i));
}
