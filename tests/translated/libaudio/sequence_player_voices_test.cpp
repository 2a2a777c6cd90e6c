// Channel messages on a compact player with the fixture's bank: notes and
// their voice states, the sustain pedal, pitch bend, program changes, pan,
// and the channel set-up from a bank.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/audio_bank_builder.h"
#include "tests/support/compact_player_fixture.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using namespace al;

class SequencePlayerVoicesTest : public test::CompactPlayerTest {
protected:
    void SetUp() override {
        make_player();
        set_bank();
        call_guest(rdram(), ctx(), __initFromBank, kCsp, bank());
        set_playing();
    }
    uint8_t phase(uint32_t vs) { return read_u8(rdram(), vs + ALVoiceState::phase); }
    uint8_t env_phase(uint32_t vs) { return read_u8(rdram(), vs + ALVoiceState::envPhase); }
    bool note_end_pending() {
        for (const test::PendingEvent& e : pending()) {
            if (e.type == AL_NOTE_END_EVT) return true;
        }
        return false;
    }
};

TEST_F(SequencePlayerVoicesTest, NoteOnStartsAVoiceAndNoteOffsReleaseIt) {
    message(0x90, 64, 100, 0);
    std::vector<uint32_t> in_use = voices_in_use();
    ASSERT_EQ(in_use.size(), 1u);
    const uint32_t vs = in_use[0];
    EXPECT_EQ(read_u8(rdram(), vs + ALVoiceState::key), 64);
    EXPECT_EQ(read_u8(rdram(), vs + ALVoiceState::velocity), 100);
    EXPECT_EQ(read_u32(rdram(), vs + ALVoiceState::sound), sound_of(0, 1));
    EXPECT_EQ(read_u32(rdram(), vs + ALVoiceState::voice + ALVoice::clientPrivate), vs);
    EXPECT_EQ(read_u8(rdram(), vs + ALVoiceState::tremelo), 127);
    EXPECT_EQ(read_f32(rdram(), vs + ALVoiceState::vibrato), 1.0f);
    EXPECT_EQ(read_s32(rdram(), vs + ALVoiceState::envEndTime), 1000);
    EXPECT_NE(read_u32(rdram(), vs + ALVoiceState::voice + ALVoice::pvoice), 0u);
    EXPECT_EQ(pending(), (std::vector<test::PendingEvent>{{AL_SEQP_ENV_EVT, 1000}}));

    // A note-on of velocity 0 is a note-off: released over the envelope's 3000 us.
    message(0x90, 64, 0);
    EXPECT_EQ(phase(vs), ALVoiceState::kReleased);
    EXPECT_EQ(env_phase(vs), ALVoiceState::kRelease);
    EXPECT_EQ(read_u8(rdram(), vs + ALVoiceState::velocity), 0);
    EXPECT_EQ(read_s32(rdram(), vs + ALVoiceState::envEndTime), 3000);
    // The attack's pending decay is gone; the note end is due at the release's end.
    EXPECT_EQ(pending(), (std::vector<test::PendingEvent>{{AL_NOTE_END_EVT, 3000}}));
    // Another note-off finds no sounding note.
    message(0x80, 64, 0);
    EXPECT_EQ(pending().size(), 1u);
}

TEST_F(SequencePlayerVoicesTest, CompactNoteOnsScheduleTheirNoteOff) {
    write_s32(rdram(), kCsp + ALCSPlayer::uspt, 500);
    message(0x93, 60, 90, 1000);
    EXPECT_EQ(pending(), (std::vector<test::PendingEvent>{{AL_SEQP_ENV_EVT, 1000}, {AL_CSP_NOTEOFF_EVT, 499000}}));
}

