// Synthetic instrument bank files and sequence directories, laid out as they
// come from the ROM: big-endian records whose pointer fields are offsets from
// the file's start (a wave table's base: from the start of its sample data),
// every flags byte 0. Each add_* call appends one record, 8-byte aligned, and
// returns its offset, to be used in the records that point at it.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace qv::test {

class BankFileBuilder {
public:
    struct Envelope {
        int32_t attack_time = 1000;
        int32_t decay_time = 2000;
        int32_t release_time = 3000;
        uint8_t attack_volume = 127;
        uint8_t decay_volume = 100;
    };
    struct KeyMap {
        uint8_t velocity_min = 0, velocity_max = 127;
        uint8_t key_min = 0, key_max = 127;
        uint8_t key_base = 60;
        int8_t detune = 0;
    };
    struct WaveTable {
        uint32_t base = 0;  // offset in the sample data
        int32_t len = 0;
        uint8_t type = 0;   // 0 ADPCM, 1 raw 16-bit
        uint32_t loop = 0;  // offset of the loop record, 0 for none
        uint32_t book = 0;  // ADPCM: offset of the codebook
    };
    struct Sound {
        uint32_t envelope = 0, key_map = 0, wavetable = 0;
        uint8_t sample_pan = 64, sample_volume = 127;
    };
    struct Instrument {
        uint8_t volume = 127, pan = 64, priority = 5;
        uint8_t trem_type = 0, trem_rate = 0, trem_depth = 0, trem_delay = 0;
        uint8_t vib_type = 0, vib_rate = 0, vib_depth = 0, vib_delay = 0;
        int16_t bend_range = 200;
        std::vector<uint32_t> sounds;  // offsets
    };

    // A file with room for `bank_count` bank entries (all 0 until add_bank fills them in order).
    explicit BankFileBuilder(int bank_count);

    uint32_t add_envelope(const Envelope& envelope);
    uint32_t add_key_map(const KeyMap& key_map);
    uint32_t add_adpcm_book(int32_t order, int32_t npredictors, const std::vector<int16_t>& coefficients);
    uint32_t add_adpcm_loop(uint32_t start, uint32_t end, uint32_t count, const std::array<int16_t, 16>& state = {});
    uint32_t add_raw_loop(uint32_t start, uint32_t end, uint32_t count);
    uint32_t add_wavetable(const WaveTable& wavetable);
    uint32_t add_sound(const Sound& sound);
    uint32_t add_instrument(const Instrument& instrument);
    // A bank with a percussion instrument (0 for none) and one entry per
    // program number (0 entries allowed); it fills the next bank entry.
    uint32_t add_bank(uint32_t percussion, const std::vector<uint32_t>& instruments);

    // One sound with an envelope, a full key map and a raw 16-bit wave table at sample offset 0.
    uint32_t add_plain_sound(int32_t sample_bytes = 64);

    void set_revision(int16_t revision) { revision_ = revision; }
    std::vector<uint8_t> bytes() const;

    static constexpr int16_t kRevision = 0x4231;
    // Offsets of the records' fields that tests look at.
    static constexpr uint32_t kBankArray = 0x4;

private:
    uint32_t begin_record();
    void u8(uint8_t value) { data_.push_back(value); }
    void u16(uint16_t value);
    void u32(uint32_t value);

    int bank_count_;
    int banks_added_ = 0;
    int16_t revision_ = kRevision;
    std::vector<uint8_t> data_;
};

// A sequence directory: per sequence its offset from the directory's base and its length.
std::vector<uint8_t> sequence_directory(const std::vector<std::pair<uint32_t, int32_t>>& sequences,
                                        int16_t revision = 0);

}  // namespace qv::test
