#include "host/audio/audio_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/events/event_counters.h"
#include "tests/host/audio/fake_audio_backend.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

using test::fake_now;
using test::FakeAudioBackend;

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kSecond = 1'000'000'000;

// The output level (audio_volume, audio_mute) is the process's: a rig sets it
// for its case and puts back what it found.
struct Rig {
    FakeAudioBackend backend;
    AudioOutput out{backend, test::fake_clock};
    const int32_t volume_before = audio_volume.load();
    const bool mute_before = audio_mute.load();

    Rig() {
        fake_now = 5 * kSecond;
        audio_volume = 100;
        audio_mute = false;
    }
    ~Rig() {
        audio_volume = volume_before;
        audio_mute = mute_before;
    }
    void state_owed(uint32_t bytes) { out.state.owed = bytes; }
    // A buffer of `frames` stereo frames, every sample `value`.
    void queue(size_t frames, int16_t value = 0) {
        std::vector<int16_t> samples(frames * 2, value);
        out.queue_samples(samples.data(), samples.size());
    }
};

template <typename Error>
void expect_error(const std::function<void()>& body, const char* message) {
    try {
        body();
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), message);
    }
}

struct OutputCase {
    const char* name;
    std::function<void(Rig&)> run;
};

const OutputCase kOutputCases[] = {
    {"a third buffer is refused and counted until the older one has played",
     [](Rig& rig) {
         rig.out.set_frequency(48000);
         rig.queue(4);
         rig.queue(4);
         EXPECT_EQ(rig.backend.device_queue, 32u);
         EXPECT_FALSE(rig.out.can_accept_buffer());
         EXPECT_FALSE(rig.out.can_accept_buffer());
         EXPECT_EQ(rig.out.rejected_buffers, 2u);
         rig.backend.device_queue = 17;  // one byte short of the older buffer's end
         EXPECT_FALSE(rig.out.can_accept_buffer());
         rig.backend.device_queue = 16;
         EXPECT_TRUE(rig.out.can_accept_buffer());
         EXPECT_EQ(rig.out.rejected_buffers, 3u);
         EXPECT_EQ(rig.out.frames_remaining(), 4u);  // of the buffer now playing only
     }},
    {"without a device the queue drains at rate x 4 bytes per second",
     [](Rig& rig) {
         rig.backend.can_open = false;
         rig.out.set_frequency(22050);
         rig.queue(44100);  // two seconds
         EXPECT_EQ(rig.out.frames_remaining(), 44100u);
         for (int ms = 0; ms < 1000; ++ms) {  // fractions of a frame carry over
             fake_now += kMs;
             rig.out.frames_remaining();
         }
         EXPECT_EQ(rig.out.frames_remaining(), 22050u);
         EXPECT_EQ(rig.out.state.owed, 22050u * 4);
         fake_now += kSecond - 1;
         EXPECT_EQ(rig.out.frames_remaining(), 1u);
         fake_now += 1;
         EXPECT_EQ(rig.out.frames_remaining(), 0u);
         EXPECT_TRUE(rig.out.pending.empty());
     }},
    {"reopening the device queues silence for the bytes still owed",
     [](Rig& rig) {
         rig.backend.can_open = false;
         rig.out.set_frequency(100);
         rig.queue(200, 1000);  // two seconds at 100 Hz
         fake_now += 500 * kMs;
         rig.out.check_device();  // too early: no reopen
         EXPECT_EQ(rig.backend.open_rates.size(), 1u);
         rig.backend.can_open = true;
         fake_now += 500 * kMs;
         rig.out.check_device();
         ASSERT_EQ(rig.backend.open_rates.size(), 2u);
         EXPECT_TRUE(rig.out.state.device_open);
         ASSERT_EQ(rig.backend.blocks.size(), 1u);
         EXPECT_EQ(rig.backend.blocks[0], std::vector<int16_t>(200, 0));  // 100 frames owed
         EXPECT_EQ(rig.out.frames_remaining(), 100u);                     // now from the device queue
     }},
    {"a failed reopen closes the device and retries a second later",
     [](Rig& rig) {
         rig.backend.can_open = false;
         rig.out.set_frequency(100);
         rig.queue(200);
         rig.backend.can_open = true;
         rig.backend.accepts = false;
         fake_now += kSecond;
         rig.out.check_device();
         EXPECT_FALSE(rig.out.state.device_open);
         EXPECT_FALSE(rig.backend.is_open);
         rig.backend.accepts = true;
         fake_now += 999 * kMs;
         rig.out.check_device();
         EXPECT_FALSE(rig.out.state.device_open);
         fake_now += kMs;
         rig.out.check_device();
         EXPECT_TRUE(rig.out.state.device_open);
     }},
    {"volume 50 halves samples, truncating toward zero, after the frame exchange",
     [](Rig& rig) {
         rig.out.set_frequency(48000);
         audio_volume = 50;
         const int16_t samples[] = {-3, 7, 32767, -32768};
         rig.out.queue_samples(samples, 4);
         ASSERT_EQ(rig.backend.blocks.size(), 1u);
         EXPECT_EQ(rig.backend.blocks[0], (std::vector<int16_t>{3, -1, -16384, 16383}));
         EXPECT_EQ(rig.out.peak, 16384);
         EXPECT_EQ(rig.out.frames, 2u);
     }},
    {"muted output is silence; the peak of -32768 is 32768",
     [](Rig& rig) {
         rig.out.set_frequency(48000);
         const int16_t loud[] = {-32768, 5};
         rig.out.queue_samples(loud, 2);
         audio_mute = true;
         rig.out.queue_samples(loud, 2);
         EXPECT_EQ(rig.backend.blocks[0], (std::vector<int16_t>{5, -32768}));
         EXPECT_EQ(rig.backend.blocks[1], (std::vector<int16_t>{0, 0}));
         EXPECT_EQ(rig.out.peak, 32768);
     }},
    {"an odd sample count and a volume outside 0..100 are errors",
     [](Rig& rig) {
         rig.out.set_frequency(48000);
         const int16_t samples[] = {1, 2, 3};
         expect_error<std::invalid_argument>([&] { rig.out.queue_samples(samples, 3); }, "Incomplete stereo frame");
         audio_volume = 101;
         expect_error<std::invalid_argument>([&] { rig.out.queue_samples(samples, 2); }, "Invalid output volume");
         audio_volume = -1;
         expect_error<std::invalid_argument>([&] { rig.out.queue_samples(samples, 2); }, "Invalid output volume");
         EXPECT_EQ(rig.out.buffers, 0u);
         expect_error<std::invalid_argument>([&] { rig.out.set_frequency(0); }, "Audio sample rate must be positive");
     }},
    {"a frequency change empties the queue and reopens at the new rate",
     [](Rig& rig) {
         rig.out.set_frequency(48000);
         rig.queue(4);
         rig.queue(4);
         EXPECT_FALSE(rig.out.can_accept_buffer());
         rig.out.set_frequency(22050);
         EXPECT_TRUE(rig.out.can_accept_buffer());
         EXPECT_EQ(rig.backend.open_rates, (std::vector<uint32_t>{48000, 22050}));
         EXPECT_EQ(rig.out.accepted_total, 0u);
         EXPECT_EQ(rig.out.summary_rate, 22050u);
         EXPECT_EQ(rig.out.buffers, 2u);  // the counters carry on
     }},
    {"before any frequency the virtual clock never drains",
     [](Rig& rig) {
         rig.queue(8);
         fake_now += 10 * kSecond;
         EXPECT_EQ(rig.out.frames_remaining(), 8u);
         rig.out.check_device();
         EXPECT_TRUE(rig.backend.open_rates.empty());
     }},
    {"a device that stops or refuses a block hands over to the virtual clock",
     [](Rig& rig) {
         rig.out.set_frequency(1000);
         rig.backend.accepts = false;
         rig.queue(100);
         EXPECT_FALSE(rig.out.state.device_open);
         EXPECT_EQ(rig.out.state.owed, 400u);
         EXPECT_EQ(rig.out.state.next_reopen, fake_now + kSecond);
         fake_now += 50 * kMs;
         EXPECT_EQ(rig.out.frames_remaining(), 50u);
         rig.backend.accepts = true;
         fake_now += kSecond;
         rig.out.check_device();
         EXPECT_TRUE(rig.out.state.device_open);
         rig.backend.playing = false;
         EXPECT_EQ(rig.out.frames_remaining(), 0u);
         EXPECT_FALSE(rig.out.state.device_open);
     }},
    {"the device-removed event closes the open device",
     [](Rig& rig) {
         rig.out.set_frequency(1000);
         rig.queue(100);
         rig.out.device_removed();
         EXPECT_FALSE(rig.out.state.device_open);
         EXPECT_FALSE(rig.backend.is_open);
         EXPECT_EQ(rig.out.state.owed, 400u);  // from now on drained by the clock
         fake_now += 25 * kMs;
         EXPECT_EQ(rig.out.frames_remaining(), 75u);
     }},
    {"counters: empty-queue observations and the largest queue",
     [](Rig& rig) {
         rig.backend.can_open = false;
         rig.out.set_frequency(1000);
         rig.queue(10);  // first buffer: not an observation
         rig.queue(10);  // 40 bytes still owed: 80 at arrival
         fake_now += kSecond;
         rig.queue(10);  // all played
         EXPECT_EQ(rig.out.empty_queue_observations, 1u);
         EXPECT_EQ(rig.out.max_queue_bytes, 80u);
         EXPECT_EQ(rig.out.buffers, 3u);
         EXPECT_EQ(rig.out.frames, 30u);
     }},
    {"owed bytes past 2^32 - 1, or above what was accepted, are errors",
     [](Rig& rig) {
         rig.state_owed(0xFFFFFFF8u);  // rate 0: nothing drains
         expect_error<std::overflow_error>([&] { rig.queue(2); }, "Audio queue overflow");
         expect_error<std::logic_error>([&] { rig.out.frames_remaining(); }, "Audio queue accounting mismatch");
     }},
    {"a clock that runs backwards is an error",
     [](Rig& rig) {
         rig.backend.can_open = false;
         rig.out.set_frequency(1000);
         fake_now -= 1;
         expect_error<std::logic_error>([&] { rig.out.frames_remaining(); }, "Audio clock moved backwards");
     }},
};

