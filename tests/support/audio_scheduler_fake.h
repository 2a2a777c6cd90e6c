// The game scheduler's side of the audio path for code tested without the
// runtime's threads: client registration (func_80270E50) and the audio task
// queue (func_80270F74) are faked, messages travel through SyncMessageFakes,
// whose cartridge DMA reads the synthetic image install_rom() hands over. A
// test runs the submitted audio tasks when it chooses: each one through the
// given runner, then its reply message goes to its reply queue, as the
// scheduler does once a task has run. Like every fake, it must outlive the
// fakes installed on the same names after it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/guest/guest_registry.h"
#include "tests/support/sync_message_fakes.h"

namespace qv::test {

class AudioSchedulerFake {
public:
    static constexpr uint32_t kScheduler = 0x80315440;
    static constexpr uint32_t kAudioQueue = kScheduler + 0x58;
    static constexpr uint32_t kAudioQueueSlots = 16;

    explicit AudioSchedulerFake(SyncMessageFakes& messages);

    // Hands the image to cartridge DMA.
    static void install_rom(const std::vector<uint8_t>& image);

    // The client registered last, its queue, value and kind (0 before registration).
    uint32_t client() const { return client_; }
    uint32_t client_queue() const { return client_queue_; }
    uint32_t client_value() const { return client_value_; }
    uint32_t client_kind() const { return client_kind_; }

    // Audio tasks submitted and not yet run.
    size_t waiting_tasks() const { return messages_.pending(kAudioQueue); }

    // Runs every waiting task in submission order (`run` gets the GfxTask
    // address) and posts each one's reply; returns how many ran.
    int run_audio_tasks(uint8_t* rdram, const std::function<void(uint32_t task)>& run = {});

    // The frame message the scheduler's timer sends the audio client.
    void send_frame_message() { messages_.push(client_queue_, 5); }

private:
    SyncMessageFakes& messages_;
    uint32_t client_ = 0;
    uint32_t client_queue_ = 0;
    uint32_t client_value_ = 0;
    uint32_t client_kind_ = 0;
    GuestFake add_client_;
    GuestFake audio_queue_;
};

}  // namespace qv::test
