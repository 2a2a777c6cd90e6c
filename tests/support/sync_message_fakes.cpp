#include "tests/support/sync_message_fakes.h"

#include <gtest/gtest.h>

#include "core/events/fatal_event.h"
#include "core/guest/guest_call.h"
#include "core/guest/guest_memory.h"
#include "host/rom/process_rom.h"

namespace qv::test {

SyncMessageFakes::SyncMessageFakes(CallRecorder* recorder)
    : recorder_(recorder),
      dma_("osPiStartDma", [this](uint8_t* rdram, GuestCpuContext* ctx) { start_dma(rdram, ctx); }),
      receive_("osRecvMesg", [this](uint8_t* rdram, GuestCpuContext* ctx) { receive(rdram, ctx); }),
      send_("osSendMesg", [this](uint8_t* rdram, GuestCpuContext* ctx) { send(rdram, ctx); }) {}

size_t SyncMessageFakes::pending(uint32_t queue) const {
    auto found = queues_.find(queue);
    return found == queues_.end() ? 0 : found->second.size();
}

uint32_t SyncMessageFakes::take(uint32_t queue) {
    std::deque<uint32_t>& waiting = queues_[queue];
    if (waiting.empty()) throw EmptyQueueReceive{};
    const uint32_t message = waiting.front();
    waiting.pop_front();
    return message;
}

void SyncMessageFakes::record(std::string line) {
    if (recorder_ != nullptr) recorder_->note(line);
    lines_.push_back(std::move(line));
}

void SyncMessageFakes::start_dma(uint8_t* rdram, GuestCpuContext* ctx) {
    uint32_t args[7];
    for (uint32_t i = 0; i < 7; ++i) args[i] = guest_arg_u32(rdram, ctx, i);
    record(call_line("osPiStartDma", {args[0], args[1], args[2], args[3], args[4], args[5], args[6]}));
    const uint32_t direction = args[2], device = args[3], size = args[5], queue = args[6];
    const uint32_t destination = args[4] & 0x7FFFFF;
    const std::span<const uint8_t> rom = process_rom();
    if (direction != 0 || device > rom.size() || size > rom.size() - device ||
        uint64_t{destination} + size > kConsoleRamSize) {
        fatal_event("dma_bounds", device);
    }
    copy_to_guest(rdram, kGuestBase + destination, rom.subspan(device, size));
    queues_[queue].push_back(0);
    ctx->set_u32(reg::v0, 0);
}

void SyncMessageFakes::receive(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t queue = ctx->u32(reg::a0), message = ctx->u32(reg::a1), flag = ctx->u32(reg::a2);
    record(call_line("osRecvMesg", {queue, message, flag}));
    std::deque<uint32_t>& waiting = queues_[queue];
    if (waiting.empty()) {
        if (flag == 1) {
            ADD_FAILURE() << "a blocking receive from the empty queue 0x" << std::hex << queue;
            throw EmptyQueueReceive{};
        }
        ctx->set_s32(reg::v0, -1);
        return;
    }
    if (message != 0) write_u32(rdram, message, waiting.front());
    waiting.pop_front();
    ctx->set_u32(reg::v0, 0);
}

void SyncMessageFakes::send(uint8_t*, GuestCpuContext* ctx) {
    const uint32_t queue = ctx->u32(reg::a0), message = ctx->u32(reg::a1), flag = ctx->u32(reg::a2);
    record(call_line("osSendMesg", {queue, message, flag}));
    auto limit = capacity_.find(queue);
    if (limit != capacity_.end() && queues_[queue].size() >= limit->second) {
        if (flag == 1) {
            ADD_FAILURE() << "a blocking send to the full queue 0x" << std::hex << queue;
            throw EmptyQueueReceive{};
        }
        ctx->set_s32(reg::v0, -1);
        return;
    }
    queues_[queue].push_back(message);
    ctx->set_u32(reg::v0, 0);
}

}  // namespace qv::test
