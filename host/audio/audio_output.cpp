#include "host/audio/audio_output.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>
#include <vector>

#include "core/events/event_text.h"
#include "core/events/fatal_event.h"
#include "host/audio/sdl_audio_backend.h"

namespace qv {

std::atomic<int32_t> audio_volume{100};
std::atomic<bool> audio_mute{false};

uint64_t steady_clock_ns() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

namespace {

void print_event(const std::string& line) { write_event_line(line, false); }

int32_t magnitude(int16_t sample) { return sample < 0 ? -static_cast<int32_t>(sample) : sample; }

}  // namespace

AudioOutput::AudioOutput(AudioBackend& backend, AudioClock clock_source) : clock(clock_source) {
    state.backend = &backend;
}

void AudioOutput::report_audio_output_status() {
    if (status_reported && state.device_open == last_reported_availability) return;
    print_event(
        format_text("{\"event\":\"audio_output_status\",\"available\":%s}\n", state.device_open ? "true" : "false"));
    status_reported = true;
    last_reported_availability = state.device_open;
}

uint64_t AudioOutput::retire_played_buffers(uint32_t owed) {
    if (owed > accepted_total) throw std::logic_error("Audio queue accounting mismatch");
    const uint64_t played = accepted_total - owed;
    while (!pending.empty() && pending.front() <= played) pending.pop_front();
    return played;
}

bool AudioOutput::can_accept_buffer() {
    std::lock_guard lock(mutex);
    const uint32_t owed = state.advance_clock(clock());
    retire_played_buffers(owed);
    const bool answer = pending.size() < 2;
    report_audio_output_status();
    if (!answer) ++rejected_buffers;
    return answer;
}

uint64_t AudioOutput::frames_remaining() {
    std::lock_guard lock(mutex);
    const uint32_t owed = state.advance_clock(clock());
    report_audio_output_status();
    const uint64_t played = retire_played_buffers(owed);
    return pending.empty() ? 0 : (pending.front() - played) / 4;
}

void AudioOutput::set_frequency(uint32_t hz) {
    std::lock_guard lock(mutex);
    accepted_total = 0;
    std::deque<uint64_t>().swap(pending);
    summary_rate = hz;
    state.set_rate(hz, clock());
    report_audio_output_status();
    print_event(format_text("{\"event\":\"audio_frequency\",\"hz\":%u}\n", hz));
}

void AudioOutput::queue_samples(const int16_t* samples, size_t count) {
    std::lock_guard lock(mutex);
    if (count % 2 != 0) throw std::invalid_argument("Incomplete stereo frame");

    // Guest RAM keeps each 32-bit word in host order, so the right sample of a frame comes
    // first in host memory: exchange the halves to put the left one first.
    std::vector<int16_t> out(count);
    for (size_t i = 0; i + 1 < count; i += 2) {
        out[i] = samples[i + 1];
        out[i + 1] = samples[i];
    }

    const bool muted = audio_mute.load();
    const int32_t volume = audio_volume.load();
    if (static_cast<uint32_t>(volume) > 100) throw std::invalid_argument("Invalid output volume");
    for (int16_t& sample : out) sample = muted ? int16_t{0} : static_cast<int16_t>(sample * volume / 100);

    const uint64_t now = clock();
    const uint32_t owed_before = state.advance_clock(now);
    if (buffers > 0 && owed_before == 0) ++empty_queue_observations;

    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw std::invalid_argument("Invalid stereo PCM size");
    }
    const uint32_t bytes = static_cast<uint32_t>(count * 2);
    if (static_cast<uint64_t>(owed_before) + bytes > std::numeric_limits<uint32_t>::max()) {
        throw std::overflow_error("Audio queue overflow");
    }
    if (state.device_open && !state.backend->queue(out.data(), out.size())) state.lose_device(now);
    state.owed += bytes;

    report_audio_output_status();

