// The audio thread's side of the game's audio path, run on the test thread:
// the audio interface calls reach an AudioOutput over a recording backend (so
// its WAV capture sees every buffer), the audio thread is created but never
// started, and frame() does what the thread does for one frame message: the
// frame build, the scheduler running the task through the RSP task runner and
// the translated microcode, and, from the second frame on, the earlier task's
// reply. The microcode's data and the compact player's default tempo are seeded.
#pragma once

#include <cstdint>
#include <vector>

#include "core/guest/guest_registry.h"
#include "host/audio/audio_output.h"
#include "tests/host/audio/fake_audio_backend.h"
#include "tests/support/audio_scheduler_fake.h"
#include "tests/support/sync_message_fakes.h"
#include "tests/support/synth_fixture.h"

namespace qv::test {

class AudioFrameTest : public SynthTest {
protected:
    AudioFrameTest();

    // The manager's frame record i.
    uint32_t info(uint32_t i);
    // One frame of the audio thread.
    void frame();

    FakeAudioBackend backend;
    AudioOutput out{backend, fake_clock};
    SyncMessageFakes messages;
    AudioSchedulerFake scheduler{messages};
    std::vector<uint32_t> handed;  // the buffers osAiSetNextBuffer was given
    int tasks = 0;

private:
    GuestFake frequency_, length_, next_buffer_, queues_, create_thread_, start_thread_;
    uint32_t last_info_ = 0;
    int built_ = 0;
};

}  // namespace qv::test
