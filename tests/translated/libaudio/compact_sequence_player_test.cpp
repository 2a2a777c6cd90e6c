// The compact player's interface, its handler and the tempo change, on the
// fixture's player and bank.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/compact_player_fixture.h"
#include "tests/support/sequence_builders.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using namespace al;
using test::PendingEvent;
using Pending = std::vector<PendingEvent>;

class CompactSequencePlayerTest : public test::CompactPlayerTest {};

TEST_F(CompactSequencePlayerTest, ANewPlayerTicksAndTakesItsBankInTheFirstCall) {
    make_player();
    EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::uspt), 488);
    EXPECT_EQ(read_s16(rdram(), kCsp + ALCSPlayer::vol), 0x7FFF);
    EXPECT_EQ(read_u16(rdram(), kCsp + ALCSPlayer::chanMask), 0x00FF);
    EXPECT_EQ(read_u32(rdram(), kCsp + ALPlayer::handler), 0x802D905Cu);
    EXPECT_EQ(read_u32(rdram(), synth() + ALSynth::head), kCsp);
    EXPECT_EQ(read_u8(rdram(), chan(15) + ALChanState::vol), 127);

    call_guest(rdram(), ctx(), alCSPSetBank, kCsp, bank());
    EXPECT_EQ(read_u32(rdram(), kCsp + ALCSPlayer::bank), 0u);  // a set acts when the handler runs
    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(read_u32(rdram(), kCsp + ALCSPlayer::bank), bank());
    EXPECT_EQ(read_u32(rdram(), chan(3) + ALChanState::instrument), instrument(0));
    EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::curTime), 16000);
    EXPECT_EQ(read_s16(rdram(), kCsp + ALCSPlayer::nextEvent + ALEvent::type), AL_SEQP_API_EVT);
    EXPECT_EQ(pending(), Pending{});
    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::curTime), 32000);
}

TEST_F(CompactSequencePlayerTest, StopReleasesSoundingNotesOverFiftyMillisecondsThenStops) {
    make_player();
    call_guest(rdram(), ctx(), alCSPSetBank, kCsp, bank());
    call_guest(rdram(), ctx(), alCSPPlay, kCsp);
    handle();
    ASSERT_EQ(state(), ALCSPlayer::kPlaying);
    message(0x90, 64, 100, 4096);  // 4096 ticks of 488 us: about 2 s
    const uint32_t vs = voices_in_use().at(0);
    EXPECT_EQ(pending(), (Pending{{AL_SEQP_ENV_EVT, 1000}, {AL_CSP_NOTEOFF_EVT, 4096 * 488 - 1000}}));

    call_guest(rdram(), ctx(), alCSPStop, kCsp);
    const int32_t stopped_at = read_s32(rdram(), kCsp + ALCSPlayer::curTime);
    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(state(), ALCSPlayer::kStopping);
    EXPECT_EQ(read_u8(rdram(), vs + ALVoiceState::envPhase), ALVoiceState::kRelease);
    EXPECT_EQ(read_s32(rdram(), vs + ALVoiceState::envEndTime), stopped_at + 50000);
    EXPECT_EQ(pending(), (Pending{{AL_NOTE_END_EVT, 50000 - 16000}, {AL_SEQP_STOP_EVT, 0}}));

    int32_t freed_at = -1;
    for (int call = 0; call < 10 && state() != ALCSPlayer::kStopped; ++call) {
        const int32_t now = read_s32(rdram(), kCsp + ALCSPlayer::curTime);
        handle();
        if (freed_at < 0 && voices_in_use().empty()) freed_at = now;
    }
    EXPECT_EQ(state(), ALCSPlayer::kStopped);
    EXPECT_EQ(freed_at, stopped_at + 50000);
    EXPECT_EQ(read_u32(rdram(), vs + ALVoiceState::voice + ALVoice::pvoice), 0u);
}

TEST_F(CompactSequencePlayerTest, ATempoChangeKeepsScheduledNoteOffsInTicks) {
    make_player();
    write_f32(rdram(), kSeq + ALCSeq::qnpt, 1.0f / 1000.0f);
    write_u32(rdram(), kCsp + ALCSPlayer::target, kSeq);
    write_s32(rdram(), kCsp + ALCSPlayer::uspt, 500);
    const uint32_t queue = kCsp + ALCSPlayer::evtq;
    // A note-off 250000 us (500 ticks) away, and a volume event 100000 us away.
    test::post_event(rdram(), ctx(), queue, 0x80202400, AL_CSP_NOTEOFF_EVT, 250000);
    test::post_event(rdram(), ctx(), queue, 0x80202400, AL_SEQP_VOL_EVT, 100000);
    ASSERT_EQ(pending(), (Pending{{AL_SEQP_VOL_EVT, 100000}, {AL_CSP_NOTEOFF_EVT, 150000}}));

    fill_guest(rdram(), kEvent, 0, 16);
    write_u8(rdram(), kEvent + ALEvent::tempo_msg::status, 0xFF);
    write_u8(rdram(), kEvent + ALEvent::tempo_msg::type, 0x51);
    seed_bytes(kEvent + ALEvent::tempo_msg::byte1, {0x0F, 0x42, 0x40});  // 1000000 us per quarter note
    call_guest(rdram(), ctx(), __CSPHandleMetaMsg, kCsp, kEvent);
    EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::uspt), 1000);
    EXPECT_EQ(pending(), (Pending{{AL_SEQP_VOL_EVT, 100000}, {AL_CSP_NOTEOFF_EVT, 400000}}));

    // Anything but a tempo meta event leaves the tempo alone.
    write_u8(rdram(), kEvent + ALEvent::tempo_msg::type, 0x2F);
    call_guest(rdram(), ctx(), __CSPHandleMetaMsg, kCsp, kEvent);
    EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::uspt), 1000);
}

