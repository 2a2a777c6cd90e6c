// Mapping the controller's stick and buttons onto each other while driving:
// digital driving takes the d-pad and A/B as the stick and the stick as the
// d-pad and A/B, with a dead zone and a clamp on the stick.
#include "core/guest/controller_records.h"
#include "core/guest/guest_toolkit.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

using InputState::kButtonA, InputState::kButtonB, InputState::kDpadLeft, InputState::kDpadRight;
constexpr int8_t kFullStick = 80;

int8_t dead_zone_and_clamp(int8_t value) {
    if (value >= -9 && value <= 9) return 0;
    if (value > kFullStick) return kFullStick;
    if (value < -kFullStick) return -kFullStick;
    return value;
}

int8_t three_levels(int8_t value) {
    if (value >= -50 && value <= 50) return 0;
    return value > 50 ? kFullStick : -kFullStick;
}

}  // namespace

// Digital mapping (keep forward axis, skip mirroring, pad, &x, &y): the
// forward axis comes only from the buttons unless kept, the stick gets its
// dead zone, and the stick is mirrored onto the buttons unless skipped.
QV_GUEST_FUNCTION(0x8028ADF0, func_8028ADF0) {
    const uint32_t keep = ctx->u32(qv::reg::a0);
    const uint32_t skip = ctx->u32(qv::reg::a1);
    const uint32_t pad = ctx->u32(qv::reg::a2);
    const uint32_t x = ctx->u32(qv::reg::a3);
    const uint32_t y = qv::guest_arg_u32(rdram, ctx, 4);
    if (keep == 0 && gPaused.get(rdram) == 0) qv::write_s8(rdram, y, 0);
    if (skip == 0) {
        qv::call_guest(rdram, ctx, func_8028AFA4, uint32_t{qv::read_u16(rdram, pad + guestos::os_cont_pad::kButtons)},
                       x, y);
    }
    qv::call_guest(rdram, ctx, func_8028B190, x, y);
    if (skip == 0) {
        qv::call_guest(rdram, ctx, func_8028B0E8, pad, int32_t{qv::read_s8(rdram, x)}, int32_t{qv::read_s8(rdram, y)});
    }
}

// Buttons to stick (buttons, &x, &y): right wins over left, A over B.
QV_GUEST_FUNCTION(0x8028AFA4, func_8028AFA4) {
    const uint32_t buttons = ctx->u32(qv::reg::a0);
    const uint32_t x = ctx->u32(qv::reg::a1);
    const uint32_t y = ctx->u32(qv::reg::a2);
    if ((buttons & kDpadLeft) != 0) qv::write_s8(rdram, x, -kFullStick);
    if ((buttons & kDpadRight) != 0) qv::write_s8(rdram, x, kFullStick);
    if ((buttons & kButtonB) != 0) qv::write_s8(rdram, y, -kFullStick);
    if ((buttons & kButtonA) != 0) qv::write_s8(rdram, y, kFullStick);
}

// Three-level stick (&x, &y) of vehicle types 1, 3, 4, 5 and 6: off or full.
QV_GUEST_FUNCTION(0x8028B000, func_8028B000) {
    const uint32_t x = ctx->u32(qv::reg::a0);
    const uint32_t y = ctx->u32(qv::reg::a1);
    const uint8_t type = gVehicleType.get(rdram);
    if (type != 1 && type != 3 && type != 4 && type != 5 && type != 6) return;
    qv::write_s8(rdram, x, three_levels(qv::read_s8(rdram, x)));
    qv::write_s8(rdram, y, three_levels(qv::read_s8(rdram, y)));
}

// Stick to buttons (pad, x, y): a stick beyond 50 also holds the d-pad or A/B.
QV_GUEST_FUNCTION(0x8028B0E8, func_8028B0E8) {
    const uint32_t buttons = ctx->u32(qv::reg::a0) + guestos::os_cont_pad::kButtons;
    const int32_t x = ctx->s32(qv::reg::a1);
    const int32_t y = ctx->s32(qv::reg::a2);
    uint16_t held = qv::read_u16(rdram, buttons);
    if (x < -50) held |= kDpadLeft;
    if (x > 50) held |= kDpadRight;
    if (y > 50) held |= kButtonA;
    if (y < -50) held |= kButtonB;
    qv::write_u16(rdram, buttons, held);
}

// Dead zone and clamp (&x, &y): -9..9 is 0, the rest within -80..80.
QV_GUEST_FUNCTION(0x8028B190, func_8028B190) {
    const uint32_t x = ctx->u32(qv::reg::a0);
    const uint32_t y = ctx->u32(qv::reg::a1);
    qv::write_s8(rdram, x, dead_zone_and_clamp(qv::read_s8(rdram, x)));
    qv::write_s8(rdram, y, dead_zone_and_clamp(qv::read_s8(rdram, y)));
}
