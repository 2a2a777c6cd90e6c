// The rank panel, drawn while the game state's low word has a bit of
// 0x88000080: up to two rank icons that wait, play their sound and fade in
// one after the other, and, for levels not of kind 1, a smaller icon of the
// next rank to aim for with that rank's target time.
#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"

namespace {

// Image descriptions of the front-end data: four rank images, then one more.
constexpr uint32_t kRankImageIds = 0x802082E4, kRankImageSecondIds = 0x802082D8;
constexpr uint32_t kRankExtraImageIds = 0x802082E8;

enum RankItemState : uint8_t { kWaiting = 0, kFadingIn = 1, kShown = 2, kFadingOut = 3, kWaitingSilent = 4 };

constexpr uint8_t kNoRank = 5;
constexpr int16_t kWindowClosing = 8;
constexpr uint32_t kSoundRankShown = 230, kSoundNoRankShown = 234;
constexpr uint32_t kRankPanelStageForRank4 = 12;

// The routines' stack frames: outgoing arguments up to sp + 0x1C, or sp + 0x4C for a text.
constexpr uint32_t kRankSmallFrame = 0x20, kRankPanelFrame = 0x50;

uint8_t item_state(const uint8_t* rdram, uint32_t i) { return qv::read_u8(rdram, gRankItemState.at(i)); }
void set_item_state(uint8_t* rdram, uint32_t i, uint8_t state) { qv::write_u8(rdram, gRankItemState.at(i), state); }
uint8_t item_rank(const uint8_t* rdram, uint32_t i) { return qv::read_u8(rdram, gRankItemRank.at(i)); }
int16_t item_alpha(const uint8_t* rdram, uint32_t i) { return qv::read_s16(rdram, gRankItemAlpha.at(i)); }
void set_item_alpha(uint8_t* rdram, uint32_t i, int32_t alpha) {
    qv::write_s16(rdram, gRankItemAlpha.at(i), static_cast<int16_t>(alpha));
}

void set_ranks(uint8_t* rdram, uint32_t second) {
    qv::write_u8(rdram, gRankItemRank.at(0), 3);
    qv::write_u8(rdram, gRankItemRank.at(1), static_cast<uint8_t>(second));
}

void wait_item(uint8_t* rdram, uint32_t i, uint8_t state, int32_t frames) {
    set_item_state(rdram, i, state);
    qv::write_s32(rdram, gRankItemTimer.at(i), frames);
    set_item_alpha(rdram, i, 0);
}

// One frame of a waiting item; true when its wait has just ended.
bool wait_ended(uint8_t* rdram, uint32_t i) {
    const int32_t timer = qv::read_s32(rdram, gRankItemTimer.at(i)) - 1;
    qv::write_s32(rdram, gRankItemTimer.at(i), timer);
    if (timer != 0) return false;
    set_item_state(rdram, i, kFadingIn);
    return true;
}

uint32_t draw_image(uint8_t* rdram, GuestCpuContext* ctx, uint32_t gdl, uint32_t image, uint32_t x, uint32_t y,
                    int32_t alpha, uint32_t mode, float scale) {
    qv::call_guest(rdram, ctx, func_80272ED8, gdl, image & 0xFF, x, y, static_cast<uint32_t>(alpha), mode, scale);
    return qv::result_u32(ctx);
}

}  // namespace

// Both items wait 50 frames silently before fading in; item 1 shows rank a0.
QV_GUEST_FUNCTION(0x801EC288, func_801EC288) {
    set_ranks(rdram, ctx->u32(qv::reg::a0) & 0xFF);
    for (uint32_t i = 0; i < 2; ++i) wait_item(rdram, i, kWaitingSilent, 50);
}

// Registers the rank images and starts the items' timed appearance, item 1
// showing rank a0; item 0 only for levels whose flag byte is exactly 1.
QV_GUEST_FUNCTION(0x801EC30C, func_801EC30C) {
    const uint32_t second = ctx->u32(qv::reg::a0) & 0xFF;
    qv::GuestStackFrame frame(rdram, ctx, kRankSmallFrame);
    qv::call_guest(rdram, ctx, func_80272C5C, kRankImageIds, kRankImageSecondIds, 4u, 2u, 0u, 1.0f);
    gRankImages.set(rdram, static_cast<uint8_t>(qv::result_u32(ctx)));
    qv::call_guest(rdram, ctx, func_80272C5C, kRankExtraImageIds, 0u, 1u, 2u, 1u, 1.0f);
    set_ranks(rdram, second);
    const uint32_t first = qv::read_u8(rdram, LevelInfoRecord::at(gCurrentLevel.get(rdram)) + LevelInfoRecord::kKind) == 1
                               ? 0
                               : 1;
    for (uint32_t i = first, n = 0; i < 2; ++i, ++n) wait_item(rdram, i, kWaiting, static_cast<int32_t>(40 + 60 * n));
}