    accepted_total += bytes;
    pending.push_back(accepted_total);
    ++buffers;
    frames += count / 2;
    const uint64_t arriving = static_cast<uint64_t>(owed_before) + bytes;
    if (arriving > max_queue_bytes) {
        max_queue_bytes = static_cast<uint32_t>(std::min<uint64_t>(arriving, std::numeric_limits<uint32_t>::max()));
    }
    for (int16_t sample : out) peak = std::max(peak, magnitude(sample));

    if (!capture_path.empty()) {
        if (!capture) open_audio_capture(capture, capture_path, summary_rate);
        append_audio_capture(*capture, out.data(), out.size());
    }

    if (!signal_reported) {
        int32_t raw_peak = 0;
        for (size_t i = 0; i < count; ++i) raw_peak = std::max(raw_peak, magnitude(samples[i]));
        if (raw_peak != 0) {
            print_event(format_text("{\"event\":\"audio_signal\",\"peak\":%d,\"samples\":%zu}\n", raw_peak, count));
            signal_reported = true;
        }
    }
    if (!samples_reported) {
        print_event(format_text("{\"event\":\"audio_samples\",\"count\":%zu}\n", count));
        samples_reported = true;
    }
}

void AudioOutput::check_device() {
    std::lock_guard lock(mutex);
    const uint64_t now = clock();
    state.advance_clock(now);
    if (!state.device_open && state.rate != 0 && now >= state.next_reopen) {
        state.next_reopen = now + kAudioReopenDelayNs;
        state.reopen_device();
    }
    report_audio_output_status();
}

void AudioOutput::device_removed() {
    std::lock_guard lock(mutex);
    device_removed_locked();
}

void AudioOutput::device_removed_locked() {
    if (state.device_open) state.lose_device(clock());
    report_audio_output_status();
}

void AudioOutput::set_capture_path(std::string path) {
    std::lock_guard lock(mutex);
    capture_path = std::move(path);
}

void AudioOutput::shutdown() {
    std::lock_guard lock(mutex);
    if (capture) {
        finalize_audio_capture(*capture);
        capture.reset();
    }
    capture_path.clear();
    print_event(format_text("{\"event\":\"audio_summary\",\"hz\":%u,\"buffers\":%" PRIu64 ",\"frames\":%" PRIu64
                            ",\"peak\":%d,\"empty_queue_observations\":%" PRIu64 ",\"rejected_buffers\":%" PRIu64
                            ",\"max_queue_bytes\":%u}\n",
                            summary_rate, buffers, frames, peak, empty_queue_observations, rejected_buffers,
                            max_queue_bytes));
}

AudioOutput& audio_output() {
    static AudioOutput* output = new AudioOutput(sdl_audio_backend());
    return *output;
}

namespace {

// The callbacks run on guest and runtime threads, where an escaping exception would
// terminate without a word: report it as the fatal event instead.
template <typename Body>
auto guarded(Body body) {
    try {
        return body();
    } catch (const std::exception& error) {
        fatal_event(error.what(), 0);
    }
}

}  // namespace

void queue_audio_samples(int16_t* samples, size_t count) {
    guarded([&] { audio_output().queue_samples(samples, count); });
}
uint64_t audio_frames_remaining() {
    return guarded([] { return audio_output().frames_remaining(); });
}
void audio_set_frequency(uint32_t hz) {
    guarded([&] { audio_output().set_frequency(hz); });
}
bool audio_can_accept_buffer() {
    return guarded([] { return audio_output().can_accept_buffer(); });
}

guestos::AudioCallbacks audio_callbacks() { return {queue_audio_samples, audio_frames_remaining, audio_set_frequency}; }

void audio_device_check() {
    guarded([] { audio_output().check_device(); });
}

void audio_device_removed(uint32_t device_id, bool is_capture) {
    if (is_capture || device_id == 0) return;
    guarded([&] {
        AudioOutput& output = audio_output();
        std::lock_guard lock(output.mutex);
        if (device_id == sdl_audio_backend().device_id()) output.device_removed_locked();
    });
}

void audio_shutdown() {
    guarded([] { audio_output().shutdown(); });
}

}  // namespace qv
