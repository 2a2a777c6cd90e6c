// The compact sequence reader: up to 16 tracks interleaved by time, note
// durations stored with the note-on, a byte-level repeat code and loop markers
// inside the tracks. It hands a player the time to the next event and the
// next event, reading the data in place.
#include <bit>

#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"
#include "translated/libaudio/tick_conversion.h"

using qv::al::ALCSeq;
using qv::al::ALCSeqMarker;
using qv::al::ALEvent;
using qv::al::CompactSequenceHeader;

namespace {

constexpr qv::GuestVar<double> kSecondsToTicksScale{0x8030DB50};
constexpr qv::GuestVar<double> kTicksToSecondsScale{0x8030DB58};

// alCSeqNewMarker's frame: outgoing arguments, the event read and a scratch reader.
constexpr uint32_t kMarkerFrameSize = 0x120;
constexpr uint32_t kMarkerEventOffset = 0x10;
constexpr uint32_t kMarkerScratchOffset = 0x20;

// Fields of track t in the record's per-track arrays.
uint32_t cur_loc(uint32_t seq, uint32_t t) { return seq + ALCSeq::curLoc + 4 * t; }
uint32_t cur_bu_ptr(uint32_t seq, uint32_t t) { return seq + ALCSeq::curBUPtr + 4 * t; }
uint32_t cur_bu_len(uint32_t seq, uint32_t t) { return seq + ALCSeq::curBULen + t; }
uint32_t last_status(uint32_t seq, uint32_t t) { return seq + ALCSeq::lastStatus + t; }
uint32_t evt_delta_ticks(uint32_t seq, uint32_t t) { return seq + ALCSeq::evtDeltaTicks + 4 * t; }

bool is_valid(uint32_t valid_tracks, uint32_t t) { return (valid_tracks >> t) & 1u; }

uint8_t track_byte(uint8_t* rdram, GuestCpuContext* ctx, uint32_t seq, uint32_t t) {
    qv::call_guest(rdram, ctx, __getTrackByte, seq, t);
    return static_cast<uint8_t>(qv::result_u32(ctx));
}

uint32_t track_var_len(uint8_t* rdram, GuestCpuContext* ctx, uint32_t seq, uint32_t t) {
    qv::call_guest(rdram, ctx, __readVarLen, seq, t);
    return qv::result_u32(ctx);
}

// Brings every valid track's delta up to the last event read (once per event,
// while deltaFlag says they still count from the event before it) and returns
// the track whose next event comes first, the lowest on a tie; -1 when no
// track is valid.
int32_t first_track(uint8_t* rdram, uint32_t seq, uint32_t* first_delta) {
    const uint32_t valid = qv::read_u32(rdram, seq + ALCSeq::validTracks);
    const bool behind = qv::read_u32(rdram, seq + ALCSeq::deltaFlag) != 0;
    const uint32_t last_delta = qv::read_u32(rdram, seq + ALCSeq::lastDeltaTicks);
    int32_t track = -1;
    uint32_t best = 0xFFFFFFFFu;
    for (uint32_t t = 0; t < qv::al::kCompactTracks; ++t) {
        if (!is_valid(valid, t)) continue;
        uint32_t delta = qv::read_u32(rdram, evt_delta_ticks(seq, t));
        if (behind) {
            delta -= last_delta;
            qv::write_u32(rdram, evt_delta_ticks(seq, t), delta);
        }
        if (track < 0 || delta < best) {
            best = delta;
            track = static_cast<int32_t>(t);
        }
    }
    *first_delta = best;
    return track;
}

// A big-endian word at a byte address (loop markers need not be aligned).
uint32_t read_be32_bytes(const uint8_t* rdram, uint32_t address) {
    uint32_t value = 0;
    for (uint32_t i = 0; i < 4; ++i) value = (value << 8) | qv::read_u8(rdram, address + i);
    return value;
}

// A loop end: at curLoc the loop count, the current count and the distance
// back from the end of these six bytes. A current count of 0 re-arms the loop
// and moves past it; 0xFF loops for ever; any other count goes back once more.
void loop_end(uint8_t* rdram, uint32_t seq, uint32_t t) {
    const uint32_t loc = qv::read_u32(rdram, cur_loc(seq, t));
    const uint8_t loop_count = qv::read_u8(rdram, loc);
    const uint8_t current = qv::read_u8(rdram, loc + 1);
    if (current == 0) {
        qv::write_u8(rdram, loc + 1, loop_count);
        qv::write_u32(rdram, cur_loc(seq, t), loc + 6);
        return;
    }
    if (current != 0xFF) qv::write_u8(rdram, loc + 1, static_cast<uint8_t>(current - 1));
    qv::write_u32(rdram, cur_loc(seq, t), loc + 6 - read_be32_bytes(rdram, loc + 2));
}

// Copies the reading position between a record and a marker, field by field.
void copy_position(uint8_t* rdram, uint32_t seq, uint32_t marker, bool to_marker) {
    struct Field {
        uint32_t in_seq, in_marker, bytes;
    };
    constexpr uint32_t tracks = qv::al::kCompactTracks;
    constexpr Field fields[] = {
        {ALCSeq::validTracks, ALCSeqMarker::validTracks, 4},
        {ALCSeq::lastTicks, ALCSeqMarker::lastTicks, 4},
        {ALCSeq::lastDeltaTicks, ALCSeqMarker::lastDeltaTicks, 4},
        {ALCSeq::curLoc, ALCSeqMarker::curLoc, 4 * tracks},
        {ALCSeq::curBUPtr, ALCSeqMarker::curBUPtr, 4 * tracks},
        {ALCSeq::curBULen, ALCSeqMarker::curBULen, tracks},
        {ALCSeq::lastStatus, ALCSeqMarker::lastStatus, tracks},
        {ALCSeq::evtDeltaTicks, ALCSeqMarker::evtDeltaTicks, 4 * tracks},
    };
    for (const Field& field : fields) {
        const uint32_t from = to_marker ? seq + field.in_seq : marker + field.in_marker;
        const uint32_t to = to_marker ? marker + field.in_marker : seq + field.in_seq;
        qv::copy_guest_bytes(rdram, to, from, field.bytes);
    }
}

uint32_t division_of(const uint8_t* rdram, uint32_t seq) {
    return qv::read_u32(rdram, qv::read_u32(rdram, seq + ALCSeq::base) + CompactSequenceHeader::division);
}

}  // namespace

