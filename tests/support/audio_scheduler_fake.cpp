#include "tests/support/audio_scheduler_fake.h"

#include "core/guest/guest_toolkit.h"
#include "host/rom/process_rom.h"

namespace qv::test {

namespace {
constexpr uint32_t kTaskReplyQueue = 0x54;
constexpr uint32_t kTaskReplyMessage = 0x58;
}  // namespace

AudioSchedulerFake::AudioSchedulerFake(SyncMessageFakes& messages)
    : messages_(messages),
      add_client_("func_80270E50",
                  [this](uint8_t* rdram, GuestCpuContext* ctx) {
                      client_ = ctx->u32(reg::a1);
                      client_queue_ = ctx->u32(reg::a2);
                      client_value_ = ctx->u32(reg::a3);
                      client_kind_ = guest_arg_u32(rdram, ctx, 4);
                  }),
      audio_queue_("func_80270F74", [](uint8_t*, GuestCpuContext* ctx) { return_u32(ctx, ctx->u32(reg::a0) + 0x58); }) {
    messages_.set_capacity(kAudioQueue, kAudioQueueSlots);
}

void AudioSchedulerFake::install_rom(const std::vector<uint8_t>& image) {
    set_process_rom(RomBytes(image.begin(), image.end()));
}

int AudioSchedulerFake::run_audio_tasks(uint8_t* rdram, const std::function<void(uint32_t task)>& run) {
    int ran = 0;
    while (messages_.pending(kAudioQueue) != 0) {
        const uint32_t task = messages_.take(kAudioQueue);
        if (run) run(task);
        messages_.push(read_u32(rdram, task + kTaskReplyQueue), read_u32(rdram, task + kTaskReplyMessage));
        ++ran;
    }
    return ran;
}

}  // namespace qv::test