TEST(AudioOutputTest, QueueAndClockCases) {
    for (const OutputCase& c : kOutputCases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        Rig rig;
        c.run(rig);
        testing::internal::GetCapturedStderr();
    }
}

TEST(AudioOutputTest, EventsAndSummary) {
    testing::internal::CaptureStderr();
    {
        Rig rig;
        rig.backend.can_open = false;
        rig.out.set_frequency(48000);
        rig.backend.can_open = true;
        rig.out.set_frequency(22050);
        audio_mute = true;
        rig.queue(2, 0);   // silent: the samples event only
        rig.queue(2, -7);  // muted, but the raw samples are not silent
        rig.queue(2, 9);
        rig.out.shutdown();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"audio_output_status\",\"available\":false}\n"
              "{\"event\":\"audio_frequency\",\"hz\":48000}\n"
              "{\"event\":\"audio_output_status\",\"available\":true}\n"
              "{\"event\":\"audio_frequency\",\"hz\":22050}\n"
              "{\"event\":\"audio_samples\",\"count\":4}\n"
              "{\"event\":\"audio_signal\",\"peak\":7,\"samples\":4}\n"
              "{\"event\":\"audio_summary\",\"hz\":22050,\"buffers\":3,\"frames\":6,\"peak\":0,"
              "\"empty_queue_observations\":0,\"rejected_buffers\":0,\"max_queue_bytes\":24}\n");
}

