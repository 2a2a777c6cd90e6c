// The HUD's money count-up toward the level's total.
#include "core/guest/guest_toolkit.h"

namespace {
constexpr qv::GuestVar<uint32_t> gMoneyTarget{0x803649F0};  // the total to show
constexpr qv::GuestVar<uint32_t> gMoneyShown{0x803649F4};   // the value on the HUD
}  // namespace

// A tenth of the gap plus 10 per frame, never past the target.
QV_GUEST_FUNCTION(0x8024ADD8, func_8024ADD8) {
    const uint32_t target = gMoneyTarget.get(rdram);
    uint32_t shown = gMoneyShown.get(rdram);
    shown = shown + (target - shown) / 10 + 10;
    if (target < shown) shown = target;
    gMoneyShown.set(rdram, shown);
}
