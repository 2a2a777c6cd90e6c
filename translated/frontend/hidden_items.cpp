// The six hidden items, one in each of six levels. The mode switch decides
// whether the level about to be played holds one and places it; the item is
// drawn while the level runs (also when the slot found it before), counts as
// found each time the player comes within reach after having moved away, and
// the found bits go back to the save slot at the end of the level. Finding an
// item requests the hint screen (0x10, 0), whose window the level start built.
#include "core/guest/f3d_commands.h"
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/frontend/frontend_heap.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_heap.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"

namespace {

namespace f3d = qv::f3d;

// The module's words that the level start (the item's model) and the game
// loop (the active byte) share.
constexpr auto& gHiddenItemActive = gByte_8039CAB7;
constexpr auto& gHiddenItemPosition = gHalf_8039CAB0;  // x, y, z
constexpr auto& gHiddenItemList = gWord_8039CABC;
constexpr auto& gHiddenItemData = gWord_8039CAC0;

// The level loads its item in this state; the find requests the hint screen.
constexpr GameState kLevelPlayState = state_lo(0x2000);
constexpr GameState kHintState = state_hi(0x10);

constexpr uint32_t kMatrixBytes = 64;
constexpr uint32_t kFindDistance = 80;    // closer finds
constexpr uint32_t kRearmDistance = 140;  // further arms the next touch
constexpr int32_t kPositionShift = 5;     // player units per item unit: 32
constexpr uint8_t kLastFindingStage = 5;  // from this progress stage on nothing is found
constexpr uint8_t kItemBits = (1u << HiddenItemRecord::kCount) - 1;

// Frames: the item number the lookup stores, above the outgoing argument words.
constexpr uint32_t kLookupFrame = 0x20;
constexpr uint32_t kLookupItem = 0x1F;
constexpr uint32_t kDistanceFrame = 0x20;  // outgoing arguments up to sp + 0x14

uint32_t slot_found_bits(const uint8_t* rdram) {
    return SaveSlotRecord::current(rdram) + SaveSlotRecord::kOverlayFlags;
}

}  // namespace

// a0 = level (low byte), a1 = address for the item number or 0: v0 = 1 when
// the level holds an item, whose number is stored; without one 6 is stored.
QV_GUEST_FUNCTION(0x8029766C, func_8029766C) {
    const uint8_t level = static_cast<uint8_t>(ctx->u32(qv::reg::a0));
    const uint32_t item_out = ctx->u32(qv::reg::a1);
    uint32_t item = 0;
    while (item < HiddenItemRecord::kCount &&
           qv::read_u8(rdram, HiddenItemRecord::at(item) + HiddenItemRecord::kLevel) != level) {
        ++item;
    }
    if (item_out != 0) qv::write_u8(rdram, item_out, static_cast<uint8_t>(item));
    qv::return_u32(ctx, item < HiddenItemRecord::kCount ? 1 : 0);
}

// The mode switch, a0 = the level: the slot's found bits, and the level's
// item placed when the state about to start is play.
QV_GUEST_FUNCTION(0x80297530, func_80297530) {
    const uint32_t level = ctx->u32(qv::reg::a0);
    qv::GuestStackFrame frame(rdram, ctx, kLookupFrame);
    bool holds_item = false;
    if (gGameStatePending.get(rdram) == kLevelPlayState) {
        qv::call_guest(rdram, ctx, func_8029766C, level, frame.at(kLookupItem));
        holds_item = qv::result_u32(ctx) != 0;
    }
    gHiddenItemsFound.set(rdram, qv::read_u8(rdram, slot_found_bits(rdram)));
    if (!holds_item) {
        gHiddenItemActive.set(rdram, 0);
        return;
    }
    const uint8_t item = qv::read_u8(rdram, frame.at(kLookupItem));
    const uint32_t record = HiddenItemRecord::at(item);
    gHiddenItemActive.set(rdram, 1);
    qv::write_s16(rdram, gHiddenItemPosition.at(0), qv::read_s16(rdram, record + HiddenItemRecord::kX));
    qv::write_s16(rdram, gHiddenItemPosition.at(1), qv::read_s16(rdram, record + HiddenItemRecord::kY));
    qv::write_s16(rdram, gHiddenItemPosition.at(2), qv::read_s16(rdram, record + HiddenItemRecord::kZ));
    gHiddenItemIndex.set(rdram, item);
    gHiddenItemTouched.set(rdram, 0);
    const uint32_t matrices = frontend_heap::take(rdram, 2 * kMatrixBytes, "hidden item matrices", kCodeSegment);
    gHiddenItemMatrices.set(rdram, matrices);
    qv::call_guest(rdram, ctx, guTranslate, matrices, 0.0f, 0.0f, 0.0f);
    qv::call_guest(rdram, ctx, guTranslate, matrices + kMatrixBytes, 0.0f, 0.0f, 0.0f);
}

