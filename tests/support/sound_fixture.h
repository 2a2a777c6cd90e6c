// The game's sound player built in guest memory by its constructor over the
// audio heap, with a synthetic sound-effect bank (one instrument whose sounds
// are the sound ids from 1) and the synthesizer calls recorded by a
// CallRecorder: a voice is granted unless a test scripts alSynAllocVoice.
// Time is the due time of the event the player handles; step() runs the
// handler once and moves the time on by the delta it returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"

namespace qv::test {

class SoundTest : public GuestTest {
public:
    static constexpr uint32_t kHeap = 0x80367718;
    static constexpr uint32_t kPlayer = 0x80200000;  // the SoundPlayer record
    static constexpr uint32_t kSynth = 0x80201000;   // the synthesizer the player is given
    static constexpr uint32_t kBank = 0x80202000;
    static constexpr uint32_t kInstrument = 0x80202100;
    static constexpr uint32_t kSounds = 0x80202400;     // 16 bytes per sound id
    static constexpr uint32_t kEnvelopes = 0x80203000;  // 16 bytes per sound id
    static constexpr uint32_t kKeyMaps = 0x80204000;    // 8 bytes per sound id
    static constexpr uint32_t kWaves = 0x80205000;      // 32 bytes per sound id
    static constexpr uint32_t kHandle = 0x80206000;     // a caller's handle word
    static constexpr uint32_t kConfig = 0x80206100;

    struct Sound {
        int32_t attack = 1000, decay = 2000, release = 3000;
        uint8_t attack_volume = 127, decay_volume = 100;
        int next = 0;           // the chain's next id (velocityMin and keyMin's top bits)
        uint8_t delay = 0;      // velocityMax, in 1/30 s
        uint8_t group = 0;      // keyMin's low bits
        uint8_t key_max = 0;    // effect level (low bits) and flags (high bits)
        uint8_t key_base = 60;
        int8_t detune = 0;
        uint8_t pan = 64, volume = 127;
    };
    // One pending event of the player: its type, absolute time from now, instance and parameter.
    struct Queued {
        int16_t type;
        int32_t time;
        uint32_t inst;
        uint32_t param;
        bool operator==(const Queued&) const = default;
    };

protected:
    SoundTest();

    // The player's constructor with the start-up's configuration unless told otherwise.
    void build(int instances = 32, int events = 64, int limit = 8);
    void add_sound(int id, const Sound& sound);
    uint32_t sound(int id) const { return kSounds + 16 * static_cast<uint32_t>(id - 1); }
    uint32_t inst(int i) const;
    uint32_t voice(int i) const { return inst(i) + 0x0C; }

    uint32_t play(int id, uint32_t handle = 0);
    std::vector<Queued> queued();
    // Runs the handler once (noting the time in the call list); returns the delta it returns.
    int32_t step();
    // Steps until the time reaches `time`.
    void run_to(int32_t time);
    int32_t now() const { return now_; }

    uint8_t state(int i) { return read_u8(rdram(), inst(i) + 0x3F); }
    uint8_t flags(int i) { return read_u8(rdram(), inst(i) + 0x3E); }
    int16_t voice_count() { return read_s16(rdram(), 0x802E8CF0); }

    CallRecorder calls;

private:
    int sounds_ = 0;
    int32_t now_ = 0;
};

}  // namespace qv::test
