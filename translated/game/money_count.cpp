// The HUD's money count-up toward the level's total.
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"

// A tenth of the gap plus 10 per frame, never past the target.
QV_GUEST_FUNCTION(0x8024ADD8, func_8024ADD8) {
    const uint32_t target = static_cast<uint32_t>(gMoneyTally.get(rdram));
    uint32_t shown = gMoneyShown.get(rdram);
    shown = shown + (target - shown) / 10 + 10;
    if (target < shown) shown = target;
    gMoneyShown.set(rdram, shown);
}
