#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <vector>

#include "tests/support/guest_fixture.h"
#include "tests/support/sequence_builders.h"
#include "translated/libaudio/audio_records.h"

namespace qv {
namespace {

using al::ALEvent;
using al::ALSeq;
using al::ALSeqMarker;
using test::MidiFileBuilder;

constexpr uint32_t kData = 0x80270000;
constexpr uint32_t kSeq = 0x80280000;
constexpr uint32_t kEvent = 0x80280200;
constexpr uint32_t kMarker = 0x80280300;
constexpr uint32_t kTrack = kData + MidiFileBuilder::kTrackStart;

struct Event {
    int16_t type;
    uint32_t ticks;
    uint8_t status = 0, byte1 = 0, byte2 = 0;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "{type " << e.type << ", ticks " << e.ticks << ", " << int(e.status) << " " << int(e.byte1) << " "
               << int(e.byte2) << "}";
}

class MidiSequenceReaderTest : public test::GuestTest {
protected:
    void start(const MidiFileBuilder& file) {
        const std::vector<uint8_t> bytes = file.bytes();
        seed_bytes(kData, bytes);
        call_guest(rdram(), ctx(), alSeqNew, kSeq, kData, static_cast<int32_t>(bytes.size()));
    }
    Event next() {
        fill_guest(rdram(), kEvent, 0, ALEvent::kSize);
        call_guest(rdram(), ctx(), alSeqNextEvent, kSeq, kEvent);
        return {read_s16(rdram(), kEvent + ALEvent::type), read_u32(rdram(), kEvent + ALEvent::midi_msg::ticks),
                read_u8(rdram(), kEvent + ALEvent::midi_msg::status),
                read_u8(rdram(), kEvent + ALEvent::midi_msg::byte1),
                read_u8(rdram(), kEvent + ALEvent::midi_msg::byte2)};
    }
    std::optional<uint32_t> next_delta() {
        constexpr uint32_t ticks = kEvent + 0x40;
        call_guest(rdram(), ctx(), __alSeqNextDelta, kSeq, ticks);
        if (result_u32(ctx()) == 0) return std::nullopt;
        return read_u32(rdram(), ticks);
    }
    uint32_t field(uint32_t offset) { return read_u32(rdram(), kSeq + offset); }
};

TEST_F(MidiSequenceReaderTest, HeaderUpToTheTrack) {
    MidiFileBuilder file;
    file.track.end(0);
    start(file);
    EXPECT_EQ(field(ALSeq::base), kData);
    EXPECT_EQ(field(ALSeq::trackStart), kTrack);
    EXPECT_EQ(field(ALSeq::curPtr), kTrack);
    EXPECT_EQ(field(ALSeq::lastTicks), 0u);
    EXPECT_EQ(read_s32(rdram(), kSeq + ALSeq::len), 26);
    EXPECT_EQ(read_s16(rdram(), kSeq + ALSeq::division), 480);
    EXPECT_EQ(read_f32(rdram(), kSeq + ALSeq::qnpt), static_cast<float>(1.0 / 480.0));
    EXPECT_EQ(read_s16(rdram(), kSeq + ALSeq::lastStatus), 0);
}

// At the first header test that fails the reader stops: the fields set so
// far stay, the rest keep what the record held.
TEST_F(MidiSequenceReaderTest, EachFailingHeaderTestLeavesTheFieldsSetSoFar) {
    struct Case {
        const char* name;
        void (*spoil)(MidiFileBuilder&);
        uint32_t cur_ptr;
        bool division_set, qnpt_set;
    };
    const Case cases[] = {
        {"header chunk", [](MidiFileBuilder& f) { f.header_chunk = 0x4D546865; }, kData + 4, false, false},
        {"format 1", [](MidiFileBuilder& f) { f.format = 1; }, kData + 10, false, false},
        {"two tracks", [](MidiFileBuilder& f) { f.track_count = 2; }, kData + 12, false, false},
        {"time-code division", [](MidiFileBuilder& f) { f.division = 0xE728; }, kData + 14, true, false},
        {"track chunk", [](MidiFileBuilder& f) { f.track_chunk = 0x4D54726C; }, kData + 18, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiFileBuilder file;
        file.track.end(0);
        c.spoil(file);
        fill_guest(rdram(), kSeq, 0xCC, ALSeq::kSize);
        start(file);
        EXPECT_EQ(field(ALSeq::base), kData);
        EXPECT_EQ(read_s32(rdram(), kSeq + ALSeq::len), 26);
        EXPECT_EQ(field(ALSeq::lastTicks), 0u);
        EXPECT_EQ(read_s16(rdram(), kSeq + ALSeq::lastStatus), 0);
        EXPECT_EQ(field(ALSeq::curPtr), c.cur_ptr);
        EXPECT_EQ(read_u16(rdram(), kSeq + ALSeq::division), c.division_set ? file.division : 0xCCCC);
        EXPECT_EQ(field(ALSeq::qnpt),
                  c.qnpt_set ? std::bit_cast<uint32_t>(static_cast<float>(1.0 / 480.0)) : 0xCCCCCCCCu);
        EXPECT_EQ(field(ALSeq::trackStart), 0xCCCCCCCCu);
    }
}

TEST_F(MidiSequenceReaderTest, EventsWithRunningStatus) {
    MidiFileBuilder file;
    file.track.tempo(0, 0x07A120)
        .event(96, {0x93, 60, 100})
        .event(0, {62, 90})
        .event(200, {0x83, 60, 0})
        .event(0, {0xC2, 5})
        .event(0, {6})
        .event(1, {0xD1, 40})
        .end(5);
    start(file);
    EXPECT_EQ(next(), (Event{al::AL_TEMPO_EVT, 0, 0xFF, 0x51, 0x03}));
    EXPECT_EQ(guest_bytes(kEvent + ALEvent::tempo_msg::byte1, 3), (std::vector<uint8_t>{0x07, 0xA1, 0x20}));
    EXPECT_EQ(next(), (Event{al::AL_SEQ_MIDI_EVT, 96, 0x93, 60, 100}));
    EXPECT_EQ(next(), (Event{al::AL_SEQ_MIDI_EVT, 0, 0x93, 62, 90}));
    EXPECT_EQ(next(), (Event{al::AL_SEQ_MIDI_EVT, 200, 0x83, 60, 0}));
    EXPECT_EQ(next(), (Event{al::AL_SEQ_MIDI_EVT, 0, 0xC2, 5, 0}));
    EXPECT_EQ(next(), (Event{al::AL_SEQ_MIDI_EVT, 0, 0xC2, 6, 0}));
    EXPECT_EQ(next(), (Event{al::AL_SEQ_MIDI_EVT, 1, 0xD1, 40, 0}));
    EXPECT_EQ(next(), (Event{al::AL_SEQ_END_EVT, 5, 0xFF, 0x2F, 0x00}));
    EXPECT_EQ(field(ALSeq::lastTicks), 302u);
    EXPECT_EQ(next_delta(), std::nullopt);
}

TEST_F(MidiSequenceReaderTest, MetaEventsClearRunningStatusAndOtherTypesReadOnlyTheirType) {
    MidiFileBuilder file;
    file.track.event(0, {0x90, 60, 100}).event(3, {0xFF, 0x7F}).event(0, {61, 2});
    start(file);
    next();
    write_s16(rdram(), kEvent + ALEvent::type, 77);
    call_guest(rdram(), ctx(), alSeqNextEvent, kSeq, kEvent);
    EXPECT_EQ(read_s16(rdram(), kEvent + ALEvent::type), 77);
    EXPECT_EQ(field(ALSeq::lastTicks), 3u);
    EXPECT_EQ(next(), (Event{al::AL_SEQ_MIDI_EVT, 0, 0x00, 61, 2}));
}

TEST_F(MidiSequenceReaderTest, NextDeltaPeeksWithoutMoving) {
    MidiFileBuilder file;
    file.track.event(300, {0x90, 60, 100}).end(0);
    start(file);
    EXPECT_EQ(next_delta(), 300u);
    EXPECT_EQ(field(ALSeq::curPtr), kTrack);
    next();
    EXPECT_EQ(next_delta(), 0u);
    next();
    EXPECT_EQ(field(ALSeq::curPtr), kData + file.bytes().size());
    EXPECT_EQ(next_delta(), std::nullopt);  // curPtr at base + len
}

class MidiMarkerTest : public MidiSequenceReaderTest {
protected:
    // Notes at 0, 10, 20 (keys 60, 61, 62, the last two on running status), the end at 25.
    MidiMarkerTest() {
        file_.track.event(0, {0x90, 60, 100}).event(10, {61, 100}).event(10, {62, 100}).end(5);
        start(file_);
    }
    MidiFileBuilder file_;
};

TEST_F(MidiMarkerTest, SavedPositionReadsTheSameEventsAgain) {
    next();
    write_u32(rdram(), kMarker + ALSeqMarker::curTicks, 0xAAAA);
    call_guest(rdram(), ctx(), alSeqGetLoc, kSeq, kMarker);
    EXPECT_EQ(read_u32(rdram(), kMarker + ALSeqMarker::curTicks), 0xAAAAu);
    const Event first = next();
    call_guest(rdram(), ctx(), alSeqSetLoc, kSeq, kMarker);
    EXPECT_EQ(next(), first);
    EXPECT_EQ(first, (Event{al::AL_SEQ_MIDI_EVT, 10, 0x90, 61, 100}));
}

TEST_F(MidiMarkerTest, NewMarkerStopsBeforeTheFirstEventAtOrAfterTheTicks) {
    struct Case {
        uint32_t ticks;
        uint32_t cur_ptr;
        int32_t last_ticks, cur_ticks;
        int16_t last_status;
    };
    const Case cases[] = {
        {0, kTrack, 0, 0, 0},           {10, kTrack + 4, 0, 10, 0x90}, {11, kTrack + 7, 10, 20, 0x90},
        {20, kTrack + 7, 10, 20, 0x90}, {21, kTrack + 14, 25, 25, 0},  // after the sequence end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        start(file_);
        next();
        const std::vector<uint8_t> state = guest_bytes(kSeq, ALSeq::kSize);
        call_guest(rdram(), ctx(), alSeqNewMarker, kSeq, kMarker, c.ticks);
        EXPECT_EQ(guest_bytes(kSeq, ALSeq::kSize), state);
        EXPECT_EQ(ctx()->u32(reg::sp), kStackTop);
        EXPECT_EQ(read_u32(rdram(), kMarker + ALSeqMarker::curPtr), c.cur_ptr);
        EXPECT_EQ(read_s32(rdram(), kMarker + ALSeqMarker::lastTicks), c.last_ticks);
        EXPECT_EQ(read_s32(rdram(), kMarker + ALSeqMarker::curTicks), c.cur_ticks);
        EXPECT_EQ(read_s16(rdram(), kMarker + ALSeqMarker::lastStatus), c.last_status);
    }
}

TEST_F(MidiSequenceReaderTest, TicksAndSecondsWithTheImagesConstantsAndTheSignedDivision) {
    constexpr GuestVar<double> c1{0x8030E350}, c2{0x8030E358};
    MidiFileBuilder file;
    file.track.end(0);
    start(file);
    const auto to_ticks = [&](float seconds, uint32_t tempo) {
        call_guest(rdram(), ctx(), alSeqSecToTicks, kSeq, std::bit_cast<uint32_t>(seconds), tempo);
        return result_u32(ctx());
    };
    const auto to_seconds = [&](int32_t ticks, uint32_t tempo) {
        call_guest(rdram(), ctx(), alSeqTicksToSec, kSeq, ticks, tempo);
        return result_f32(ctx());
    };
    c1.set(rdram(), 1e6);
    c2.set(rdram(), 1e6);
    EXPECT_EQ(to_ticks(1.5f, 500000), 1440u);
    EXPECT_EQ(to_seconds(960, 500000), 1.0f);
    c1.set(rdram(), 3e6);
    EXPECT_EQ(to_ticks(1.5f, 500000), 4320u);
    write_s16(rdram(), kSeq + ALSeq::division, -480);
    EXPECT_EQ(to_ticks(1.5f, 500000), uint32_t(-4320));
    EXPECT_EQ(to_seconds(960, 500000), -1.0f);
}

}  // namespace
}  // namespace qv
