// Window requests: any code asks for a window (or for the shown one to close)
// by writing a request word, which the window routine takes on its next frame.
// At most one request waits; a newer one replaces it, except that a pending
// request for a protected window refuses every later one.
#include "core/guest/guest_toolkit.h"
#include "core/hooks/guest_traces.h"
#include "translated/game/game_globals.h"

namespace {

constexpr uint16_t kWindowRequestClose = 0x4000;

// The windows whose request must not be replaced before it is taken.
bool window_request_protected(uint32_t number) { return number == 30 || number == 35 || number == 5 || number == 14; }

}  // namespace

// a0 = request word (low 16 bits): bits 0-7 the window number, 0x8000 open,
// 0x2000 open at once, 0x4000 close. v0 is left as it was.
QV_GUEST_FUNCTION(0x8026AF6C, func_8026AF6C) {
    qv::trace_guest_window(rdram, ctx, false);
    const uint32_t request = ctx->u32(qv::reg::a0) & 0xFFFF;
    const uint32_t pending = gWindowPendingId.get(rdram);
    const uint32_t v0 = ctx->u32(qv::reg::v0);
    if (pending != 0) {
        qv::call_guest(rdram, ctx, func_8029A7E4, 0x8030BB50u, 0x8030BB7Cu, 0x8030BB8Cu, 1312u);
        qv::call_guest(rdram, ctx, func_8029A7E4, 0x8030BB94u, request, pending);
    }
    if ((request & kWindowRequestClose) != 0 && request != kWindowRequestClose)
        qv::call_guest(rdram, ctx, func_8029A7E4, 0x8030BBA4u, 0x8030BBD0u, 0x8030BBE8u, 1317u);
    if (window_request_protected(request & 0xFF)) gWindowNextId.set(rdram, -1);
    if (window_request_protected(pending & 0xFF)) {
        qv::call_guest(rdram, ctx, func_8029A7E4, 0x8030BBF0u, 0x8030BC1Cu, 0x8030BC24u, 1324u);
        qv::call_guest(rdram, ctx, func_8029A7E4, 0x8030BC2Cu);
    } else {
        if (pending != 0) {
            qv::call_guest(rdram, ctx, func_8029A7E4, 0x8030BC38u, 0x8030BC64u, 0x8030BC74u, 1331u);
            qv::call_guest(rdram, ctx, func_8029A7E4, 0x8030BC7Cu, request, pending);
        }
        gWindowPendingId.set(rdram, static_cast<uint16_t>(request));
    }
    ctx->set_u32(qv::reg::v0, v0);
}

// v0 = the request still waiting for the window routine, 0 when none.
QV_GUEST_FUNCTION(0x8026B10C, func_8026B10C) { qv::return_u32(ctx, gWindowPendingId.get(rdram)); }
