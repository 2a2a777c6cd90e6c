#include "tests/support/audio_bank_builder.h"

#include <stdexcept>

#include "tests/support/big_endian_bytes.h"

namespace qv::test {

BankFileBuilder::BankFileBuilder(int bank_count) : bank_count_(bank_count) {
    if (bank_count < 0) throw std::invalid_argument("negative bank count");
    data_.assign(4 + 4 * static_cast<size_t>(bank_count), 0);
}

void BankFileBuilder::u16(uint16_t value) {
    u8(static_cast<uint8_t>(value >> 8));
    u8(static_cast<uint8_t>(value));
}

void BankFileBuilder::u32(uint32_t value) {
    u16(static_cast<uint16_t>(value >> 16));
    u16(static_cast<uint16_t>(value));
}

uint32_t BankFileBuilder::begin_record() {
    while (data_.size() % 8 != 0) data_.push_back(0);
    return static_cast<uint32_t>(data_.size());
}

uint32_t BankFileBuilder::add_envelope(const Envelope& envelope) {
    const uint32_t at = begin_record();
    u32(static_cast<uint32_t>(envelope.attack_time));
    u32(static_cast<uint32_t>(envelope.decay_time));
    u32(static_cast<uint32_t>(envelope.release_time));
    u8(envelope.attack_volume);
    u8(envelope.decay_volume);
    return at;
}

uint32_t BankFileBuilder::add_key_map(const KeyMap& key_map) {
    const uint32_t at = begin_record();
    u8(key_map.velocity_min);
    u8(key_map.velocity_max);
    u8(key_map.key_min);
    u8(key_map.key_max);
    u8(key_map.key_base);
    u8(static_cast<uint8_t>(key_map.detune));
    return at;
}

uint32_t BankFileBuilder::add_adpcm_book(int32_t order, int32_t npredictors, const std::vector<int16_t>& coefficients) {
    const uint32_t at = begin_record();
    u32(static_cast<uint32_t>(order));
    u32(static_cast<uint32_t>(npredictors));
    for (int16_t c : coefficients) u16(static_cast<uint16_t>(c));
    return at;
}

uint32_t BankFileBuilder::add_adpcm_loop(uint32_t start, uint32_t end, uint32_t count,
                                         const std::array<int16_t, 16>& state) {
    const uint32_t at = begin_record();
    u32(start);
    u32(end);
    u32(count);
    for (int16_t s : state) u16(static_cast<uint16_t>(s));
    return at;
}

uint32_t BankFileBuilder::add_raw_loop(uint32_t start, uint32_t end, uint32_t count) {
    const uint32_t at = begin_record();
    u32(start);
    u32(end);
    u32(count);
    return at;
}

uint32_t BankFileBuilder::add_wavetable(const WaveTable& wavetable) {
    const uint32_t at = begin_record();
    u32(wavetable.base);
    u32(static_cast<uint32_t>(wavetable.len));
    u8(wavetable.type);
    u8(0);  // flags
    u16(0);
    u32(wavetable.loop);
    u32(wavetable.book);
    return at;
}

uint32_t BankFileBuilder::add_sound(const Sound& sound) {
    const uint32_t at = begin_record();
    u32(sound.envelope);
    u32(sound.key_map);
    u32(sound.wavetable);
    u8(sound.sample_pan);
    u8(sound.sample_volume);
    u8(0);  // flags
    return at;
}

uint32_t BankFileBuilder::add_instrument(const Instrument& instrument) {
    const uint32_t at = begin_record();
    u8(instrument.volume);
    u8(instrument.pan);
    u8(instrument.priority);
    u8(0);  // flags
    u8(instrument.trem_type);
    u8(instrument.trem_rate);
    u8(instrument.trem_depth);
    u8(instrument.trem_delay);
    u8(instrument.vib_type);
    u8(instrument.vib_rate);
    u8(instrument.vib_depth);
    u8(instrument.vib_delay);
    u16(static_cast<uint16_t>(instrument.bend_range));
    u16(static_cast<uint16_t>(instrument.sounds.size()));
    for (uint32_t sound : instrument.sounds) u32(sound);
    return at;
}

uint32_t BankFileBuilder::add_bank(uint32_t percussion, const std::vector<uint32_t>& instruments) {
    if (banks_added_ >= bank_count_) throw std::out_of_range("more banks than the file has entries for");
    const uint32_t at = begin_record();
    u16(static_cast<uint16_t>(instruments.size()));
    u8(0);  // flags
    u8(0);
    u32(0);
    u32(percussion);
    for (uint32_t instrument : instruments) u32(instrument);
    put_u32(data_, kBankArray + 4 * static_cast<size_t>(banks_added_++), at);
    return at;
}

uint32_t BankFileBuilder::add_plain_sound(int32_t sample_bytes) {
    Sound sound;
    sound.envelope = add_envelope({});
    sound.key_map = add_key_map({});
    sound.wavetable = add_wavetable({.base = 0, .len = sample_bytes, .type = 1});
    return add_sound(sound);
}

std::vector<uint8_t> BankFileBuilder::bytes() const {
    std::vector<uint8_t> file = data_;
    put_u16(file, 0, static_cast<uint16_t>(revision_));
    put_u16(file, 2, static_cast<uint16_t>(bank_count_));
    return file;
}

std::vector<uint8_t> sequence_directory(const std::vector<std::pair<uint32_t, int32_t>>& sequences, int16_t revision) {
    std::vector<uint8_t> directory(4 + 8 * sequences.size(), 0);
    put_u16(directory, 0, static_cast<uint16_t>(revision));
    put_u16(directory, 2, static_cast<uint16_t>(sequences.size()));
    for (size_t i = 0; i < sequences.size(); ++i) {
        put_u32(directory, 4 + 8 * i, sequences[i].first);
        put_u32(directory, 8 + 8 * i, static_cast<uint32_t>(sequences[i].second));
    }
    return directory;
}

}  // namespace qv::test
