// A recording audio backend and a settable clock for the audio output's tests.
#pragma once

#include <cstdint>
#include <vector>

#include "host/audio/audio_backend.h"

namespace qv::test {

struct FakeAudioBackend final : AudioBackend {
    bool can_open = true;  // open() succeeds
    bool playing = true;   // an open device reports playing
    bool accepts = true;   // queue() succeeds on an open device
    bool is_open = false;
    uint32_t device_queue = 0;  // bytes the device still has to play
    std::vector<uint32_t> open_rates;
    int closes = 0;
    std::vector<std::vector<int16_t>> blocks;

    bool open(uint32_t rate) override {
        open_rates.push_back(rate);
        is_open = can_open;
        device_queue = 0;
        return is_open;
    }
    void close() override {
        ++closes;
        is_open = false;
        device_queue = 0;
    }
    bool is_playing() override { return is_open && playing; }
    uint32_t queued_bytes() override { return is_open ? device_queue : 0; }
    bool queue(const int16_t* samples, uint64_t count) override {
        if (!is_open || !accepts) return false;
        blocks.emplace_back(samples, samples + count);
        device_queue += static_cast<uint32_t>(count * 2);
        return true;
    }
};

// Steady time for an AudioOutput under test, in nanoseconds.
inline uint64_t fake_now = 0;
inline uint64_t fake_clock() { return fake_now; }

}  // namespace qv::test
