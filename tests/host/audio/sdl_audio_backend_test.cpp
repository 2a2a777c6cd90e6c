#include "host/audio/sdl_audio_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "host/audio/audio_output.h"

namespace qv {
namespace {

// The real backend on SDL's dummy driver, so no sound card is needed.
TEST(SDLAudioBackendTest, DummyDriverSmoke) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    {
        SDLAudioBackend backend;
        EXPECT_FALSE(backend.is_playing());
        EXPECT_EQ(backend.queued_bytes(), 0u);
        const std::vector<int16_t> samples(1024, 100);
        EXPECT_FALSE(backend.queue(samples.data(), samples.size()));

        ASSERT_TRUE(backend.open(22050)) << SDL_GetError();
        EXPECT_NE(backend.device_id(), 0u);
        EXPECT_TRUE(backend.is_playing());
        EXPECT_TRUE(backend.queue(samples.data(), samples.size()));
        EXPECT_LE(backend.queued_bytes(), 2048u);

        // The audio output over it.
        testing::internal::CaptureStderr();
        AudioOutput out(backend);
        out.set_frequency(48000);
        out.queue_samples(samples.data(), samples.size());
        EXPECT_TRUE(out.state.device_open);
        EXPECT_LE(out.frames_remaining(), 512u);
        const std::string events = testing::internal::GetCapturedStderr();
        EXPECT_NE(events.find("{\"event\":\"audio_output_status\",\"available\":true}\n"), std::string::npos);

        backend.close();
        EXPECT_EQ(backend.device_id(), 0u);
        EXPECT_FALSE(backend.is_playing());
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
}  // namespace qv
