// Synthetic music data: compact sequences (interleaved tracks with note
// durations, repeat codes and loop markers) and single-track Standard MIDI
// Files, as the game's sequence readers read them.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace qv::test {

// A variable-length quantity: 7 bits per byte, most significant group first,
// bit 7 set on every byte but the last.
std::vector<uint8_t> variable_length(uint32_t value);

// One track of a compact sequence, written in order: the delta before the
// first event, then events each followed by the delta to the next (end() is
// followed by nothing). Positions are byte offsets in the track as stored.
class CompactTrack {
public:
    CompactTrack& delta(uint32_t ticks);
    // A channel message with a new status; note-ons take note_on().
    CompactTrack& message(uint8_t status, uint8_t byte1, uint8_t byte2);
    CompactTrack& message(uint8_t status, uint8_t byte1);  // program change, channel pressure
    CompactTrack& note_on(uint8_t channel, uint8_t key, uint8_t velocity, uint32_t duration);
    CompactTrack& tempo(uint32_t microseconds_per_quarter);
    CompactTrack& end();
    CompactTrack& loop_start();
    // A loop end whose reading resumes at `resume_at` (a position of this track).
    CompactTrack& loop_end(uint8_t loop_count, uint8_t current_count, uint32_t resume_at);
    // The repeat code standing for `len` bytes that begin `distance` bytes before it.
    CompactTrack& repeat(uint16_t distance, uint8_t len);
    // Bytes as given (data bytes under running status, codes, anything).
    CompactTrack& raw(std::initializer_list<uint8_t> bytes);
    CompactTrack& var_len(uint32_t value);

    uint32_t position() const { return static_cast<uint32_t>(bytes_.size()); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// Compact sequence data: sixteen track offsets (0 for a missing track), the
// division (ticks per quarter note), then the tracks in index order.
class CompactSequenceBuilder {
public:
    explicit CompactSequenceBuilder(uint32_t division) : division_(division) {}

    CompactTrack& track(int index);  // made on first use
    std::vector<uint8_t> bytes() const;
    // Offset of track i's data from the start of the sequence (valid once every track is made).
    uint32_t track_offset(int index) const;

    static constexpr uint32_t kHeaderSize = 0x44;

private:
    uint32_t division_;
    std::array<std::optional<CompactTrack>, 16> tracks_;
};

// The events of one MIDI track: each a delta, then the event's bytes.
class MidiTrack {
public:
    MidiTrack& event(uint32_t delta, std::initializer_list<uint8_t> bytes);
    MidiTrack& tempo(uint32_t delta, uint32_t microseconds_per_quarter);
    MidiTrack& end(uint32_t delta);

    uint32_t position() const { return static_cast<uint32_t>(bytes_.size()); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// A Standard MIDI File of one track. The header fields can be set to wrong
// values for tests of a reader's header checks.
struct MidiFileBuilder {
    uint32_t header_chunk = 0x4D546864;  // "MThd"
    uint32_t header_length = 6;
    uint16_t format = 0;
    uint16_t track_count = 1;
    uint16_t division = 480;
    uint32_t track_chunk = 0x4D54726B;  // "MTrk"
    MidiTrack track;

    std::vector<uint8_t> bytes() const;

    // Where the track's first event lies in bytes().
    static constexpr uint32_t kTrackStart = 22;
};

}  // namespace qv::test