TEST_F(SequencePlayerVoicesTest, TheSustainPedalHoldsNotesInEitherOrder) {
    struct Case {
        bool pedal_first;
    };
    for (Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.pedal_first);
        if (c.pedal_first) message(0xB0, 64, 127);
        message(0x90, 62, 80);
        const uint32_t vs = voices_in_use().back();
        if (!c.pedal_first) message(0xB0, 64, 64);
        EXPECT_EQ(phase(vs), ALVoiceState::kSustained);
        message(0x80, 62, 0);
        EXPECT_EQ(phase(vs), ALVoiceState::kHeldOff);
        EXPECT_EQ(env_phase(vs), ALVoiceState::kAttack);
        EXPECT_FALSE(note_end_pending());
        message(0xB0, 64, 0);
        EXPECT_EQ(phase(vs), ALVoiceState::kReleased);
        EXPECT_EQ(env_phase(vs), ALVoiceState::kRelease);
        EXPECT_TRUE(note_end_pending());
        // The note's end frees its voice state for the next case.
        call_guest(rdram(), ctx(), __unmapVoice, kCsp, vs + ALVoiceState::voice);
        call_guest(rdram(), ctx(), alEvtqFlush, kCsp + ALCSPlayer::evtq);
    }
}

TEST_F(SequencePlayerVoicesTest, PitchBendSetsTheChannelRatio) {
    struct Case {
        uint8_t b1, b2;
        int32_t cents;
    };
    for (Case c : {Case{0, 64, 0}, Case{0, 0, -200}, Case{0x7F, 0x7F, 199}}) {
        message(0xE2, c.b1, c.b2);
        call_guest(rdram(), ctx(), alCents2Ratio, c.cents);
        EXPECT_EQ(read_f32(rdram(), chan(2) + ALChanState::pitchBend), result_f32(ctx())) << c.cents;
    }
    message(0xE2, 0, 64);
    EXPECT_EQ(read_f32(rdram(), chan(2) + ALChanState::pitchBend), 1.0f);
}

TEST_F(SequencePlayerVoicesTest, ProgramChangesWithinTheBankOnly) {
    message(0xC1, 1, 0);
    EXPECT_EQ(read_u32(rdram(), chan(1) + ALChanState::instrument), instrument(1));
    EXPECT_EQ(read_u8(rdram(), chan(1) + ALChanState::pan), 30);
    EXPECT_EQ(read_u8(rdram(), chan(1) + ALChanState::vol), 100);
    EXPECT_EQ(read_s16(rdram(), chan(1) + ALChanState::bendRange), 1200);
    for (uint8_t program : {2, 127}) {
        message(0xC1, program, 0);
        EXPECT_EQ(read_u32(rdram(), chan(1) + ALChanState::instrument), instrument(1));
    }
    // With no bank set the change is ignored rather than read from address 0.
    write_u32(rdram(), kCsp + ALCSPlayer::bank, 0);
    message(0xC1, 0, 0);
    EXPECT_EQ(read_u32(rdram(), chan(1) + ALChanState::instrument), instrument(1));
}

TEST_F(SequencePlayerVoicesTest, KeyRangesPickTheSound) {
    struct Case {
        uint8_t key;
        int sound;
    };
    for (Case c : {Case{59, 0}, Case{60, 1}, Case{0, 0}, Case{127, 1}}) {
        call_guest(rdram(), ctx(), __lookupSoundQuick, kCsp, c.key, 100u, 0u);
        EXPECT_EQ(result_u32(ctx()), sound_of(0, c.sound)) << int{c.key};
    }
}

TEST_F(SequencePlayerVoicesTest, VoicePanAddsTheSamplePanAndClamps) {
    message(0x90, 40, 100);
    const uint32_t vs = voices_in_use()[0];
    const uint32_t sound = read_u32(rdram(), vs + ALVoiceState::sound);
    struct Case {
        uint8_t channel_pan, sample_pan;
        uint32_t pan;
    };
    for (Case c : {Case{64, 64, 64}, Case{127, 127, 127}, Case{0, 10, 0}, Case{20, 80, 36}}) {
        write_u8(rdram(), chan(0) + ALChanState::pan, c.channel_pan);
        write_u8(rdram(), sound + ALSound::samplePan, c.sample_pan);
        call_guest(rdram(), ctx(), __vsPan, vs, kCsp);
        EXPECT_EQ(result_u32(ctx()), c.pan);
    }
}

