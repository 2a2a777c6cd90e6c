#include "host/audio/audio_output_state.h"

#include <stdexcept>
#include <vector>

namespace qv {
namespace {
constexpr uint64_t kNsPerSecond = 1'000'000'000;
}

void AudioOutputState::lose_device(uint64_t now) {
    backend->close();
    device_open = false;
    last_time = now;
    remainder = 0;
    next_reopen = now + kAudioReopenDelayNs;
}

uint32_t AudioOutputState::advance_clock(uint64_t now) {
    if (device_open) {
        if (backend->is_playing()) {
            owed = backend->queued_bytes();
        } else {
            lose_device(now);
        }
    }
    if (device_open) return owed;

    if (now < last_time) throw std::logic_error("Audio clock moved backwards");
    const uint64_t elapsed = now - last_time;
    last_time = now;
    if (owed != 0 && rate != 0) {
        const uint64_t frames_owed = owed / 4;
        const uint64_t drain_time = (frames_owed * kNsPerSecond + rate - 1) / rate;
        if (elapsed < drain_time) {
            const uint64_t x = elapsed * rate + remainder;
            remainder = x % kNsPerSecond;
            const uint64_t played = x / kNsPerSecond;
            if (played < frames_owed) {
                owed -= static_cast<uint32_t>(played * 4);
                return owed;
            }
        }
        owed = 0;
    }
    remainder = 0;
    return owed;
}

bool AudioOutputState::reopen_device() {
    if (!backend->open(rate)) return false;
    if (owed != 0) {
        const std::vector<int16_t> silence(owed / 2, 0);
        if (!backend->queue(silence.data(), silence.size())) {
            backend->close();
            return false;
        }
    }
    device_open = true;
    return true;
}

void AudioOutputState::set_rate(uint32_t new_rate, uint64_t now) {
    if (new_rate == 0) throw std::invalid_argument("Audio sample rate must be positive");
    lose_device(now);
    rate = new_rate;
    owed = 0;
    if (backend->open(rate)) device_open = true;
}

}  // namespace qv
