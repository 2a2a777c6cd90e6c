#include "tests/support/sequence_builders.h"

#include <stdexcept>

namespace qv::test {

namespace {

void append_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void append_u16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

std::vector<uint8_t> variable_length(uint32_t value) {
    std::vector<uint8_t> groups{static_cast<uint8_t>(value & 0x7F)};
    for (value >>= 7; value != 0; value >>= 7)
        groups.insert(groups.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    return groups;
}

CompactTrack& CompactTrack::delta(uint32_t ticks) { return var_len(ticks); }

CompactTrack& CompactTrack::message(uint8_t status, uint8_t byte1, uint8_t byte2) {
    return raw({status, byte1, byte2});
}

CompactTrack& CompactTrack::message(uint8_t status, uint8_t byte1) { return raw({status, byte1}); }

CompactTrack& CompactTrack::note_on(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t duration) {
    raw({static_cast<uint8_t>(0x90 | (channel & 0x0F)), key, velocity});
    return var_len(duration);
}

CompactTrack& CompactTrack::tempo(uint32_t microseconds_per_quarter) {
    return raw({0xFF, 0x51, static_cast<uint8_t>(microseconds_per_quarter >> 16),
                static_cast<uint8_t>(microseconds_per_quarter >> 8), static_cast<uint8_t>(microseconds_per_quarter)});
}

CompactTrack& CompactTrack::end() { return raw({0xFF, 0x2F}); }

CompactTrack& CompactTrack::loop_start() { return raw({0xFF, 0x2E, 0x00, 0xFF}); }

CompactTrack& CompactTrack::loop_end(uint8_t loop_count, uint8_t current_count, uint32_t resume_at) {
    // The distance counts back from the end of the six bytes after 0xFF 0x2D.
    const uint32_t distance = position() + 8 - resume_at;
    raw({0xFF, 0x2D, loop_count, current_count});
    append_u32(bytes_, distance);
    return *this;
}

CompactTrack& CompactTrack::repeat(uint16_t distance, uint8_t len) {
    if (len == 0 || (distance >> 8) == 0xFE) throw std::invalid_argument("not a repeat code");
    return raw({0xFE, static_cast<uint8_t>(distance >> 8), static_cast<uint8_t>(distance), len});
}

CompactTrack& CompactTrack::raw(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

CompactTrack& CompactTrack::var_len(uint32_t value) {
    append(bytes_, variable_length(value));
    return *this;
}

CompactTrack& CompactSequenceBuilder::track(int index) {
    std::optional<CompactTrack>& slot = tracks_.at(static_cast<size_t>(index));
    if (!slot) slot.emplace();
    return *slot;
}

uint32_t CompactSequenceBuilder::track_offset(int index) const {
    if (!tracks_.at(static_cast<size_t>(index))) return 0;
    uint32_t offset = kHeaderSize;
    for (int i = 0; i < index; ++i) {
        if (tracks_[static_cast<size_t>(i)])
            offset += static_cast<uint32_t>(tracks_[static_cast<size_t>(i)]->bytes().size());
    }
    return offset;
}

std::vector<uint8_t> CompactSequenceBuilder::bytes() const {
    std::vector<uint8_t> out;
    for (int i = 0; i < 16; ++i) append_u32(out, track_offset(i));
    append_u32(out, division_);
    for (const std::optional<CompactTrack>& track : tracks_) {
        if (track) append(out, track->bytes());
    }
    return out;
}

MidiTrack& MidiTrack::event(uint32_t delta, std::initializer_list<uint8_t> bytes) {
    append(bytes_, variable_length(delta));
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

MidiTrack& MidiTrack::tempo(uint32_t delta, uint32_t microseconds_per_quarter) {
    return event(delta,
                 {0xFF, 0x51, 0x03, static_cast<uint8_t>(microseconds_per_quarter >> 16),
                  static_cast<uint8_t>(microseconds_per_quarter >> 8), static_cast<uint8_t>(microseconds_per_quarter)});
}

MidiTrack& MidiTrack::end(uint32_t delta) { return event(delta, {0xFF, 0x2F, 0x00}); }

std::vector<uint8_t> MidiFileBuilder::bytes() const {
    std::vector<uint8_t> out;
    append_u32(out, header_chunk);
    append_u32(out, header_length);
    append_u16(out, format);
    append_u16(out, track_count);
    append_u16(out, division);
    append_u32(out, track_chunk);
    append_u32(out, static_cast<uint32_t>(track.bytes().size()));
    append(out, track.bytes());
    return out;
}

}  // namespace qv::test
