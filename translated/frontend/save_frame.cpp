// The frame the save thread draws while a request runs and the game thread
// waits for it: the message window over a black screen. One call shows the
// window asked for, submits the list built by the previous frame, builds the
// next one (black clear, the window layer), drains the frame's ROM transfers
// and waits for the submitted task.
#include "core/guest/guest_toolkit.h"
#include "translated/frontend/front_end_frame_steps.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"

namespace {

constexpr qv::GuestVar<int32_t> gWord_802159C0{0x802159C0};  // frames drawn since the window changed

constexpr uint32_t kOpenAtOnce = 0xA000;  // request bits: open at once, replacing a shown window
constexpr int32_t kPictureOnFrame = 2;    // the picture is turned on at the third frame

}  // namespace

// a0 = window id; no result. Runs on the save thread.
QV_GUEST_FUNCTION(0x801EE398, func_801EE398) {
    const uint32_t window = ctx->u32(qv::reg::a0);
    gPendingLoads.set(rdram, 0);
    gPendingRawLoads.set(rdram, 0);
    const uint32_t built = gFrameIndex.get(rdram);
    qv::call_guest(rdram, ctx, func_802A5720);
    qv::call_guest(rdram, ctx, func_8025B2B8);
    if (static_cast<uint32_t>(static_cast<int32_t>(gWindowCurrentId.get(rdram))) != window) {
        qv::call_guest(rdram, ctx, func_8026AF6C, window | kOpenAtOnce);
        qv::call_guest(rdram, ctx, func_80260A10);
        gWord_802159C0.set(rdram, 0);
    }
    if (gWord_802159C0.get(rdram) == kPictureOnFrame) qv::call_guest(rdram, ctx, osViBlack, 0u);
    qv::call_guest(rdram, ctx, func_80259450);
    front_end_frame::submit_previous_list(rdram, ctx);

    const uint32_t index = built ^ 1u;
    gFrameIndex.set(rdram, static_cast<uint8_t>(index));
    const uint32_t area = FrameRecord::at(index);
    uint32_t gfx = front_end_frame::write_segments(rdram, ctx, area + FrameRecord::kMainDisplayList, area);
    gfx = qv::write_gfx_command(rdram, gfx, 0xBA001402, 0x00300000);  // fill cycle
    gfx = qv::write_gfx_command(rdram, gfx, 0xFF10013F, qv::read_u32(rdram, gColorImages.at(index)));
    gfx = qv::write_gfx_command(rdram, gfx, 0xE7000000, 0);
    gfx = qv::write_gfx_command(rdram, gfx, 0xF7000000, 0x00010001);  // black
    gfx = qv::write_gfx_command(rdram, gfx, 0xF64FC3BC, 0);           // (0, 0) to (319, 239)
    gfx = qv::write_gfx_command(rdram, gfx, 0xBA001402, 0);           // one cycle
    // The window layer adds what it writes to the counter in a2: it is handed
    // the list length, which the list's close then sets whole.
    qv::call_guest(rdram, ctx, func_8026BBD0, gfx, area, gDisplayListLength.address);
    gfx = qv::result_u32(ctx);
    front_end_frame::close_list(rdram, gfx, area);

    front_end_frame::drain_transfers(rdram, ctx);
    qv::call_guest(rdram, ctx, func_80285110, front_end_frame::kTaskMessage);
    gWord_802159C0.set(rdram, gWord_802159C0.get(rdram) + 1);
}