// Each frame of play, a0..a2 = the player's x, y, z: a touch finds the item
// and requests the hint screen; moving away again arms the next touch.
QV_GUEST_FUNCTION(0x80297804, func_80297804) {
    const int32_t x = ctx->s32(qv::reg::a0), y = ctx->s32(qv::reg::a1), z = ctx->s32(qv::reg::a2);
    if (gHiddenItemActive.get(rdram) == 0) return;
    if (qv::read_u8(rdram, SaveSlotRecord::current(rdram) + SaveSlotRecord::kStoryStep) >= kLastFindingStage) return;
    qv::GuestStackFrame frame(rdram, ctx, kDistanceFrame);
    qv::call_guest(rdram, ctx, func_8026A6F0, x >> kPositionShift, y >> kPositionShift, z >> kPositionShift,
                   int32_t{qv::read_s16(rdram, gHiddenItemPosition.at(0))},
                   int32_t{qv::read_s16(rdram, gHiddenItemPosition.at(1))},
                   int32_t{qv::read_s16(rdram, gHiddenItemPosition.at(2))});
    const int32_t distance = qv::result_s32(ctx);
    if (gHiddenItemTouched.get(rdram) == 0 && distance < static_cast<int32_t>(kFindDistance)) {
        gHiddenItemTouched.set(rdram, 1);
        gHiddenItemsFound.set(rdram,
                              static_cast<uint8_t>(gHiddenItemsFound.get(rdram) | 1u << gHiddenItemIndex.get(rdram)));
        gGameStatePending.set(rdram, kHintState);
    }
    if (gHiddenItemTouched.get(rdram) != 0 && distance > static_cast<int32_t>(kRearmDistance)) {
        gHiddenItemTouched.set(rdram, 0);
    }
}

// a0 = address of the display-list pointer: the item's model under its two
// matrices, while the level holds an item.
QV_GUEST_FUNCTION(0x802976E8, func_802976E8) {
    const uint32_t pointer = ctx->u32(qv::reg::a0);
    if (gHiddenItemActive.get(rdram) == 0) return;
    const auto physical = [&](uint32_t address) {
        qv::call_guest(rdram, ctx, osVirtualToPhysical, address);
        return qv::result_u32(ctx);
    };
    qv::GfxCursor c(rdram, qv::read_u32(rdram, pointer));
    f3d::segment(c, 6, physical(gHiddenItemData.get(rdram)));
    f3d::segment(c, 7, physical(gHiddenItemMatrices.get(rdram)));
    f3d::clear_geometry_mode(c, 0xFFFFFFFF);
    f3d::call_list(c, physical(gHiddenItemList.get(rdram)));
    f3d::pipe_sync(c);
    qv::write_u32(rdram, pointer, c.address());
}

// The end of a level: with the debug keys, Z held marks the level's item
// found; the found bits always go back to the slot.
QV_GUEST_FUNCTION(0x80297960, func_80297960) {
    if (gDebugKeys.get(rdram) != 0 && (InputState::pad_buttons(rdram) & InputState::kButtonZ) != 0 &&
        gHiddenItemActive.get(rdram) != 0) {
        gHiddenItemsFound.set(rdram,
                              static_cast<uint8_t>(gHiddenItemsFound.get(rdram) | 1u << gHiddenItemIndex.get(rdram)));
    }
    qv::write_u8(rdram, slot_found_bits(rdram), gHiddenItemsFound.get(rdram));
}

// a0 = level (low byte): v0 = 1 when the slot has found that level's item.
QV_GUEST_FUNCTION(0x80297EF8, func_80297EF8) {
    const uint32_t level = ctx->u32(qv::reg::a0) & 0xFF;
    qv::GuestStackFrame frame(rdram, ctx, kLookupFrame);
    qv::call_guest(rdram, ctx, func_8029766C, level, frame.at(kLookupItem));
    const bool holds_item = qv::result_u32(ctx) != 0;
    const uint8_t item = qv::read_u8(rdram, frame.at(kLookupItem));
    const uint8_t found = qv::read_u8(rdram, slot_found_bits(rdram));
    qv::return_u32(ctx, holds_item && (found >> item & 1) != 0 ? 1 : 0);
}

// v0 = the items the slot has not found yet.
QV_GUEST_FUNCTION(0x80297F74, func_80297F74) {
    const uint8_t found = qv::read_u8(rdram, slot_found_bits(rdram)) & kItemBits;
    uint32_t count = 0;
    for (uint32_t item = 0; item < HiddenItemRecord::kCount; ++item) count += found >> item & 1;
    qv::return_u32(ctx, HiddenItemRecord::kCount - count);
}
