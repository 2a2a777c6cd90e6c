#include "host/audio/sdl_audio_backend.h"

#include <SDL.h>

namespace qv {

SDLAudioBackend::~SDLAudioBackend() { close(); }

bool SDLAudioBackend::open(uint32_t rate) {
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(rate);
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = 512;
    wanted.callback = nullptr;  // queue mode
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
    return device_ != 0;
}

void SDLAudioBackend::close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

bool SDLAudioBackend::is_playing() { return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING; }

uint32_t SDLAudioBackend::queued_bytes() { return device_ != 0 ? SDL_GetQueuedAudioSize(device_) : 0; }

bool SDLAudioBackend::queue(const int16_t* samples, uint64_t count) {
    if (device_ == 0) return false;
    return SDL_QueueAudio(device_, samples, static_cast<Uint32>(count * 2)) == 0;
}

SDLAudioBackend& sdl_audio_backend() {
    // Never destroyed: SDL may already be shut down when static destructors run.
    static SDLAudioBackend* backend = new SDLAudioBackend();
    return *backend;
}

}  // namespace qv
