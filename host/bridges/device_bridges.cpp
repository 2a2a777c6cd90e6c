// Cartridge transfers (PI), audio output (AI) and the thread bridges with their
// traces.

#include <atomic>

#include "core/events/call_trace.h"
#include "core/events/event_counters.h"
#include "core/events/event_text.h"
#include "core/events/fatal_event.h"
#include "core/guest/guest_toolkit.h"
#include "host/audio/audio_output.h"
#include "host/bridges/audio_queue_guard.h"
#include "host/bridges/forwarding_bridges.h"
#include "host/rom/process_rom.h"
#include "runtime/audio_interface.h"
#include "runtime/guest_threads.h"
#include "runtime/message_queues.h"

namespace qv {
namespace {

constexpr uint32_t kDmaFromDevice = 0;
constexpr uint32_t kDestinationMask = 0x7FFFFF;
constexpr uint32_t kAudioBufferLimit = 0x10000;

}  // namespace

}  // namespace qv

QV_GUEST_FUNCTION(0x802D4250, osPiReadIo) {
    const std::span<const uint8_t> rom = qv::process_rom();
    const uint32_t device = ctx->u32(qv::reg::a0);
    const uint64_t size = rom.size();
    const uint64_t p = size != 0 ? device % size : 0;
    if (size == 0 || p + 4 > size || device % 4 != 0) qv::fatal_event("pio_bounds", device);
    const uint32_t word =
        (uint32_t{rom[p]} << 24) | (uint32_t{rom[p + 1]} << 16) | (uint32_t{rom[p + 2]} << 8) | uint32_t{rom[p + 3]};
    qv::write_u32(rdram, ctx->u32(qv::reg::a1), word);
    ctx->set_u32(qv::reg::v0, 0);
}

QV_GUEST_FUNCTION(0x802DA2F0, osPiStartDma) {
    const std::span<const uint8_t> rom = qv::process_rom();
    const uint32_t direction = ctx->u32(qv::reg::a2);
    const uint32_t device = ctx->u32(qv::reg::a3);
    const uint32_t destination = qv::guest_arg_u32(rdram, ctx, 4) & qv::kDestinationMask;
    const uint32_t size = qv::guest_arg_u32(rdram, ctx, 5);
    const uint32_t queue = qv::guest_arg_u32(rdram, ctx, 6);
    if (direction != qv::kDmaFromDevice || device > rom.size() || size > rom.size() - device ||
        uint64_t{destination} + size > qv::kConsoleRamSize) {
        qv::fatal_event("dma_bounds", device);
    }
    qv::copy_to_guest(rdram, qv::kGuestBase + destination, rom.subspan(device, size));
    guestos::post_external_message(queue, 0, false, guestos::kEventPi);
    ctx->set_u32(qv::reg::v0, 0);
}

QV_GUEST_FUNCTION(0x802D4560, func_802D4560) { qv::trace_call(0x802D4560); }

QV_GUEST_FUNCTION(0x802D9C10, osAiGetLength) { ctx->gpr[qv::reg::v0] = guestos::ai_get_length(); }

QV_GUEST_FUNCTION(0x802D9A00, osAiSetFrequency) {
    const uint32_t frequency = ctx->u32(qv::reg::a0);
    guestos::ai_set_frequency(frequency);
    ctx->set_u32(qv::reg::v0, frequency);
}

QV_GUEST_FUNCTION(0x802D9B60, osAiSetNextBuffer) {
    if (!qv::audio_can_accept_buffer()) {
        ctx->set_s32(qv::reg::v0, -1);
        return;
    }
    const uint32_t buffer = ctx->u32(qv::reg::a0);
    const uint32_t length = ctx->u32(qv::reg::a1);
    if (length > qv::kAudioBufferLimit || (buffer & qv::kDestinationMask) + length > qv::kConsoleRamSize) {
        qv::fatal_event("audio_dma_bounds", length);
    }
    guestos::ai_set_next_buffer(rdram, buffer, length);
    ctx->set_u32(qv::reg::v0, 0);
}

QV_GUEST_FUNCTION(0x802D42B0, osCreateThread) {
    qv::write_event_line(qv::format_text("create thread id=%llu entry=%08X stack=%08X\n",
                                         static_cast<unsigned long long>(ctx->u32(qv::reg::a1)), ctx->u32(qv::reg::a2),
                                         qv::guest_arg_u32(rdram, ctx, 4)),
                         true);
    qv::osCreateThread_forward(rdram, ctx);
    qv::trace_call(0xC0DE0001);
}

QV_GUEST_FUNCTION(0x802D4400, osStartThread) {
    const uint32_t thread = ctx->u32(qv::reg::a0);
    qv::write_event_line(qv::format_text("start thread object=%08X\n", thread), true);
    const uint16_t state = qv::read_u16(rdram, thread + guestos::os_thread::kState);
    if (state == guestos::os_thread::kStateStarted || state == guestos::os_thread::kStateRunnable) {
        qv::trace_call(0xC0DE00D0);  // already started
        return;
    }
    qv::osStartThread_forward(rdram, ctx);
    qv::trace_call(0xC0DE0002);
}

QV_GUEST_FUNCTION(0x802D46E0, osSetThreadPri) {
    qv::write_event_line(qv::format_text("set priority object=%08X priority=%llu\n", ctx->u32(qv::reg::a0),
                                         static_cast<unsigned long long>(ctx->u32(qv::reg::a1))),
                         true);
    qv::osSetThreadPri_forward(rdram, ctx);
    qv::trace_call(0xC0DE0003);
}

QV_GUEST_FUNCTION(0x802D4910, osRecvMesg) {
    const uint32_t queue = ctx->u32(qv::reg::a0);
    const uint32_t message = ctx->u32(qv::reg::a1);
    qv::osRecvMesg_forward(rdram, ctx);
    qv::trace_scheduler_receive(rdram, queue, message, ctx->s32(qv::reg::v0));
}
