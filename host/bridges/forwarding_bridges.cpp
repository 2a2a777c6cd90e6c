// System routines the runtime replaces: each takes its arguments from the guest
// registers (and stack), calls one runtime operation and sets the result
// registers.

#include "host/bridges/forwarding_bridges.h"

#include "core/guest/guest_toolkit.h"
#include "runtime/controller_interface.h"
#include "runtime/guest_clock.h"
#include "runtime/guest_threads.h"
#include "runtime/message_queues.h"
#include "runtime/timers.h"
#include "runtime/video_interface.h"

namespace qv {

void osRecvMesg_forward(uint8_t* rdram, GuestCpuContext* ctx) {
    ctx->set_s32(reg::v0, guestos::receive_message(rdram, ctx->u32(reg::a0), ctx->u32(reg::a1), ctx->u32(reg::a2)));
}

void osCreateThread_forward(uint8_t* rdram, GuestCpuContext* ctx) {
    guestos::create_thread(rdram, ctx->u32(reg::a0), ctx->u32(reg::a1), ctx->u32(reg::a2), ctx->u32(reg::a3),
                           guest_arg_u32(rdram, ctx, 4), static_cast<int32_t>(guest_arg_u32(rdram, ctx, 5)));
}

void osStartThread_forward(uint8_t* rdram, GuestCpuContext* ctx) { guestos::start_thread(rdram, ctx->u32(reg::a0)); }

void osSetThreadPri_forward(uint8_t* rdram, GuestCpuContext* ctx) {
    guestos::set_thread_priority(rdram, ctx->u32(reg::a0), ctx->s32(reg::a1));
}

void osContInit_forward(uint8_t* rdram, GuestCpuContext* ctx) {
    uint8_t pattern = 0;
    guestos::cont_init(rdram, ctx->u32(reg::a0), &pattern, ctx->u32(reg::a2));
    write_u8(rdram, ctx->u32(reg::a1), pattern);
    ctx->set_u32(reg::v0, 0);
}

void osContGetQuery_forward(uint8_t* rdram, GuestCpuContext* ctx) { guestos::cont_get_query(rdram, ctx->u32(reg::a0)); }

}  // namespace qv

QV_GUEST_FUNCTION(0x802D4020, osInitialize) {}

QV_GUEST_FUNCTION(0x802D47C0, osSendMesg) {
    ctx->set_s32(qv::reg::v0,
                 guestos::send_message(rdram, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), ctx->u32(qv::reg::a2)));
}

QV_GUEST_FUNCTION(0x802E21A0, osJamMesg) {
    ctx->set_s32(qv::reg::v0,
                 guestos::jam_message(rdram, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), ctx->u32(qv::reg::a2)));
}

QV_GUEST_FUNCTION(0x802D64E0, osCreateMesgQueue) {
    namespace q = guestos::os_mesg_queue;
    const uint32_t queue = ctx->u32(qv::reg::a0);
    qv::write_u32(rdram, queue + q::kWaitingReceivers, 0);
    qv::write_u32(rdram, queue + q::kWaitingSenders, 0);
    qv::write_u32(rdram, queue + q::kValidCount, 0);
    qv::write_u32(rdram, queue + q::kFirst, 0);
    qv::write_u32(rdram, queue + q::kMsgCount, ctx->u32(qv::reg::a2));
    qv::write_u32(rdram, queue + q::kMsg, ctx->u32(qv::reg::a1));
}

QV_GUEST_FUNCTION(0x802DA9E0, osSetEventMesg) {
    guestos::set_event_message(ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), ctx->u32(qv::reg::a2));
}

QV_GUEST_FUNCTION(0x802DC470, osGetThreadPri) {
    ctx->set_s32(qv::reg::v0, guestos::get_thread_priority(rdram, ctx->u32(qv::reg::a0)));
}

QV_GUEST_FUNCTION(0x802D67F0, osDestroyThread) { guestos::destroy_thread(rdram, ctx->u32(qv::reg::a0)); }