TEST(AudioOutputDeathTest, CallbackErrorsAreFatalEvents) {
    const int16_t samples[] = {1, 2, 3, 4};
    EXPECT_EXIT(
        {
            audio_task_count = 0;
            audio_output().set_capture_path(testing::TempDir() + "no-such-folder/capture.wav");
            audio_set_frequency(22050);
            queue_audio_samples(const_cast<int16_t*>(samples), 4);
        },
        testing::ExitedWithCode(71), test::fatal_line("Cannot open audio capture", 0));
    EXPECT_EXIT(
        {
            audio_task_count = 0;
            queue_audio_samples(const_cast<int16_t*>(samples), 3);
        },
        testing::ExitedWithCode(71), test::fatal_line("Incomplete stereo frame", 0));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

class AudioOutputGuestTest : public test::GuestTest {};

// The runtime hands over a host pointer into guest RAM; the device must get left, right, ...
TEST_F(AudioOutputGuestTest, GuestBufferReachesTheDeviceLeftFirst) {
    seed_halves(0x80100000, {0x1111, 0x2222, 0x3333, 0x4444});  // left, right, left, right
    testing::internal::CaptureStderr();
    test::FakeAudioBackend backend;
    AudioOutput out(backend, test::fake_clock);
    audio_volume = 100;
    audio_mute = false;
    out.set_frequency(22050);
    out.queue_samples(reinterpret_cast<int16_t*>(rdram() + 0x100000), 4);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(backend.blocks.size(), 1u);
    EXPECT_EQ(backend.blocks[0], (std::vector<int16_t>{0x1111, 0x2222, 0x3333, 0x4444}));
}

}  // namespace
}  // namespace qv
