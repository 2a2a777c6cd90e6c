// Capture of the audio output to a 16-bit stereo PCM RIFF/WAVE file, valid after every buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace qv {

struct AudioCapture {
    std::ofstream stream;
    uint32_t data_bytes = 0;
};

// Creates (or truncates) the file at `path`, writes the 44-byte header with empty sizes and
// keeps the writer in `storage`. Raises std::runtime_error "Cannot open audio capture";
// `storage` then stays empty.
AudioCapture& open_audio_capture(std::unique_ptr<AudioCapture>& storage, const std::string& path, uint32_t rate);

// Appends `count` samples, each low byte first, then rewrites the header sizes.
void append_audio_capture(AudioCapture& capture, const int16_t* samples, size_t count);

// Rewrites both header sizes, returns to the end of the file and flushes.
void finalize_audio_capture(AudioCapture& capture);

}  // namespace qv
