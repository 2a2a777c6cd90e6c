#include "host/audio/audio_capture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/audio/audio_output.h"
#include "tests/host/audio/fake_audio_backend.h"
#include "tests/host/audio/wav_expect.h"
#include "tests/support/temp_dir.h"

namespace qv {
namespace {

TEST(AudioCaptureTest, FileIsCompleteAfterEveryBufferAndFinalizedAtShutdown) {
    const test::TempDir dir;
    const std::string path = dir / "run.wav";
    testing::internal::CaptureStderr();
    test::FakeAudioBackend backend;
    AudioOutput out(backend, test::fake_clock);
    audio_volume = 100;
    audio_mute = false;
    out.set_capture_path(path);
    out.set_frequency(22050);
    EXPECT_FALSE(std::filesystem::exists(path));  // no buffer, no file

    const int16_t first[] = {0x0102, -2};
    out.queue_samples(first, 2);
    std::vector<uint8_t> bytes = test::read_test_file(path);
    test::expect_wav(bytes, 22050, 4);
    // Left (the second host sample) first, each sample low byte first.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()), (std::vector<uint8_t>{0xFE, 0xFF, 0x02, 0x01}));

    out.set_frequency(48000);  // the header keeps the rate it was created with
    audio_mute = true;
    const int16_t second[] = {100, 200, 300, 400};
    out.queue_samples(second, 4);
    bytes = test::read_test_file(path);
    test::expect_wav(bytes, 22050, 12);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 48, bytes.end()), std::vector<uint8_t>(8, 0));  // muted: silence

    out.shutdown();
    EXPECT_TRUE(out.capture_path.empty());
    out.queue_samples(second, 4);  // after shutdown nothing reopens the file
    test::expect_wav(test::read_test_file(path), 22050, 12);
    testing::internal::GetCapturedStderr();
    audio_mute = false;
}

TEST(AudioCaptureTest, Errors) {
    const test::TempDir dir;
    std::unique_ptr<AudioCapture> storage;
    try {
        open_audio_capture(storage, dir / "missing-folder/x.wav", 22050);
        ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot open audio capture");
    }
    EXPECT_EQ(storage, nullptr);

    const std::string path = dir / "limit.wav";
    AudioCapture& capture = open_audio_capture(storage, path, 8000);
    capture.data_bytes = 0xFFFFFFDB - 4;  // room for exactly one more frame
    const int16_t frame[] = {1, 2};
    const int16_t frames[] = {1, 2, 3, 4};
    try {
        append_audio_capture(capture, frames, 4);
        ADD_FAILURE() << "appended past the RIFF limit";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "WAV capture exceeds RIFF size limit");
    }
    EXPECT_EQ(std::filesystem::file_size(path), 44u);  // nothing of the refused buffer was written
    append_audio_capture(capture, frame, 2);
    const std::vector<uint8_t> bytes = test::read_test_file(path);
    EXPECT_EQ(test::wav_le32(bytes, 4), 0xFFFFFFFFu);
    EXPECT_EQ(test::wav_le32(bytes, 40), 0xFFFFFFDBu);
    storage.reset();
}

}  // namespace
}  // namespace qv
