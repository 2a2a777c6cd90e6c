#include "tests/host/audio/audio_frame_fixture.h"

#include "host/rsp/rsp_task_runner.h"
#include "tests/support/audio_microcode_data.h"
#include "translated/audio/audio_manager.h"

namespace qv::test {

namespace {
constexpr uint32_t kAudioFrameDoneQueue = AudioManager::at(AudioManager::kDoneQueue);
}  // namespace

AudioFrameTest::AudioFrameTest()
    : frequency_("osAiSetFrequency",
                 [this](uint8_t*, GuestCpuContext* c) {
                     out.set_frequency(c->u32(reg::a0));
                     return_u32(c, c->u32(reg::a0));
                 }),
      length_("osAiGetLength", [](uint8_t*, GuestCpuContext* c) { return_u32(c, 0); }),
      next_buffer_("osAiSetNextBuffer",
                   [this](uint8_t* r, GuestCpuContext* c) {
                       const uint32_t buffer = c->u32(reg::a0), bytes = c->u32(reg::a1);
                       handed.push_back(buffer);
                       if (out.can_accept_buffer()) {
                           out.queue_samples(reinterpret_cast<const int16_t*>(r + guest_offset(buffer, bytes)), bytes / 2);
                       }
                       return_u32(c, 0);
                   }),
      queues_("osCreateMesgQueue", [](uint8_t*, GuestCpuContext*) {}),
      create_thread_("osCreateThread", [](uint8_t*, GuestCpuContext*) {}),
      start_thread_("osStartThread", [](uint8_t*, GuestCpuContext*) {}) {
    rsp_callbacks_init();
    AudioMicrocodeData{}.install(rdram(), 0x8030EB90);
    write_f32(rdram(), 0x8030DD94, 500000.0f);  // the default tempo of the game's data
}

uint32_t AudioFrameTest::info(uint32_t i) { return read_u32(rdram(), AudioManager::at(AudioManager::kInfos) + 4 * i); }

void AudioFrameTest::frame() {
    call_guest(rdram(), ctx(), func_80267CDC, info(gAudioFrameCounter.get(rdram()) % 3), last_info_);
    scheduler.run_audio_tasks(rdram(), [this](uint32_t task) {
        ++tasks;
        EXPECT_TRUE(rsp_callbacks_run_task(rdram(), rdram() + guest_offset(task + 0x10, 0x40)));
    });
    if (built_++ > 0) last_info_ = messages.take(kAudioFrameDoneQueue);
}

}  // namespace qv::test