TEST_F(CompactSequencePlayerTest, TempoConversions) {
    make_player();
    struct Case {
        int32_t uspt;
        float qnpt;
        int32_t tempo;
    };
    // Microseconds per quarter note from microseconds per tick, and back.
    for (Case c : {Case{488, 1.0f / 96.0f, 46848}, Case{1041, 1.0f / 480.0f, 499679}}) {
        write_f32(rdram(), kSeq + ALCSeq::qnpt, c.qnpt);
        write_u32(rdram(), kCsp + ALCSPlayer::target, kSeq);
        write_s32(rdram(), kCsp + ALCSPlayer::uspt, c.uspt);
        call_guest(rdram(), ctx(), alCSPGetTempo, kCsp);
        EXPECT_EQ(result_s32(ctx()), c.tempo);
    }
    call_guest(rdram(), ctx(), __setUsptFromTempo, kCsp, 500000.0f);
    EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::uspt), 1041);
    write_u32(rdram(), kCsp + ALCSPlayer::target, 0);
    call_guest(rdram(), ctx(), alCSPGetTempo, kCsp);
    EXPECT_EQ(result_s32(ctx()), 0);
    call_guest(rdram(), ctx(), __setUsptFromTempo, kCsp, 500000.0f);
    EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::uspt), 488);
}

TEST_F(CompactSequencePlayerTest, SetVolumeFadesEachVoiceOverItsSegmentsRemainingTime) {
    make_player();
    set_bank();
    call_guest(rdram(), ctx(), __initFromBank, kCsp, bank());
    set_playing();
    message(0x90, 40, 100);
    message(0x90, 70, 100);
    const std::vector<uint32_t> voices = voices_in_use();
    ASSERT_EQ(voices.size(), 2u);
    write_s32(rdram(), kCsp + ALCSPlayer::curTime, 0);
    write_s32(rdram(), voices[0] + ALVoiceState::envEndTime, 3000);
    write_s32(rdram(), voices[1] + ALVoiceState::envEndTime, -5);  // its segment has ended

    test::CallRecorder calls;
    calls.on("alSynSetVol", 4);
    call_guest(rdram(), ctx(), alCSPSetVol, kCsp, 0x4000);
    handle();  // the tick, then the volume event
    EXPECT_EQ(read_s16(rdram(), kCsp + ALCSPlayer::vol), 0x4000);
    const uint32_t t1 = (127u * 100 * 127) >> 6;
    const auto volume = [&](uint32_t sample_volume) {
        return (t1 * ((sample_volume * 127 * 0x4000) >> 14)) >> 15;
    };
    char first[96], second[96];
    std::snprintf(first, sizeof first, "alSynSetVol(0x%X, 0x%X, 0x%X, 0xBB8)", synth(), voices[0] + 4, volume(127));
    std::snprintf(second, sizeof second, "alSynSetVol(0x%X, 0x%X, 0x%X, 0x3E8)", synth(), voices[1] + 4, volume(100));
    EXPECT_TRUE(test::same_calls(calls.lines(), {first, second}));
}

TEST_F(CompactSequencePlayerTest, AnExhaustedEventPoolNoLongerHangsTheHandler) {
    make_player(16, 1);  // one event item: the play request takes the tick's room
    call_guest(rdram(), ctx(), alCSPPlay, kCsp);
    test::CallRecorder calls;
    calls.on("alEvtqNextEvent", 2).real().stop_at(100);  // the watchdog: a spinning loop stops here
    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(state(), ALCSPlayer::kPlaying);
    EXPECT_EQ(read_s16(rdram(), kCsp + ALCSPlayer::nextEvent + ALEvent::type), AL_SEQP_API_EVT);
    EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::curTime), 16000);
    // The next call ticks again and the tick is back in the queue.
    EXPECT_EQ(handle(), 16000);
    EXPECT_EQ(pending(), Pending{});
    EXPECT_EQ(calls.on("alEvtqNextEvent").calls(), 3);
}

TEST_F(CompactSequencePlayerTest, APlayedSequenceStartsItsNotesAndEndsStopped) {
    make_player();
    test::CompactSequenceBuilder builder(96);
    builder.track(0).delta(0).note_on(0, 60, 100, 96).delta(96).note_on(0, 62, 100, 96).delta(96).end();
    constexpr uint32_t kData = 0x80226000;
    seed_bytes(kData, builder.bytes());
    call_guest(rdram(), ctx(), alCSeqNew, kSeq, kData);
    call_guest(rdram(), ctx(), alCSPSetBank, kCsp, bank());
    call_guest(rdram(), ctx(), alCSPSetSeq, kCsp, kSeq);
    call_guest(rdram(), ctx(), alCSPPlay, kCsp);
    handle();
    EXPECT_EQ(read_s32(rdram(), kCsp + ALCSPlayer::uspt), qv::trunc_w(kDefaultTempo * (1.0f / 96.0f)));
    EXPECT_EQ(voices_in_use().size(), 1u);
    int notes_started = 1;
    for (int call = 0; call < 400 && state() != ALCSPlayer::kStopped; ++call) {
        const size_t before = voices_in_use().size();
        handle();
        if (voices_in_use().size() > before) ++notes_started;
    }
    EXPECT_EQ(notes_started, 2);
    EXPECT_EQ(state(), ALCSPlayer::kStopped);
    EXPECT_TRUE(voices_in_use().empty());
}

}  // namespace
}  // namespace qv
