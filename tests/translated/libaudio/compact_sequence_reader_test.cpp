#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <vector>

#include "tests/support/guest_fixture.h"
#include "tests/support/sequence_builders.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using al::ALCSeq;
using al::ALEvent;
using test::CompactSequenceBuilder;
using test::CompactTrack;

constexpr uint32_t kData = 0x80270000;
constexpr uint32_t kSeq = 0x80280000;
constexpr uint32_t kEvent = 0x80280200;
constexpr uint32_t kMarker = 0x80280300;

struct Event {
    int16_t type;
    uint32_t ticks;
    uint8_t status = 0, byte1 = 0, byte2 = 0;
    uint32_t duration = 0;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{type " << e.type << ", ticks " << e.ticks << ", " << int(e.status) << " " << int(e.byte1) << " "
               << int(e.byte2) << ", duration " << e.duration << "}";
}

Event note(uint32_t ticks, uint8_t channel, uint8_t key, uint8_t velocity, uint32_t duration) {
    return {al::AL_SEQ_MIDI_EVT, ticks, static_cast<uint8_t>(0x90 | channel), key, velocity, duration};
}

class CompactSequenceReaderTest : public test::GuestTest {
protected:
    void start(const CompactSequenceBuilder& builder) {
        seed_bytes(kData, builder.bytes());
        call_guest(rdram(), ctx(), alCSeqNew, kSeq, kData);
    }
    // The next event; MIDI fields only for channel messages, the duration only for note-ons.
    Event next() {
        fill_guest(rdram(), kEvent, 0, ALEvent::kSize);
        call_guest(rdram(), ctx(), alCSeqNextEvent, kSeq, kEvent);
        Event e{read_s16(rdram(), kEvent + ALEvent::type), read_u32(rdram(), kEvent + ALEvent::midi_msg::ticks)};
        if (e.type == al::AL_SEQ_MIDI_EVT) {
            e.status = read_u8(rdram(), kEvent + ALEvent::midi_msg::status);
            e.byte1 = read_u8(rdram(), kEvent + ALEvent::midi_msg::byte1);
            e.byte2 = read_u8(rdram(), kEvent + ALEvent::midi_msg::byte2);
            e.duration = read_u32(rdram(), kEvent + ALEvent::midi_msg::duration);
        }
        return e;
    }
    std::optional<uint32_t> next_delta() {
        constexpr uint32_t ticks = kEvent + 0x40;
        call_guest(rdram(), ctx(), __alCSeqNextDelta, kSeq, ticks);
        if (result_u32(ctx()) == 0) return std::nullopt;
        return read_u32(rdram(), ticks);
    }
    uint32_t field(uint32_t offset) { return read_u32(rdram(), kSeq + offset); }
    uint8_t track_byte(uint32_t track) {
        call_guest(rdram(), ctx(), __getTrackByte, kSeq, track);
        return static_cast<uint8_t>(result_u32(ctx()));
    }
};

TEST_F(CompactSequenceReaderTest, NewReadsEachTracksFirstDeltaAndTheDivision) {
    CompactSequenceBuilder builder(480);
    builder.track(0).delta(5).end();
    builder.track(3).delta(128).end();     // two bytes: 0x81 0x00
    builder.track(15).delta(16384).end();  // three bytes
    fill_guest(rdram(), kSeq, 0xCC, ALCSeq::kSize);
    start(builder);

    EXPECT_EQ(field(ALCSeq::base), kData);
    EXPECT_EQ(field(ALCSeq::validTracks), 0x8009u);
    EXPECT_EQ(read_f32(rdram(), kSeq + ALCSeq::qnpt), static_cast<float>(1.0 / 480.0));
    EXPECT_EQ(field(ALCSeq::lastTicks), 0u);
    EXPECT_EQ(field(ALCSeq::lastDeltaTicks), 0u);
    EXPECT_EQ(field(ALCSeq::deltaFlag), 1u);
    EXPECT_EQ(field(ALCSeq::curLoc), kData + builder.track_offset(0) + 1);
    EXPECT_EQ(field(ALCSeq::curLoc + 4 * 3), kData + builder.track_offset(3) + 2);
    EXPECT_EQ(field(ALCSeq::curLoc + 4 * 15), kData + builder.track_offset(15) + 3);
    EXPECT_EQ(field(ALCSeq::curLoc + 4 * 1), 0u);
    EXPECT_EQ(field(ALCSeq::evtDeltaTicks), 5u);
    EXPECT_EQ(field(ALCSeq::evtDeltaTicks + 4 * 3), 128u);
    EXPECT_EQ(field(ALCSeq::evtDeltaTicks + 4 * 15), 16384u);
    EXPECT_EQ(guest_bytes(kSeq + ALCSeq::curBULen, 32), std::vector<uint8_t>(32, 0));
    EXPECT_EQ(guest_words(kSeq + ALCSeq::curBUPtr, 16), std::vector<uint32_t>(16, 0));
}

// 0xFE 0xFE is one 0xFE; 0xFE 0x00 0x05 0x03 is the three bytes that start five
// bytes before the code, and reading goes on after the code; a 0xFE inside a
// repeated run is data.
TEST_F(CompactSequenceReaderTest, RepeatCodesExpandWhenBytesAreTaken) {
    CompactTrack track;
    track.raw({0x41, 0x42, 0x43, 0x44, 0x45}).repeat(5, 3).raw({0xFE, 0xFE, 0x46}).repeat(3, 2).raw({0x47});
    seed_bytes(kData, track.bytes());
    write_u32(rdram(), kSeq + ALCSeq::curLoc + 4 * 2, kData);

    std::vector<uint8_t> taken;
    for (int i = 0; i < 13; ++i) taken.push_back(track_byte(2));
    EXPECT_EQ(taken,
              (std::vector<uint8_t>{0x41, 0x42, 0x43, 0x44, 0x45, 0x41, 0x42, 0x43, 0xFE, 0x46, 0xFE, 0xFE, 0x47}));
    EXPECT_EQ(field(ALCSeq::curLoc + 4 * 2), kData + track.position());
    EXPECT_EQ(read_u8(rdram(), kSeq + ALCSeq::curBULen + 2), 0);
}

TEST_F(CompactSequenceReaderTest, DeltasAndDurationsAreReadThroughRepeatCodes) {
    CompactSequenceBuilder builder(96);
    // The first event's duration (0x81 0x00 = 128) repeated as the second's.
    builder.track(0).delta(0).note_on(0, 60, 100, 128).delta(1).raw({0x91, 61, 90}).repeat(6, 2).delta(0).end();
    start(builder);
    EXPECT_EQ(next(), note(0, 0, 60, 100, 128));
    EXPECT_EQ(next(), note(1, 1, 61, 90, 128));
    EXPECT_EQ(next().type, al::AL_SEQ_END_EVT);
}

TEST_F(CompactSequenceReaderTest, TracksOnOneTickComeLowerFirstAndOnlyTheLastEndIsTheSequenceEnd) {
    CompactSequenceBuilder builder(480);
    builder.track(4).delta(5).note_on(1, 64, 80, 10).delta(4).end();
    builder.track(2).delta(5).note_on(0, 60, 100, 20).delta(2).end();
    for (bool ask_delta_first : {false, true}) {
        SCOPED_TRACE(ask_delta_first);
        start(builder);
        const std::vector<Event> expected{
            note(5, 0, 60, 100, 20), note(0, 1, 64, 80, 10), {al::AL_TRACK_END, 2}, {al::AL_SEQ_END_EVT, 2}};
        std::vector<Event> read;
        for (size_t i = 0; i < expected.size(); ++i) {
            if (ask_delta_first) {
                EXPECT_EQ(next_delta(), expected[i].ticks);
            }
            read.push_back(next());
        }
        EXPECT_EQ(read, expected);
        EXPECT_EQ(field(ALCSeq::lastTicks), 9u);
        EXPECT_EQ(next_delta(), std::nullopt);
    }
}

TEST_F(CompactSequenceReaderTest, RunningStatusAndOneByteMessages) {
    CompactSequenceBuilder builder(480);
    builder.track(0)
        .delta(0)
        .raw({0x90, 60, 100})
        .var_len(30)
        .delta(10)
        .raw({62, 90})
        .var_len(40)
        .delta(0)
        .message(0xC5, 3)
        .delta(0)
        .raw({4})
        .delta(0)
        .message(0xB2, 7, 99)
        .delta(0)
        .end();
    start(builder);
    EXPECT_EQ(next(), note(0, 0, 60, 100, 30));
    EXPECT_EQ(next(), note(10, 0, 62, 90, 40));
    EXPECT_EQ(next(), (Event{al::AL_SEQ_MIDI_EVT, 0, 0xC5, 3, 0}));
    EXPECT_EQ(next(), (Event{al::AL_SEQ_MIDI_EVT, 0, 0xC5, 4, 0}));
    EXPECT_EQ(next(), (Event{al::AL_SEQ_MIDI_EVT, 0, 0xB2, 7, 99}));
    EXPECT_EQ(next().type, al::AL_SEQ_END_EVT);
}

TEST_F(CompactSequenceReaderTest, TempoAndLoopStartClearRunningStatus) {
    CompactSequenceBuilder builder(480);
    builder.track(0)
        .delta(0)
        .message(0xB0, 7, 100)
        .delta(3)
        .tempo(0x07A120)
        .delta(0)
        .raw({0x40, 0x22})
        .delta(0)
        .loop_start()
        .delta(0)
        .raw({0x41, 0x23})
        .delta(0)
        .end();
    start(builder);
    next();
    EXPECT_EQ(next(), (Event{al::AL_TEMPO_EVT, 3}));
    EXPECT_EQ(guest_bytes(kEvent + ALEvent::tempo_msg::status, 6),
              (std::vector<uint8_t>{0xFF, 0x51, 0x00, 0x07, 0xA1, 0x20}));
    EXPECT_EQ(next(), (Event{al::AL_SEQ_MIDI_EVT, 0, 0x00, 0x40, 0x22}));  // no status to run on
    EXPECT_EQ(next(), (Event{al::AL_CSP_LOOPSTART, 0}));
    EXPECT_EQ(next(), (Event{al::AL_SEQ_MIDI_EVT, 0, 0x00, 0x41, 0x23}));
}

// A loop end with count 2 goes back twice, the current count going 2, 1, 0 in
// the data, then on the third pass moves on and re-arms the count to 2.
TEST_F(CompactSequenceReaderTest, FiniteLoopGoesBackCountTimesThenRearms) {
    CompactSequenceBuilder builder(480);
    CompactTrack& track = builder.track(0);
    const uint32_t resume = track.position();
    track.delta(0).note_on(0, 60, 100, 5).delta(10);
    const uint32_t marker = track.position();
    track.loop_end(2, 2, resume).delta(3).end();
    start(builder);
    const uint32_t current_count = kData + builder.track_offset(0) + marker + 3;

    for (uint8_t after : {1, 0}) {
        EXPECT_EQ(next(), note(0, 0, 60, 100, 5));
        EXPECT_EQ(next(), (Event{al::AL_CSP_LOOPEND, 10}));
        EXPECT_EQ(read_u8(rdram(), current_count), after);
    }
    EXPECT_EQ(next(), note(0, 0, 60, 100, 5));
    EXPECT_EQ(next(), (Event{al::AL_CSP_LOOPEND, 10}));
    EXPECT_EQ(read_u8(rdram(), current_count), 2);
    EXPECT_EQ(next(), (Event{al::AL_SEQ_END_EVT, 3}));
    EXPECT_EQ(field(ALCSeq::lastTicks), 33u);
}

TEST_F(CompactSequenceReaderTest, LoopCount0xFFAlwaysGoesBack) {
    CompactSequenceBuilder builder(480);
    CompactTrack& track = builder.track(0);
    track.delta(0).note_on(0, 60, 100, 5).delta(10);
    const uint32_t marker = track.position();
    track.loop_end(3, 0xFF, 0).delta(3).end();
    start(builder);
    for (int pass = 0; pass < 5; ++pass) {
        EXPECT_EQ(next(), note(0, 0, 60, 100, 5));
        EXPECT_EQ(next(), (Event{al::AL_CSP_LOOPEND, 10}));
    }
    EXPECT_EQ(read_u8(rdram(), kData + builder.track_offset(0) + marker + 3), 0xFF);
}

TEST_F(CompactSequenceReaderTest, OtherMetaTypesLeaveTheEventTypeAndReadOn) {
    CompactSequenceBuilder builder(480);
    builder.track(0).delta(0).raw({0xFF, 0x01}).delta(7).note_on(0, 60, 1, 2).delta(0).end();
    start(builder);
    write_s16(rdram(), kEvent + ALEvent::type, 77);
    call_guest(rdram(), ctx(), alCSeqNextEvent, kSeq, kEvent);
    EXPECT_EQ(read_s16(rdram(), kEvent + ALEvent::type), 77);
    EXPECT_EQ(next(), note(7, 0, 60, 1, 2));
}

// With every track ended there is nothing to read: the reader reports the
// sequence end again and leaves its state as it was.
TEST_F(CompactSequenceReaderTest, NextEventAfterTheEndRepeatsTheSequenceEnd) {
    CompactSequenceBuilder builder(480);
    builder.track(0).delta(4).end();
    start(builder);
    EXPECT_EQ(next(), (Event{al::AL_SEQ_END_EVT, 4}));
    const std::vector<uint8_t> state = guest_bytes(kSeq, ALCSeq::kSize);
    EXPECT_EQ(next(), (Event{al::AL_SEQ_END_EVT, 0}));
    EXPECT_EQ(guest_bytes(kSeq, ALCSeq::kSize), state);
}

class CompactMarkerTest : public CompactSequenceReaderTest {
protected:
    // Notes at ticks 0, 10, 20, 30 on track 0 (keys 60..63), one at 15 on track 1, then the ends.
    CompactMarkerTest() {
        CompactTrack& t0 = builder_.track(0);
        t0.delta(0);
        for (uint8_t key = 60; key < 64; ++key) t0.note_on(0, key, 100, 5).delta(10);
        t0.end();
        builder_.track(1).delta(15).note_on(1, 70, 90, 5).delta(0).end();
        start(builder_);
    }
    CompactSequenceBuilder builder_{480};
};

TEST_F(CompactMarkerTest, SavedPositionReadsTheSameEventsAgain) {
    next();
    next();
    call_guest(rdram(), ctx(), alCSeqGetLoc, kSeq, kMarker);
    const std::vector<Event> first{next(), next(), next()};
    write_f32(rdram(), kSeq + ALCSeq::qnpt, 2.0f);
    call_guest(rdram(), ctx(), alCSeqSetLoc, kSeq, kMarker);
    EXPECT_EQ((std::vector<Event>{next(), next(), next()}), first);
    EXPECT_EQ(first[0], note(5, 1, 70, 90, 5));
    EXPECT_EQ(read_f32(rdram(), kSeq + ALCSeq::qnpt), 2.0f);  // not part of a position
    EXPECT_EQ(field(ALCSeq::base), kData);
}

TEST_F(CompactMarkerTest, NewMarkerStopsBeforeTheFirstEventAtOrAfterTheTicks) {
    struct Case {
        uint32_t ticks;
        Event first;
        uint32_t last_ticks;
    };
    const Case cases[] = {
        {0, note(0, 0, 60, 100, 5), 0},   {10, note(10, 0, 61, 100, 5), 10},    {11, note(5, 1, 70, 90, 5), 15},
        {16, note(5, 0, 62, 100, 5), 20}, {1000, {al::AL_SEQ_END_EVT, 10}, 40},  // before the sequence end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        start(builder_);
        next();  // the record's own position does not matter
        const std::vector<uint8_t> state = guest_bytes(kSeq, ALCSeq::kSize);
        call_guest(rdram(), ctx(), alCSeqNewMarker, kSeq, kMarker, c.ticks);
        EXPECT_EQ(guest_bytes(kSeq, ALCSeq::kSize), state);
        EXPECT_EQ(ctx()->u32(reg::sp), kStackTop);

        call_guest(rdram(), ctx(), alCSeqSetLoc, kSeq, kMarker);
        EXPECT_EQ(next(), c.first);
        EXPECT_EQ(field(ALCSeq::lastTicks), c.last_ticks);
    }
}

TEST_F(CompactSequenceReaderTest, TicksAndSecondsWithTheImagesConstants) {
    constexpr GuestVar<double> c1{0x8030DB50}, c2{0x8030DB58};
    CompactSequenceBuilder builder(480);
    builder.track(0).delta(0).end();
    start(builder);
    const auto to_ticks = [&](float seconds, uint32_t tempo) {
        call_guest(rdram(), ctx(), alCSeqSecToTicks, kSeq, std::bit_cast<uint32_t>(seconds), tempo);
        return result_u32(ctx());
    };
    const auto to_seconds = [&](int32_t ticks, uint32_t tempo) {
        call_guest(rdram(), ctx(), alCSeqTicksToSec, kSeq, ticks, tempo);
        return result_f32(ctx());
    };
    c1.set(rdram(), 1e6);
    c2.set(rdram(), 1e6);
    EXPECT_EQ(to_ticks(1.5f, 500000), 1440u);
    EXPECT_EQ(to_ticks(1.5f, 500001), 1439u);  // truncated
    EXPECT_EQ(to_ticks(1.5f, 0), 0x80000000u);
    EXPECT_EQ(to_seconds(960, 500000), 1.0f);
    EXPECT_EQ(to_seconds(1, 3), static_cast<float>(3.0 / 480e6));
    c1.set(rdram(), 2e6);
    c2.set(rdram(), 4e6);
    EXPECT_EQ(to_ticks(1.5f, 500000), 2880u);
    EXPECT_EQ(to_seconds(960, 500000), 0.25f);

    write_u32(rdram(), kSeq + ALCSeq::lastTicks, 12345);
    call_guest(rdram(), ctx(), alCSeqGetTicks, kSeq);
    EXPECT_EQ(result_u32(ctx()), 12345u);
}

}  // namespace
}  // namespace qv
