// The MIDI sequence player beside its compact twin: the constructor's extra
// fields, the loop jumps of the next-step routine, the stop that resets the
// player time, channel messages without scheduled note-offs, and its tempo.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/compact_player_fixture.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using namespace al;
using test::call_line;

class MidiSequencePlayerTest : public test::CompactPlayerTest {
protected:
    static constexpr uint32_t kMidiSeq = 0x80202400;  // an ALSeq record
    static constexpr uint32_t kLoopStart = 0x80202500;
    static constexpr uint32_t kLoopEnd = 0x80202510;

    void make_midi_player(uint8_t debug_flags = 0) {
        write_s32(rdram(), kCspConfig + ALSeqpConfig::maxVoices, 24);
        write_s32(rdram(), kCspConfig + ALSeqpConfig::maxEvents, 32);
        write_u8(rdram(), kCspConfig + ALSeqpConfig::maxChannels, 16);
        write_u8(rdram(), kCspConfig + ALSeqPlayer::kConfigDebugFlags, debug_flags);
        write_u32(rdram(), kCspConfig + ALSeqpConfig::heap, kHeap);
        call_guest(rdram(), ctx(), alSeqpNew, kCsp, kCspConfig);
    }
    // A playing player whose reader always sits `ticks` in with `delta` to the next event.
    void loop_setup(int32_t count, int32_t end_ticks) {
        make_midi_player();
        write_u32(rdram(), kCsp + ALCSPlayer::target, kMidiSeq);
        write_s32(rdram(), kCsp + ALCSPlayer::uspt, 100);
        set_playing();
        write_u32(rdram(), kCsp + ALSeqPlayer::loopStart, kLoopStart);
        write_u32(rdram(), kCsp + ALSeqPlayer::loopEnd, kLoopEnd);
        write_s32(rdram(), kCsp + ALSeqPlayer::loopCount, count);
        write_s32(rdram(), kLoopEnd + ALSeqMarker::curTicks, end_ticks);
        calls.on("__alSeqNextDelta", 2).returns(1).effect([](uint8_t* r, GuestCpuContext* c) { write_s32(r, c->u32(reg::a1), 10); });
        calls.on("alCSeqGetTicks", 1).returns(45);
        calls.on("alSeqSetLoc", 2);
    }
    int jumps() {
        const std::vector<std::string> lines = calls.lines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), call_line("alSeqSetLoc", {kMidiSeq, kLoopStart})));
    }
    void post_next() { call_guest(rdram(), ctx(), __postNextSeqEvent, kCsp); }

    test::CallRecorder calls;
};

TEST_F(MidiSequencePlayerTest, TheConstructorBuildsACompactPlayerWithItsHandlerAndNoLoop) {
    make_midi_player(0x5A);
    EXPECT_EQ(read_u32(rdram(), kCsp + ALPlayer::handler), 0x802DEE8Cu);
    EXPECT_EQ(read_u8(rdram(), kCsp + ALSeqPlayer::debugFlags), 0x5A);
    EXPECT_EQ(read_u32(rdram(), kCsp + ALSeqPlayer::loopStart), 0u);
    EXPECT_EQ(read_u32(rdram(), kCsp + ALSeqPlayer::loopEnd), 0u);
    EXPECT_EQ(read_s32(rdram(), kCsp + ALSeqPlayer::loopCount), 0);
    EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::uspt), 488);
    EXPECT_EQ(read_s16(rdram(), kCsp + ALCSPlayer::vol), 0x7FFF);
    EXPECT_EQ(read_u8(rdram(), kCsp + ALCSPlayer::maxChannels), 16);
    EXPECT_EQ(read_u32(rdram(), synth()), kCsp);  // added to the synthesizer
}

TEST_F(MidiSequencePlayerTest, ALoopCountOfTwoJumpsBackTwiceThenPlaysOn) {
    loop_setup(2, 50);
    for (int i = 0; i < 3; ++i) post_next();
    EXPECT_EQ(jumps(), 2);
    EXPECT_EQ(read_s32(rdram(), kCsp + ALSeqPlayer::loopCount), 0);
    // Each step comes after the delta found before the jump.
    EXPECT_EQ(pending(), (std::vector<test::PendingEvent>{{AL_SEQ_REF_EVT, 1000}, {AL_SEQ_REF_EVT, 0}, {AL_SEQ_REF_EVT, 0}}));
}

TEST_F(MidiSequencePlayerTest, ALoopCountOfMinusOneJumpsEveryTime) {
    loop_setup(-1, 55);  // 45 + 10 reaches the loop end exactly
    for (int i = 0; i < 4; ++i) post_next();
    EXPECT_EQ(jumps(), 4);
    EXPECT_EQ(read_s32(rdram(), kCsp + ALSeqPlayer::loopCount), -1);
}