// (record, track) -> the track's next byte, with repeat codes expanded:
// 0xFE 0xFE is one 0xFE; 0xFE hi lo len stands for the len bytes that start
// hi * 256 + lo bytes before the 0xFE, taken literally.
QV_GUEST_FUNCTION(0x802D7830, __getTrackByte) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const uint32_t t = ctx->u32(qv::reg::a1);

    if (qv::read_u8(rdram, cur_bu_len(seq, t)) == 0) {
        uint32_t loc = qv::read_u32(rdram, cur_loc(seq, t));
        const uint8_t byte = qv::read_u8(rdram, loc++);
        qv::write_u32(rdram, cur_loc(seq, t), loc);
        if (byte != qv::al::kRepeatCode) {
            qv::return_u32(ctx, byte);
            return;
        }
        const uint8_t hi = qv::read_u8(rdram, loc++);
        qv::write_u32(rdram, cur_loc(seq, t), loc);
        if (hi == qv::al::kRepeatCode) {
            qv::return_u32(ctx, qv::al::kRepeatCode);
            return;
        }
        const uint8_t lo = qv::read_u8(rdram, loc);
        const uint8_t len = qv::read_u8(rdram, loc + 1);
        loc += 2;
        qv::write_u32(rdram, cur_loc(seq, t), loc);
        qv::write_u32(rdram, cur_bu_ptr(seq, t), loc - (uint32_t{hi} * 256 + lo) - 4);
        qv::write_u8(rdram, cur_bu_len(seq, t), len);
    }
    const uint32_t run = qv::read_u32(rdram, cur_bu_ptr(seq, t));
    qv::write_u32(rdram, cur_bu_ptr(seq, t), run + 1);
    qv::write_u8(rdram, cur_bu_len(seq, t), static_cast<uint8_t>(qv::read_u8(rdram, cur_bu_len(seq, t)) - 1));
    qv::return_u32(ctx, qv::read_u8(rdram, run));
}

// (record, track) -> a variable-length quantity: 7 bits per byte, most
// significant first, while bit 7 is set.
QV_GUEST_FUNCTION(0x802D78F4, __readVarLen) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const uint32_t t = ctx->u32(qv::reg::a1);
    uint32_t value = track_byte(rdram, ctx, seq, t);
    if (value & 0x80) {
        value &= 0x7F;
        uint8_t byte;
        do {
            byte = track_byte(rdram, ctx, seq, t);
            value = (value << 7) + (byte & 0x7Fu);
        } while (byte & 0x80);
    }
    qv::return_u32(ctx, value);
}

