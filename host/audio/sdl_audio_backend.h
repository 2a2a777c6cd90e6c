// The audio-output interface over an SDL audio device in queue mode.
#pragma once

#include "host/audio/audio_backend.h"

namespace qv {

class SDLAudioBackend final : public AudioBackend {
public:
    ~SDLAudioBackend() override;

    bool open(uint32_t rate) override;
    void close() override;
    bool is_playing() override;
    uint32_t queued_bytes() override;
    bool queue(const int16_t* samples, uint64_t count) override;

    // The SDL device id; 0 when no device is open.
    uint32_t device_id() const { return device_; }

private:
    uint32_t device_ = 0;
};

// The process's one SDL backend, the one the audio output plays through.
SDLAudioBackend& sdl_audio_backend();

}  // namespace qv