// Both items fade out. Reached only through the guest-function lookup.
QV_GUEST_FUNCTION(0x801EC464, func_801EC464) {
    for (uint32_t i = 0; i < 2; ++i) set_item_state(rdram, i, kFadingOut);
}

// Steps item a1 (low byte) and draws its icon at (a2, a3) after the commands
// at a0; returns the advanced pointer.
QV_GUEST_FUNCTION(0x801EC49C, func_801EC49C) {
    uint32_t gdl = ctx->u32(qv::reg::a0);
    const uint32_t i = ctx->u32(qv::reg::a1) & 0xFF;
    const uint32_t x = ctx->u32(qv::reg::a2), y = ctx->u32(qv::reg::a3);
    qv::GuestStackFrame frame(rdram, ctx, kRankSmallFrame);
    if (gWindowState.get(rdram) == kWindowClosing) set_item_state(rdram, i, kFadingOut);
    const uint8_t rank = item_rank(rdram, i);
    switch (item_state(rdram, i)) {  // the game's table (0x8020ED28) covers 0..4; later states skip the step
    case kWaiting:
        if (wait_ended(rdram, i)) start_sound(rdram, ctx, rank == kNoRank ? kSoundNoRankShown : kSoundRankShown);
        break;
    case kFadingIn:
        set_item_alpha(rdram, i, item_alpha(rdram, i) + 16);
        if (item_alpha(rdram, i) > 255) {
            set_item_alpha(rdram, i, 255);
            set_item_state(rdram, i, kShown);
        }
        break;
    case kShown:
        break;
    case kFadingOut:
        set_item_alpha(rdram, i, std::max(item_alpha(rdram, i) - 32, 0));
        break;
    case kWaitingSilent:
        wait_ended(rdram, i);
        break;
    default:
        break;
    }
    if (item_state(rdram, i) != kWaiting) {
        gdl = draw_image(rdram, ctx, gdl, gRankImages.get(rdram) + rank % 5, x, y, item_alpha(rdram, i),
                         rank == kNoRank ? 2 : 1, 1.0f);
    }
    qv::return_u32(ctx, gdl);
}

// The panel: a0 = display-list pointer, a1 = frame graphics buffer, a2 = the
// command counter, which grows by the commands appended. Returns the advanced
// pointer.
QV_GUEST_FUNCTION(0x801EC770, func_801EC770) {
    const uint32_t start = ctx->u32(qv::reg::a0);
    const uint32_t buffer = ctx->u32(qv::reg::a1);
    const uint32_t counter = ctx->u32(qv::reg::a2);
    qv::GuestStackFrame frame(rdram, ctx, kRankPanelFrame);
    auto step_item = [&](uint32_t gdl, uint32_t i, uint32_t x, uint32_t y) {
        qv::call_guest(rdram, ctx, func_801EC49C, gdl, i, x, y);
        return qv::result_u32(ctx);
    };
    qv::call_guest(rdram, ctx, func_80274868, start);
    uint32_t gdl = qv::result_u32(ctx);
    const bool timed = gLevelKind.get(rdram) != 1;
    const uint8_t second = item_rank(rdram, 1);
    uint32_t target = 1;
    if (!timed) {
        gdl = step_item(gdl, 0, 92, 104);
        if (second != 0) gdl = step_item(gdl, 1, 168, 104);
    } else {
        const uint32_t stage = qv::read_u8(rdram, SaveSlotRecord::current(rdram) + SaveSlotRecord::kStoryStep);
        const uint32_t best = stage >= kRankPanelStageForRank4 ? 4 : 3;
        target = second == kNoRank ? 1 : std::min<uint32_t>(second + 1u, best);
        gdl = step_item(gdl, 1, 130, 104);
        gdl = draw_image(rdram, ctx, gdl, gRankImages.get(rdram) + target, 46, 108, 3 * item_alpha(rdram, 1) / 4, 0,
                         0.75f);
    }
    qv::call_guest(rdram, ctx, func_80274AA4, gdl);
    gdl = qv::result_u32(ctx);
    if (timed) {
        // The target score of rank m is the u16 at +0x38 - 2m; the text keeps its first five characters.
        const uint32_t record = LevelInfoRecord::at(gCurrentLevel.get(rdram));
        const uint32_t score = qv::read_u16(rdram, record + LevelInfoRecord::kRankScores + 8 - 2 * target);
        qv::call_guest(rdram, ctx, func_80264A34, gRankTimeText.address, score, 0u);
        qv::write_u8(rdram, gRankTimeText.address + 5, 0);
        const auto alpha = static_cast<uint32_t>(item_alpha(rdram, 1));
        qv::call_guest(rdram, ctx, func_80259DC8, buffer, gRankTimeText.address, 0u, 0u, 0u, 41u, 125u, 16u, 16u, 1u,
                       255u, 180u, 0u, alpha, 255u, 120u, 0u, alpha);
    }
    qv::write_u32(rdram, counter, qv::read_u32(rdram, counter) + (gdl - start) / 8);
    qv::return_u32(ctx, gdl);
}