// (record, data).
QV_GUEST_FUNCTION(0x802D7C4C, alCSeqNew) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const uint32_t data = ctx->u32(qv::reg::a1);

    qv::write_u32(rdram, seq + ALCSeq::base, data);
    qv::write_u32(rdram, seq + ALCSeq::validTracks, 0);
    qv::write_u32(rdram, seq + ALCSeq::lastDeltaTicks, 0);
    qv::write_u32(rdram, seq + ALCSeq::lastTicks, 0);
    qv::write_u32(rdram, seq + ALCSeq::deltaFlag, 1);
    for (uint32_t t = 0; t < qv::al::kCompactTracks; ++t) {
        qv::write_u8(rdram, last_status(seq, t), 0);
        qv::write_u32(rdram, cur_bu_ptr(seq, t), 0);
        qv::write_u8(rdram, cur_bu_len(seq, t), 0);
        const uint32_t offset = qv::read_u32(rdram, data + CompactSequenceHeader::trackOffset + 4 * t);
        if (offset != 0) {
            const uint32_t valid = qv::read_u32(rdram, seq + ALCSeq::validTracks);
            qv::write_u32(rdram, seq + ALCSeq::validTracks, valid | (1u << t));
            qv::write_u32(rdram, cur_loc(seq, t), data + offset);
            qv::write_u32(rdram, evt_delta_ticks(seq, t), track_var_len(rdram, ctx, seq, t));
        } else {
            qv::write_u32(rdram, cur_loc(seq, t), 0);
        }
    }
    const double division = static_cast<double>(qv::read_u32(rdram, data + CompactSequenceHeader::division));
    qv::write_f32(rdram, seq + ALCSeq::qnpt, static_cast<float>(1.0 / division));
}

// (record, address of the ticks) -> 1 with the ticks to the next event
// stored, 0 when every track has ended.
QV_GUEST_FUNCTION(0x802D803C, __alCSeqNextDelta) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const uint32_t ticks_address = ctx->u32(qv::reg::a1);
    if (qv::read_u32(rdram, seq + ALCSeq::validTracks) == 0) {
        qv::return_u32(ctx, 0);
        return;
    }
    uint32_t first_delta = 0;
    first_track(rdram, seq, &first_delta);
    qv::write_u32(rdram, seq + ALCSeq::deltaFlag, 0);
    qv::write_u32(rdram, ticks_address, first_delta);
    qv::return_u32(ctx, 1);
}

// (record, event): the next event of the track that comes first.
QV_GUEST_FUNCTION(0x802D7954, alCSeqNextEvent) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const uint32_t event = ctx->u32(qv::reg::a1);

    uint32_t delta = 0;
    const int32_t chosen = first_track(rdram, seq, &delta);
    if (chosen < 0) {
        // Every track has ended: there is nothing to read, so the reader
        // reports the sequence end again and leaves its state alone.
        qv::write_s16(rdram, event + ALEvent::type, qv::al::AL_SEQ_END_EVT);
        qv::write_u32(rdram, event + ALEvent::end_msg::ticks, 0);
        return;
    }
    const uint32_t t = static_cast<uint32_t>(chosen);

    const uint8_t status_byte = track_byte(rdram, ctx, seq, t);
    if (status_byte == qv::al::kMetaStatus) {
        const uint8_t type = track_byte(rdram, ctx, seq, t);
        if (type == qv::al::kMetaTempo) {
            qv::write_s16(rdram, event + ALEvent::type, qv::al::AL_TEMPO_EVT);
            qv::write_u8(rdram, event + ALEvent::tempo_msg::status, status_byte);
            qv::write_u8(rdram, event + ALEvent::tempo_msg::type, type);
            qv::write_u8(rdram, event + ALEvent::tempo_msg::byte1, track_byte(rdram, ctx, seq, t));
            qv::write_u8(rdram, event + ALEvent::tempo_msg::byte2, track_byte(rdram, ctx, seq, t));
            qv::write_u8(rdram, event + ALEvent::tempo_msg::byte3, track_byte(rdram, ctx, seq, t));
            qv::write_u8(rdram, last_status(seq, t), 0);
        } else if (type == qv::al::kMetaEndOfTrack) {
            const uint32_t valid = qv::read_u32(rdram, seq + ALCSeq::validTracks) & ~(1u << t);
            qv::write_u32(rdram, seq + ALCSeq::validTracks, valid);
            qv::write_s16(rdram, event + ALEvent::type, valid != 0 ? qv::al::AL_TRACK_END : qv::al::AL_SEQ_END_EVT);
        } else if (type == qv::al::kMetaLoopStart) {
            track_byte(rdram, ctx, seq, t);
            track_byte(rdram, ctx, seq, t);
            qv::write_u8(rdram, last_status(seq, t), 0);
            qv::write_s16(rdram, event + ALEvent::type, qv::al::AL_CSP_LOOPSTART);
        } else if (type == qv::al::kMetaLoopEnd) {
            loop_end(rdram, seq, t);
            qv::write_u8(rdram, last_status(seq, t), 0);
            qv::write_s16(rdram, event + ALEvent::type, qv::al::AL_CSP_LOOPEND);
        }
        // Any other meta type reads nothing more and leaves the event's type as it was.
    } else {
        qv::write_s16(rdram, event + ALEvent::type, qv::al::AL_SEQ_MIDI_EVT);
        uint8_t status;
        uint8_t byte1;
        if (status_byte & 0x80) {
            status = status_byte;
            byte1 = track_byte(rdram, ctx, seq, t);
            qv::write_u8(rdram, last_status(seq, t), status);
        } else {
            status = qv::read_u8(rdram, last_status(seq, t));  // running status
            byte1 = status_byte;
        }
        qv::write_u8(rdram, event + ALEvent::midi_msg::status, status);
        qv::write_u8(rdram, event + ALEvent::midi_msg::byte1, byte1);
        const uint8_t kind = status & 0xF0;
        if (kind == 0xC0 || kind == 0xD0) {  // program change, channel pressure
            qv::write_u8(rdram, event + ALEvent::midi_msg::byte2, 0);
        } else {
            qv::write_u8(rdram, event + ALEvent::midi_msg::byte2, track_byte(rdram, ctx, seq, t));
            if (kind == 0x90) {  // a note-on carries its duration
                qv::write_u32(rdram, event + ALEvent::midi_msg::duration, track_var_len(rdram, ctx, seq, t));
            }
        }
    }

    qv::write_u32(rdram, event + ALEvent::midi_msg::ticks, delta);
    qv::write_u32(rdram, seq + ALCSeq::lastDeltaTicks, delta);
    qv::write_u32(rdram, seq + ALCSeq::lastTicks, qv::read_u32(rdram, seq + ALCSeq::lastTicks) + delta);
    if (qv::read_s16(rdram, event + ALEvent::type) != qv::al::AL_TRACK_END) {
        const uint32_t next = track_var_len(rdram, ctx, seq, t);
        qv::write_u32(rdram, evt_delta_ticks(seq, t), qv::read_u32(rdram, evt_delta_ticks(seq, t)) + next);
    }
    qv::write_u32(rdram, seq + ALCSeq::deltaFlag, 1);
}