QV_GUEST_FUNCTION(0x802D9820, osGetCount) {
    ctx->gpr[qv::reg::v0] = static_cast<uint32_t>(guestos::get_count());  // zero-extended
}

QV_GUEST_FUNCTION(0x802D4AC0, osGetTime) { ctx->set_pair_u64(qv::reg::v0, guestos::get_time()); }

QV_GUEST_FUNCTION(0x802DABA0, osSetTimer) {
    const uint64_t countdown = ctx->pair_u64(qv::reg::a2);
    const uint64_t interval =
        (static_cast<uint64_t>(qv::guest_arg_u32(rdram, ctx, 4)) << 32) | qv::guest_arg_u32(rdram, ctx, 5);
    ctx->set_s32(qv::reg::v0, guestos::set_timer(rdram, ctx->u32(qv::reg::a0), countdown, interval,
                                                 qv::guest_arg_u32(rdram, ctx, 6), qv::guest_arg_u32(rdram, ctx, 7)));
}

QV_GUEST_FUNCTION(0x802D4E20, osVirtualToPhysical) {
    ctx->gpr[qv::reg::v0] = guestos::virtual_to_physical(ctx->u32(qv::reg::a0));  // zero-extended
}

QV_GUEST_FUNCTION(0x802DA970, osViSetMode) { guestos::vi_set_mode(rdram, ctx->u32(qv::reg::a0)); }

QV_GUEST_FUNCTION(0x802DAA50, osViSetEvent) {
    guestos::vi_set_event(ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), ctx->u32(qv::reg::a2));
}

QV_GUEST_FUNCTION(0x802DAB50, osViSwapBuffer) { guestos::vi_swap_buffer(ctx->u32(qv::reg::a0)); }

QV_GUEST_FUNCTION(0x802D4A50, osViBlack) { guestos::vi_black((ctx->u32(qv::reg::a0) & 0xFF) != 0); }

QV_GUEST_FUNCTION(0x802D6550, osViSetSpecialFeatures) {
    guestos::vi_set_special_features(rdram, ctx->u32(qv::reg::a0));
}

QV_GUEST_FUNCTION(0x802DAAD0, osViGetCurrentFramebuffer) {
    ctx->set_u32(qv::reg::v0, guestos::vi_get_current_framebuffer());
}

QV_GUEST_FUNCTION(0x802DAB10, osViGetNextFramebuffer) { ctx->set_u32(qv::reg::v0, guestos::vi_get_next_framebuffer()); }

QV_GUEST_FUNCTION(0x802DB460, osContSetCh) { ctx->set_s32(qv::reg::v0, guestos::cont_set_ch(ctx->u32(qv::reg::a0))); }

QV_GUEST_FUNCTION(0x802DB850, osContStartQuery) { ctx->set_s32(qv::reg::v0, guestos::cont_start_query()); }

QV_GUEST_FUNCTION(0x802DB4D0, osContStartReadData) {
    ctx->set_s32(qv::reg::v0, guestos::cont_start_read_data(rdram, ctx->u32(qv::reg::a0)));
}

QV_GUEST_FUNCTION(0x802DB594, osContGetReadData) {
    static guestos::ControllerReads reads{};  // guest threads run one at a time
    guestos::cont_get_read_data(reads);
    const uint32_t pads = ctx->u32(qv::reg::a0);
    const uint32_t channels = guestos::controller_channels();
    for (uint32_t i = 0; i < channels; ++i) {
        if (reads[i].error != 0) continue;
        const uint32_t pad = pads + guestos::os_cont_pad::kBytes * i;
        qv::write_u16(rdram, pad + guestos::os_cont_pad::kButtons, reads[i].buttons);
        qv::write_s8(rdram, pad + guestos::os_cont_pad::kStickX, reads[i].stick_x);
        qv::write_s8(rdram, pad + guestos::os_cont_pad::kStickY, reads[i].stick_y);
        qv::write_u8(rdram, pad + guestos::os_cont_pad::kError, 0);
    }
}

QV_GUEST_FUNCTION(0x802DB9B0, func_802DB9B0) { ctx->set_u32(qv::reg::v0, 0); }
