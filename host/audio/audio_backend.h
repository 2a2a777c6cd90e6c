// The audio-output interface: a device that plays 16-bit stereo samples from a queue.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

struct AudioBackend {
    virtual ~AudioBackend() = default;
    // Opens the default playback device at `rate` Hz and starts it; true when a device plays.
    virtual bool open(uint32_t rate) = 0;
    virtual void close() = 0;
    virtual bool is_playing() = 0;
    // Bytes still queued in the device.
    virtual uint32_t queued_bytes() = 0;
    // Appends `count` signed 16-bit samples (left, right, left, ...); true when accepted.
    virtual bool queue(const int16_t* samples, uint64_t count) = 0;
};

}  // namespace qv