// (record, marker): saves the reading position.
QV_GUEST_FUNCTION(0x802D76F0, alCSeqGetLoc) {
    copy_position(rdram, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), true);
}

// (record, marker): restores a saved position; base, qnpt and deltaFlag stay.
QV_GUEST_FUNCTION(0x802D7790, alCSeqSetLoc) {
    copy_position(rdram, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), false);
}

// (record, marker, ticks): the position just before the first event at or
// after ticks, or before the sequence end, found by reading a scratch copy of
// the sequence from its start.
QV_GUEST_FUNCTION(0x802D7D60, alCSeqNewMarker) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const uint32_t marker = ctx->u32(qv::reg::a1);
    const uint32_t ticks = ctx->u32(qv::reg::a2);

    qv::GuestStackFrame frame(rdram, ctx, kMarkerFrameSize);
    const uint32_t scratch = frame.at(kMarkerScratchOffset);
    const uint32_t event = frame.at(kMarkerEventOffset);
    qv::call_guest(rdram, ctx, alCSeqNew, scratch, qv::read_u32(rdram, seq + ALCSeq::base));
    do {
        qv::call_guest(rdram, ctx, alCSeqGetLoc, scratch, marker);
        qv::call_guest(rdram, ctx, alCSeqNextEvent, scratch, event);
        if (qv::read_s16(rdram, event + ALEvent::type) == qv::al::AL_SEQ_END_EVT) break;
    } while (qv::read_u32(rdram, scratch + ALCSeq::lastTicks) < ticks);
}

// (record) -> lastTicks. The MIDI sequence player calls it on an `ALSeq`,
// whose lastTicks lies at the same offset.
QV_GUEST_FUNCTION(0x802D7ECC, alCSeqGetTicks) {
    qv::return_u32(ctx, qv::read_u32(rdram, ctx->u32(qv::reg::a0) + ALCSeq::lastTicks));
}

// (record, seconds as f32 bits, tempo) -> ticks.
QV_GUEST_FUNCTION(0x802D7ED4, alCSeqSecToTicks) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const float seconds = std::bit_cast<float>(ctx->u32(qv::reg::a1));
    const uint32_t tempo = ctx->u32(qv::reg::a2);
    qv::return_u32(ctx, qv::al::seconds_to_ticks(seconds, kSecondsToTicksScale.get(rdram),
                                                 static_cast<double>(division_of(rdram, seq)), tempo));
}

// (record, ticks, tempo) -> seconds (f32).
QV_GUEST_FUNCTION(0x802D7FD0, alCSeqTicksToSec) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const int32_t ticks = ctx->s32(qv::reg::a1);
    const uint32_t tempo = ctx->u32(qv::reg::a2);
    qv::return_f32(ctx, qv::al::ticks_to_seconds(ticks, kTicksToSecondsScale.get(rdram),
                                                 static_cast<double>(division_of(rdram, seq)), tempo));
}
