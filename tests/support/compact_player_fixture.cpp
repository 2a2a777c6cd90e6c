#include "tests/support/compact_player_fixture.h"

#include "tests/support/audio_bank_builder.h"
#include "translated/libaudio/audio_records.h"

namespace qv::test {

using namespace al;

CompactPlayerTest::CompactPlayerTest() {
    build(24);
    write_f32(rdram(), 0x8030DD94, kDefaultTempo);
    BankFileBuilder file(1);
    const uint32_t envelope = file.add_envelope({});
    const uint32_t low_keys = file.add_key_map({.key_min = 0, .key_max = 59, .key_base = 60});
    const uint32_t high_keys = file.add_key_map({.key_min = 60, .key_max = 127, .key_base = 60});
    const uint32_t all_keys = file.add_key_map({});
    const uint32_t wave = file.add_wavetable({.base = 0, .len = 0x200, .type = ALWaveTable::kRaw16});
    const uint32_t low = file.add_sound({.envelope = envelope, .key_map = low_keys, .wavetable = wave});
    const uint32_t high = file.add_sound({.envelope = envelope, .key_map = high_keys, .wavetable = wave, .sample_volume = 100});
    const uint32_t plain = file.add_sound({.envelope = envelope, .key_map = all_keys, .wavetable = wave});
    const uint32_t split = file.add_instrument({.sounds = {low, high}});
    const uint32_t single = file.add_instrument({.volume = 100, .pan = 30, .priority = 7, .bend_range = 1200, .sounds = {plain}});
    file.add_bank(0, {split, single});
    seed_bytes(kBankFile, file.bytes());
    call_guest(rdram(), ctx(), alBnkfNew, kBankFile, kSampleTable);
}

void CompactPlayerTest::make_player(int channels, int events, int voices) {
    write_s32(rdram(), kCspConfig + ALSeqpConfig::maxVoices, voices);
    write_s32(rdram(), kCspConfig + ALSeqpConfig::maxEvents, events);
    write_u8(rdram(), kCspConfig + ALSeqpConfig::maxChannels, static_cast<uint8_t>(channels));
    write_u32(rdram(), kCspConfig + ALSeqpConfig::heap, kHeap);
    call_guest(rdram(), ctx(), alCSPNew, kCsp, kCspConfig);
}

uint32_t CompactPlayerTest::bank() const { return read_u32(rdram_const(), kBankFile + ALBankFile::bankArray); }

uint32_t CompactPlayerTest::instrument(int i) const {
    return read_u32(rdram_const(), bank() + ALBank::instArray + 4 * static_cast<uint32_t>(i));
}

uint32_t CompactPlayerTest::sound_of(int instrument_index, int sound) const {
    return read_u32(rdram_const(), instrument(instrument_index) + ALInstrument::soundArray + 4 * static_cast<uint32_t>(sound));
}

void CompactPlayerTest::message(uint8_t status, uint8_t byte1, uint8_t byte2, uint32_t duration) {
    fill_guest(rdram(), kEvent, 0, ALEvent::kSize);
    write_s16(rdram(), kEvent + ALEvent::type, AL_SEQ_MIDI_EVT);
    write_u8(rdram(), kEvent + ALEvent::midi_msg::status, status);
    write_u8(rdram(), kEvent + ALEvent::midi_msg::byte1, byte1);
    write_u8(rdram(), kEvent + ALEvent::midi_msg::byte2, byte2);
    write_u32(rdram(), kEvent + ALEvent::midi_msg::duration, duration);
    call_guest(rdram(), ctx(), func_802D882C, kEvent, kCsp);
}

int32_t CompactPlayerTest::handle() {
    call_guest(rdram(), ctx(), func_802D905C, kCsp);
    return result_s32(ctx());
}

std::vector<uint32_t> CompactPlayerTest::voices_in_use() {
    std::vector<uint32_t> states;
    for (uint32_t vs = read_u32(rdram(), kCsp + ALCSPlayer::vAllocHead); vs != 0; vs = read_u32(rdram(), vs)) {
        states.push_back(vs);
    }
    return states;
}

}  // namespace qv::test