TEST_F(SequencePlayerVoicesTest, VoiceVolumeCombinesNoteChannelAndPlayer) {
    message(0x90, 40, 100);
    const uint32_t vs = voices_in_use()[0];
    write_s16(rdram(), kCsp + ALCSPlayer::vol, 0x4000);
    write_u8(rdram(), chan(0) + ALChanState::vol, 90);
    const uint32_t t1 = (127u * 100 * 127) >> 6;
    const uint32_t t2 = (127u * 90 * 0x4000) >> 14;
    call_guest(rdram(), ctx(), __vsVol, vs, kCsp);
    EXPECT_EQ(result_s32(ctx()), static_cast<int32_t>((t1 * t2) >> 15));
}

TEST_F(SequencePlayerVoicesTest, BanksSetEveryChannelAndOnlyAChannelNineTakesPercussion) {
    test::BankFileBuilder file(2);
    const uint32_t sound = file.add_plain_sound();
    const uint32_t kick = file.add_instrument({.volume = 90, .sounds = {sound}});
    const uint32_t lead = file.add_instrument({.volume = 80, .sounds = {sound}});
    file.add_bank(kick, {0, lead});
    file.add_bank(0, {0, 0});
    constexpr uint32_t kFile = 0x80228000;
    seed_bytes(kFile, file.bytes());
    call_guest(rdram(), ctx(), alBnkfNew, kFile, kSampleTable);
    const uint32_t drums = read_u32(rdram(), kFile + 4), empty = read_u32(rdram(), kFile + 8);
    // Patching turns every entry into an address; the missing programs are 0 again.
    write_u32(rdram(), drums + ALBank::instArray, 0);
    write_u32(rdram(), empty + ALBank::instArray, 0);
    write_u32(rdram(), empty + ALBank::instArray + 4, 0);

    call_guest(rdram(), ctx(), __initFromBank, kCsp, drums);
    EXPECT_EQ(read_u32(rdram(), chan(0) + ALChanState::instrument), kFile + lead);
    EXPECT_EQ(read_u32(rdram(), chan(9) + ALChanState::instrument), kFile + kick);
    EXPECT_EQ(read_u8(rdram(), chan(9) + ALChanState::vol), 90);

    // A bank whose every entry is 0 leaves instrument 0 and ends.
    call_guest(rdram(), ctx(), __initFromBank, kCsp, empty);
    EXPECT_EQ(read_u32(rdram(), chan(0) + ALChanState::instrument), 0u);
    EXPECT_EQ(read_u32(rdram(), chan(15) + ALChanState::instrument), 0u);

    // A player of 4 channels has no channel 9: its channel array is left alone beyond them.
    constexpr uint32_t kSmall = 0x80203000;
    write_s32(rdram(), kCspConfig + ALSeqpConfig::maxVoices, 2);
    write_u8(rdram(), kCspConfig + ALSeqpConfig::maxChannels, 4);
    call_guest(rdram(), ctx(), alCSPNew, kSmall, kCspConfig);
    const uint32_t channels = read_u32(rdram(), kSmall + ALCSPlayer::chanState);
    const std::vector<uint8_t> after = guest_bytes(channels + 4 * 16, 6 * 16);
    call_guest(rdram(), ctx(), __initFromBank, kSmall, drums);
    EXPECT_EQ(read_u32(rdram(), channels + 3 * 16 + ALChanState::instrument), kFile + lead);
    EXPECT_EQ(guest_bytes(channels + 4 * 16, 6 * 16), after);
}

}  // namespace
}  // namespace qv
