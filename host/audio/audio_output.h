// The audio output: takes the 16-bit stereo buffers the guest hands to the audio
// interface, applies volume and mute, queues them to the backend (or to the virtual clock
// while no device plays), refuses a third outstanding buffer, feeds the WAV capture and
// counts what it did for the "audio_summary" line.
//
// One instance serves the process (`audio_output()`, over the SDL backend); tests build
// their own over a fake backend and clock. Every member is guarded by `mutex`.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "host/audio/audio_backend.h"
#include "host/audio/audio_capture.h"
#include "host/audio/audio_output_state.h"
#include "runtime/runtime_callbacks.h"

namespace qv {

// Written by the settings code at start-up and whenever the settings change; read once per buffer.
extern std::atomic<int32_t> audio_volume;  // 0..100
extern std::atomic<bool> audio_mute;

using AudioClock = uint64_t (*)();  // steady time in nanoseconds
uint64_t steady_clock_ns();

class AudioOutput {
public:
    explicit AudioOutput(AudioBackend& backend, AudioClock clock = steady_clock_ns);

    // The runtime's three audio callbacks and the buffer check of its next-buffer bridge.
    void queue_samples(const int16_t* samples, size_t count);
    uint64_t frames_remaining();
    void set_frequency(uint32_t hz);
    bool can_accept_buffer();

    // The main loop's once-per-iteration check: advance the clock, reopen a closed device at
    // most once a second while the rate is known, report the output status.
    void check_device();
    // The open playback device went away.
    void device_removed();
    void device_removed_locked();
    // At exit: finalize and drop the capture, clear its path, print "audio_summary".
    void shutdown();

    void set_capture_path(std::string path);

    // Prints "audio_output_status" when availability changed; the mutex is held.
    void report_audio_output_status();

    std::mutex mutex;
    AudioOutputState state;
    AudioClock clock;

    std::string capture_path;
    std::unique_ptr<AudioCapture> capture;
    uint64_t accepted_total = 0;
    std::deque<uint64_t> pending;  // accepted total at the end of each buffer not yet played
    uint32_t summary_rate = 0;
    uint64_t buffers = 0;
    uint64_t frames = 0;
    uint64_t empty_queue_observations = 0;
    uint64_t rejected_buffers = 0;
    uint32_t max_queue_bytes = 0;
    int32_t peak = 0;
    bool status_reported = false;
    bool last_reported_availability = false;
    bool signal_reported = false;
    bool samples_reported = false;

private:
    // Drops the pending buffers the output has played past; returns the bytes played.
    uint64_t retire_played_buffers(uint32_t owed);
};

// The process's audio output, over `sdl_audio_backend()`.
AudioOutput& audio_output();

// The host side of the runtime's audio callbacks and the next-buffer check, on `audio_output()`.
// An exception raised inside (a capture file that cannot be opened or written, a bad volume, an
// odd sample count) ends the program with the fatal event naming it instead of leaving through
// a guest thread.
void queue_audio_samples(int16_t* samples, size_t count);
uint64_t audio_frames_remaining();
void audio_set_frequency(uint32_t hz);
bool audio_can_accept_buffer();

// The set the main program hands to the runtime's callback registration.
guestos::AudioCallbacks audio_callbacks();

// Main-program hooks on `audio_output()`.
void audio_device_check();
// SDL's audio-device-removed event: acts only for a playback device that is the open one.
void audio_device_removed(uint32_t device_id, bool is_capture);
void audio_shutdown();

}  // namespace qv
