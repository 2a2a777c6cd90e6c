#include "host/audio/audio_capture.h"

#include <stdexcept>
#include <vector>

namespace qv {
namespace {

void put_u16(std::vector<char>& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

void put_u32(std::vector<char>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void put_tag(std::vector<char>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

void write_u32_at(std::ofstream& stream, std::streamoff offset, uint32_t value) {
    std::vector<char> bytes;
    put_u32(bytes, value);
    stream.seekp(offset);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

AudioCapture& open_audio_capture(std::unique_ptr<AudioCapture>& storage, const std::string& path, uint32_t rate) {
    auto capture = std::make_unique<AudioCapture>();
    capture->stream.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
    std::vector<char> header;
    put_tag(header, "RIFF");
    put_u32(header, 36);
    put_tag(header, "WAVE");
    put_tag(header, "fmt ");
    put_u32(header, 16);
    put_u16(header, 1);  // PCM
    put_u16(header, 2);  // channels
    put_u32(header, rate);
    put_u32(header, rate * 4u);  // byte rate
    put_u16(header, 4);          // bytes per frame
    put_u16(header, 16);         // bits per sample
    put_tag(header, "data");
    put_u32(header, 0);
    if (capture->stream) capture->stream.write(header.data(), static_cast<std::streamsize>(header.size())).flush();
    if (!capture->stream) throw std::runtime_error("Cannot open audio capture");
    storage = std::move(capture);
    return *storage;
}

void append_audio_capture(AudioCapture& capture, const int16_t* samples, size_t count) {
    const uint64_t bytes = static_cast<uint64_t>(count) * 2;
    if (bytes > 0xFFFFFFDBull - capture.data_bytes) throw std::runtime_error("WAV capture exceeds RIFF size limit");
    std::vector<char> out;
    out.reserve(static_cast<size_t>(bytes));
    for (size_t i = 0; i < count; ++i) put_u16(out, static_cast<uint16_t>(samples[i]));
    capture.stream.write(out.data(), static_cast<std::streamsize>(out.size()));
    capture.data_bytes += static_cast<uint32_t>(bytes);
    if (!capture.stream) throw std::runtime_error("Cannot write audio capture");
    finalize_audio_capture(capture);
}

void finalize_audio_capture(AudioCapture& capture) {
    write_u32_at(capture.stream, 4, capture.data_bytes + 36);
    write_u32_at(capture.stream, 40, capture.data_bytes);
    capture.stream.seekp(0, std::ios::end);
    capture.stream.flush();
    if (!capture.stream) throw std::runtime_error("Cannot finalize audio capture");
}

}  // namespace qv
