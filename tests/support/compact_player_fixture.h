// A compact sequence player on a 24-voice synthesizer, as the game builds its
// music player, with a bank of two instruments loaded from a synthetic bank
// file: instrument 0 has a low sound (keys 0..59) and a high one (60..127),
// instrument 1 one sound over every key. Every envelope attacks over 1000 us
// at 127, decays over 2000 us to 100 and releases over 3000 us.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/audio_event_queue.h"
#include "tests/support/synth_fixture.h"

namespace qv::test {

class CompactPlayerTest : public SynthTest {
protected:
    static constexpr uint32_t kCsp = 0x80202000;
    static constexpr uint32_t kCspConfig = 0x80202100;
    static constexpr uint32_t kEvent = 0x80202200;  // scratch event for channel messages
    static constexpr uint32_t kSeq = 0x80202300;    // a sequence record tests fill themselves
    static constexpr uint32_t kBankFile = 0x80220000;
    static constexpr uint32_t kSampleTable = 0x00100000;  // ROM address of the sample data
    static constexpr float kDefaultTempo = 500000.0f;

    CompactPlayerTest();

    // alCSPNew with the game's configuration unless told otherwise.
    void make_player(int channels = 16, int events = 32, int voices = 24);
    uint32_t bank() const;
    uint32_t instrument(int i) const;
    uint32_t sound_of(int instrument_index, int sound) const;
    uint32_t chan(uint32_t channel) const { return read_u32(rdram_const(), kCsp + 0x60) + 16 * channel; }
    // The channel message in a compact MIDI event, handed to func_802D882C.
    void message(uint8_t status, uint8_t byte1, uint8_t byte2, uint32_t duration = 0);
    // One handler call; returns the microseconds it asks for.
    int32_t handle();
    // Bank and state written directly, as if their events had been handled.
    void set_bank() { write_u32(rdram(), kCsp + 0x20, bank()); }
    void set_playing() { write_s32(rdram(), kCsp + 0x2C, 1); }
    int32_t state() { return read_s32(rdram(), kCsp + 0x2C); }
    // The voice states in use, oldest first.
    std::vector<uint32_t> voices_in_use();
    std::vector<PendingEvent> pending() { return pending_events(rdram(), kCsp + 0x48); }

private:
    const uint8_t* rdram_const() const { return const_cast<CompactPlayerTest*>(this)->rdram(); }
};

}  // namespace qv::test
