// The save-slot screen of state (0x400, 0), window 22: Z or R steps the
// current slot through the listed slots that hold a game, the options of the
// current and of the confirmed slot are marked, and the picture of the row
// under the cursor is drawn.
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/frontend_globals.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/game/sound_effects.h"

namespace {

constexpr uint32_t kSlotsWindow = 22;
constexpr uint16_t kStepButtons = InputState::kButtonZ | InputState::kButtonR;
constexpr uint32_t kSoundNoOtherSlot = 208, kSoundSlotStep = 29;
constexpr uint8_t kColourConfirmed = 6, kColourCurrent = 2, kColourOther = 7;
constexpr uint8_t kLevelWithoutPictures = 0x80;
constexpr uint32_t kCellsPerRow = 4;

bool listed(uint8_t* rdram, GuestCpuContext* ctx, uint32_t slot) {
    qv::call_guest(rdram, ctx, func_801F81B4, slot);
    return qv::result_u32(ctx) == 1;
}

}  // namespace

// Z or R, newly pressed, moves the current slot to the next listed slot that
// holds a game (sound 29), or plays sound 208 when that is the slot already current.
QV_GUEST_FUNCTION(0x801F803C, func_801F803C) {
    if ((InputState::pad_buttons(rdram) & kStepButtons) == 0 || (InputState::pad_buttons_prev(rdram) & kStepButtons) != 0)
        return;
    const uint32_t current = gSaveSlot.get(rdram);
    const uint32_t first = (current + 1) % SaveSlotRecord::kCount;
    uint32_t chosen = first;
    for (uint32_t k = 0; k < SaveSlotRecord::kCount; ++k) {
        const uint32_t candidate = (first + k) % SaveSlotRecord::kCount;
        if (qv::read_u8(rdram, gSlotStatus.at(candidate)) == 1 && listed(rdram, ctx, candidate)) {
            chosen = candidate;
            break;
        }
    }
    if (chosen == current) {
        start_sound(rdram, ctx, kSoundNoOtherSlot);
        return;
    }
    start_sound(rdram, ctx, kSoundSlotStep);
    gSaveSlot.set(rdram, static_cast<uint8_t>(chosen));
    qv::call_guest(rdram, ctx, func_801E8EB8, chosen, 1u);
    qv::call_guest(rdram, ctx, func_801F8228);
}

// a0 = slot; v0 = 1 when an option of the list is that slot's.
QV_GUEST_FUNCTION(0x801F81B4, func_801F81B4) {
    const uint32_t slot = ctx->u32(qv::reg::a0);
    const uint32_t count = gFileListCount.get(rdram);
    uint32_t k = 0;
    while (k < count && qv::read_u8(rdram, gFileListSlots.at(k)) != slot) ++k;
    qv::return_u32(ctx, k != count ? 1 : 0);
}

// The current slot's options blink; the confirmed slot's take colour 6, the
// current one's 2, the others 7, under the cursor or not.
QV_GUEST_FUNCTION(0x801F8228, func_801F8228) {
    const uint32_t count = gFileListCount.get(rdram);
    const uint32_t options = gWindowDynamicOptions.get(rdram);
    const uint8_t current = gSaveSlot.get(rdram);
    const uint8_t confirmed = gPlaySlot.get(rdram);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t option = WindowOption::at(options, k);
        const uint8_t slot = qv::read_u8(rdram, gFileListSlots.at(k));
        const uint16_t flags = qv::read_u16(rdram, option + WindowOption::kFlags);
        qv::write_u16(rdram, option + WindowOption::kFlags,
                      static_cast<uint16_t>(slot == current ? flags | WindowOption::kFlagBlinks
                                                            : flags & ~WindowOption::kFlagBlinks));
        const uint8_t colour = slot == confirmed ? kColourConfirmed : slot == current ? kColourCurrent : kColourOther;
        qv::write_u8(rdram, option + WindowOption::kCursorColour, colour);
        qv::write_u8(rdram, option + WindowOption::kColour, colour);
    }
}

// The picture of the row under window 22's cursor: a0 = frame work area (not
// read), a1 = display-list pointer; v0 = the advanced pointer.
QV_GUEST_FUNCTION(0x801F8440, func_801F8440) {
    uint32_t gfx = ctx->u32(qv::reg::a1);
    const uint8_t level_flags = qv::read_u8(rdram, LevelInfoRecord::at(gCurrentLevel.get(rdram)) + LevelInfoRecord::kKind);
    if (level_flags == kLevelWithoutPictures) {
        qv::return_u32(ctx, gfx);
        return;
    }
    qv::call_guest(rdram, ctx, func_80274868, gfx);
    gfx = qv::result_u32(ctx);
    const int32_t cursor = qv::read_u16(rdram, WindowRecord::at(kSlotsWindow) + WindowRecord::kCursor);
    const uint32_t row = static_cast<uint32_t>(cursor / static_cast<int32_t>(kCellsPerRow));
    const uint32_t image = (gMenuSpriteBase.get(rdram) + qv::read_u8(rdram, gSlotScreenImages.at(row))) & 0xFF;
    qv::call_guest(rdram, ctx, func_80272ED8, gfx, image, 24u, 100u, 255u, 1u, 1.0f);
    gfx = qv::result_u32(ctx);
    qv::call_guest(rdram, ctx, func_80274AA4, gfx);
}