TEST_F(MidiSequencePlayerTest, NoJumpBeforeTheLoopEndOrWithoutALoopOrAtTheEnd) {
    loop_setup(3, 56);
    post_next();
    write_s32(rdram(), kLoopEnd + ALSeqMarker::curTicks, 50);
    write_s32(rdram(), kCsp + ALSeqPlayer::loopCount, 0);
    post_next();
    EXPECT_EQ(jumps(), 0);
    EXPECT_EQ(pending().size(), 2u);
    calls.on("__alSeqNextDelta", 2).returns(0);  // the end of the data: nothing posted
    write_s32(rdram(), kCsp + ALSeqPlayer::loopCount, 3);
    post_next();
    EXPECT_EQ(jumps(), 0);
    EXPECT_EQ(pending().size(), 2u);
}

TEST_F(MidiSequencePlayerTest, AfterTheStopThePlayerTimeStartsAgainAtZero) {
    struct Case {
        bool midi;
        int32_t time_after;  // the stop, then the tick the empty queue stands in for (16000)
    };
    for (Case c : {Case{true, 16000}, Case{false, 12345 + 16000}}) {
        if (c.midi) {
            make_midi_player();
        } else {
            make_player();
        }
        write_s32(rdram(), kCsp + ALCSPlayer::state, ALCSPlayer::kStopping);
        write_s32(rdram(), kCsp + ALCSPlayer::curTime, 12345);
        write_s16(rdram(), kCsp + ALCSPlayer::nextEvent + ALEvent::type, AL_SEQP_STOP_EVT);
        call_guest(rdram(), ctx(), c.midi ? func_802DEE8C : func_802D905C, kCsp);
        EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::state), ALCSPlayer::kStopped);
        EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::curTime), c.time_after) << c.midi;
    }
}

TEST_F(MidiSequencePlayerTest, AMidiNoteOnSchedulesNoNoteOff) {
    make_midi_player();
    set_bank();
    call_guest(rdram(), ctx(), __initFromBank, kCsp, bank());
    set_playing();
    fill_guest(rdram(), kEvent, 0, ALEvent::kSize);
    write_u8(rdram(), kEvent + ALEvent::midi_msg::status, 0x93);
    write_u8(rdram(), kEvent + ALEvent::midi_msg::byte1, 60);
    write_u8(rdram(), kEvent + ALEvent::midi_msg::byte2, 90);
    write_u32(rdram(), kEvent + ALEvent::midi_msg::duration, 1000);
    call_guest(rdram(), ctx(), func_802DE66C, kEvent, kCsp);
    EXPECT_EQ(voices_in_use().size(), 1u);
    EXPECT_EQ(pending(), (std::vector<test::PendingEvent>{{AL_SEQP_ENV_EVT, 1000}}));
    write_u8(rdram(), kEvent + ALEvent::midi_msg::byte2, 0);  // its own note-off
    call_guest(rdram(), ctx(), func_802DE66C, kEvent, kCsp);
    EXPECT_EQ(pending(), (std::vector<test::PendingEvent>{{AL_NOTE_END_EVT, 3000}}));
}

TEST_F(MidiSequencePlayerTest, TheTempoAndTheSequenceSetTheMicrosecondsPerTickFromTheReadersRate) {
    make_midi_player();
    write_f32(rdram(), 0x8030E158, 600000.0f);
    write_f32(rdram(), kMidiSeq + ALSeq::qnpt, 1.0f / 480.0f);
    write_s16(rdram(), kCsp + ALCSPlayer::nextEvent + ALEvent::type, AL_SEQP_SEQ_EVT);
    write_u32(rdram(), kCsp + ALCSPlayer::nextEvent + ALEvent::sequence_msg::seq, kMidiSeq);
    call_guest(rdram(), ctx(), func_802DEE8C, kCsp);
    EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::uspt), 1250);
    struct Case {
        uint8_t status, type;
        uint32_t seq;
        int32_t uspt;
    };
    for (Case c : {Case{0xFF, 0x51, kMidiSeq, 1041}, Case{0xFF, 0x51, 0, 488}, Case{0xFF, 0x2F, kMidiSeq, 7},
                   Case{0x90, 0x51, kMidiSeq, 7}}) {
        write_s32(rdram(), kCsp + ALCSPlayer::uspt, 7);
        write_u32(rdram(), kCsp + ALCSPlayer::target, c.seq);
        fill_guest(rdram(), kEvent, 0, ALEvent::kSize);
        write_u8(rdram(), kEvent + ALEvent::tempo_msg::status, c.status);
        write_u8(rdram(), kEvent + ALEvent::tempo_msg::type, c.type);
        write_u8(rdram(), kEvent + ALEvent::tempo_msg::byte1, 0x07);  // 500000 microseconds per quarter note
        write_u8(rdram(), kEvent + ALEvent::tempo_msg::byte2, 0xA1);
        write_u8(rdram(), kEvent + ALEvent::tempo_msg::byte3, 0x20);
        call_guest(rdram(), ctx(), __handleMetaMsg, kEvent, kCsp);
        EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::uspt), c.uspt);
    }
}

}  // namespace
}  // namespace qv
