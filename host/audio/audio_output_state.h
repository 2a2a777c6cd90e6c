// The device and playback-clock part of the audio output. While a device plays, the bytes
// still owed follow its queue; while none does, a virtual clock drains them at rate x 4
// bytes per second so the guest sees the audio interface run at the right pace.
#pragma once

#include <cstdint>

#include "host/audio/audio_backend.h"

namespace qv {

inline constexpr uint64_t kAudioReopenDelayNs = 1'000'000'000;

struct AudioOutputState {
    AudioBackend* backend = nullptr;
    uint32_t rate = 0;         // Hz; 0 until the first frequency is set
    uint32_t owed = 0;         // bytes handed to the output and not yet played
    uint64_t last_time = 0;    // steady clock (ns) of the last clock advance
    uint64_t remainder = 0;    // leftover of elapsed ns x rate, below 1e9
    uint64_t next_reopen = 0;  // no reopen is tried before this time (ns)
    bool device_open = false;

    // Brings `owed` up to `now` and returns it. Raises std::logic_error "Audio clock moved backwards".
    uint32_t advance_clock(uint64_t now);
    // Opens the device again and queues silence for the bytes still owed.
    bool reopen_device();
    // Restarts output at `rate`. Raises std::invalid_argument "Audio sample rate must be positive".
    void set_rate(uint32_t new_rate, uint64_t now);
    // The device stopped or went away: close it, run the virtual clock from `now`, retry later.
    void lose_device(uint64_t now);
};

}  // namespace qv
