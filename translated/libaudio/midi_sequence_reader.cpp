// The MIDI sequence reader: one track of a Standard MIDI File (format 0),
// read in place as (delta, event) pairs with running status. Only the MIDI
// sequence player uses it.
#include <bit>

#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"
#include "translated/libaudio/tick_conversion.h"

using qv::al::ALEvent;
using qv::al::ALSeq;
using qv::al::ALSeqMarker;

namespace {

constexpr qv::GuestVar<double> kSecondsToTicksScale{0x8030E350};
constexpr qv::GuestVar<double> kTicksToSecondsScale{0x8030E358};

constexpr uint32_t kHeaderChunk = 0x4D546864;  // "MThd"
constexpr uint32_t kTrackChunk = 0x4D54726B;   // "MTrk"
constexpr int32_t kFormatSingleTrack = 0;
constexpr int32_t kDivisionTimecode = 0x8000;  // a time-code division, not ticks per quarter note

// alSeqNewMarker's frame: outgoing arguments and the event read.
constexpr uint32_t kMarkerFrameSize = 0x28;
constexpr uint32_t kMarkerEventOffset = 0x10;

// The byte at curPtr; curPtr moves on.
uint8_t next_byte(uint8_t* rdram, uint32_t seq) {
    const uint32_t ptr = qv::read_u32(rdram, seq + ALSeq::curPtr);
    qv::write_u32(rdram, seq + ALSeq::curPtr, ptr + 1);
    return qv::read_u8(rdram, ptr);
}

uint32_t var_len(uint8_t* rdram, GuestCpuContext* ctx, uint32_t seq) {
    qv::call_guest(rdram, ctx, readVarLen, seq);
    return qv::result_u32(ctx);
}

uint32_t header_word(uint8_t* rdram, GuestCpuContext* ctx, uint32_t seq) {
    qv::call_guest(rdram, ctx, func_802E4458, seq);
    return qv::result_u32(ctx);
}

int32_t header_half(uint8_t* rdram, GuestCpuContext* ctx, uint32_t seq) {
    qv::call_guest(rdram, ctx, func_802E44A8, seq);
    return qv::result_s32(ctx);
}

void save_position(uint8_t* rdram, uint32_t seq, uint32_t marker) {
    qv::write_u32(rdram, marker + ALSeqMarker::curPtr, qv::read_u32(rdram, seq + ALSeq::curPtr));
    qv::write_s32(rdram, marker + ALSeqMarker::lastTicks, qv::read_s32(rdram, seq + ALSeq::lastTicks));
    qv::write_s16(rdram, marker + ALSeqMarker::lastStatus, qv::read_s16(rdram, seq + ALSeq::lastStatus));
}

double division_of(const uint8_t* rdram, uint32_t seq) {
    return static_cast<double>(qv::read_s16(rdram, seq + ALSeq::division));
}

}  // namespace

// (record) -> the variable-length quantity at curPtr, which moves past it.
QV_GUEST_FUNCTION(0x802E3FD8, readVarLen) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    uint32_t value = next_byte(rdram, seq);
    if (value & 0x80) {
        value &= 0x7F;
        uint8_t byte;
        do {
            byte = next_byte(rdram, seq);
            value = (value << 7) + (byte & 0x7Fu);
        } while (byte & 0x80);
    }
    qv::return_u32(ctx, value);
}

// (record) -> the big-endian 32-bit value at curPtr, which moves past it.
QV_GUEST_FUNCTION(0x802E4458, func_802E4458) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | next_byte(rdram, seq);
    qv::return_u32(ctx, value);
}

// (record) -> the big-endian signed 16-bit value at curPtr, which moves past it.
QV_GUEST_FUNCTION(0x802E44A8, func_802E44A8) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const uint8_t high = next_byte(rdram, seq);
    const uint8_t low = next_byte(rdram, seq);
    qv::return_s32(ctx, static_cast<int16_t>((high << 8) | low));
}

// (record, file, length): reads the file's header up to its one track. At
// the first header test that fails it stops, leaving the fields set so far.
QV_GUEST_FUNCTION(0x802E44D8, alSeqNew) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const uint32_t data = ctx->u32(qv::reg::a1);
    const int32_t len = ctx->s32(qv::reg::a2);

    qv::write_u32(rdram, seq + ALSeq::base, data);
    qv::write_s32(rdram, seq + ALSeq::len, len);
    qv::write_s16(rdram, seq + ALSeq::lastStatus, 0);
    qv::write_s32(rdram, seq + ALSeq::lastTicks, 0);
    qv::write_u32(rdram, seq + ALSeq::curPtr, data);

    if (header_word(rdram, ctx, seq) != kHeaderChunk) return;
    header_word(rdram, ctx, seq);  // header length, not used
    if (header_half(rdram, ctx, seq) != kFormatSingleTrack) return;
    if (header_half(rdram, ctx, seq) != 1) return;  // one track
    const int16_t division = static_cast<int16_t>(header_half(rdram, ctx, seq));
    qv::write_s16(rdram, seq + ALSeq::division, division);
    if (division & kDivisionTimecode) return;
    qv::write_f32(rdram, seq + ALSeq::qnpt, static_cast<float>(1.0 / static_cast<double>(division)));
    if (header_word(rdram, ctx, seq) != kTrackChunk) return;
    header_word(rdram, ctx, seq);  // track length, not used
    qv::write_u32(rdram, seq + ALSeq::trackStart, qv::read_u32(rdram, seq + ALSeq::curPtr));
}

// (record, event): the next event.
QV_GUEST_FUNCTION(0x802E4024, alSeqNextEvent) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const uint32_t event = ctx->u32(qv::reg::a1);

    const uint32_t delta = var_len(rdram, ctx, seq);
    qv::write_u32(rdram, seq + ALSeq::lastTicks, qv::read_u32(rdram, seq + ALSeq::lastTicks) + delta);
    const uint8_t status_byte = next_byte(rdram, seq);
    if (status_byte == qv::al::kMetaStatus) {
        const uint8_t type = next_byte(rdram, seq);
        if (type == qv::al::kMetaTempo) {
            qv::write_s16(rdram, event + ALEvent::type, qv::al::AL_TEMPO_EVT);
            qv::write_u32(rdram, event + ALEvent::tempo_msg::ticks, delta);
            qv::write_u8(rdram, event + ALEvent::tempo_msg::status, status_byte);
            qv::write_u8(rdram, event + ALEvent::tempo_msg::type, type);
            qv::write_u8(rdram, event + ALEvent::tempo_msg::len, next_byte(rdram, seq));
            qv::write_u8(rdram, event + ALEvent::tempo_msg::byte1, next_byte(rdram, seq));
            qv::write_u8(rdram, event + ALEvent::tempo_msg::byte2, next_byte(rdram, seq));
            qv::write_u8(rdram, event + ALEvent::tempo_msg::byte3, next_byte(rdram, seq));
        } else if (type == qv::al::kMetaEndOfTrack) {
            qv::write_s16(rdram, event + ALEvent::type, qv::al::AL_SEQ_END_EVT);
            qv::write_u32(rdram, event + ALEvent::end_msg::ticks, delta);
            qv::write_u8(rdram, event + ALEvent::end_msg::status, status_byte);
            qv::write_u8(rdram, event + ALEvent::end_msg::type, type);
            qv::write_u8(rdram, event + ALEvent::end_msg::len, next_byte(rdram, seq));
        }
        // Any other meta type reads nothing more and leaves the event as it was.
        qv::write_s16(rdram, seq + ALSeq::lastStatus, 0);
        return;
    }

    qv::write_s16(rdram, event + ALEvent::type, qv::al::AL_SEQ_MIDI_EVT);
    qv::write_u32(rdram, event + ALEvent::midi_msg::ticks, delta);
    uint8_t status;
    uint8_t byte1;
    if (status_byte & 0x80) {
        status = status_byte;
        byte1 = next_byte(rdram, seq);
        qv::write_s16(rdram, seq + ALSeq::lastStatus, status);
    } else {
        status = static_cast<uint8_t>(qv::read_s16(rdram, seq + ALSeq::lastStatus));  // running status
        byte1 = status_byte;
    }
    qv::write_u8(rdram, event + ALEvent::midi_msg::status, status);
    qv::write_u8(rdram, event + ALEvent::midi_msg::byte1, byte1);
    const uint8_t kind = status & 0xF0;
    const bool one_data_byte = kind == 0xC0 || kind == 0xD0;  // program change, channel pressure
    qv::write_u8(rdram, event + ALEvent::midi_msg::byte2, one_data_byte ? 0 : next_byte(rdram, seq));
}

// (record, address of the ticks) -> 1 with the delta at curPtr stored
// (curPtr stays), 0 at the end of the data.
QV_GUEST_FUNCTION(0x802E4400, __alSeqNextDelta) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const uint32_t ticks_address = ctx->u32(qv::reg::a1);
    const uint32_t ptr = qv::read_u32(rdram, seq + ALSeq::curPtr);
    const uint32_t end = qv::read_u32(rdram, seq + ALSeq::base) + qv::read_u32(rdram, seq + ALSeq::len);
    if (ptr >= end) {
        qv::return_u32(ctx, 0);
        return;
    }
    const uint32_t delta = var_len(rdram, ctx, seq);
    qv::write_u32(rdram, seq + ALSeq::curPtr, ptr);
    qv::write_u32(rdram, ticks_address, delta);
    qv::return_u32(ctx, 1);
}

// (record, marker): saves curPtr, lastTicks and lastStatus.
QV_GUEST_FUNCTION(0x802E3F90, alSeqGetLoc) { save_position(rdram, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1)); }

// (record, marker): restores them.
QV_GUEST_FUNCTION(0x802E3FAC, alSeqSetLoc) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const uint32_t marker = ctx->u32(qv::reg::a1);
    qv::write_u32(rdram, seq + ALSeq::curPtr, qv::read_u32(rdram, marker + ALSeqMarker::curPtr));
    qv::write_s32(rdram, seq + ALSeq::lastTicks, qv::read_s32(rdram, marker + ALSeqMarker::lastTicks));
    qv::write_s16(rdram, seq + ALSeq::lastStatus, qv::read_s16(rdram, marker + ALSeqMarker::lastStatus));
}

// (record, marker, ticks): the position just before the first event at or
// after ticks (curTicks: that event's time), or just after the sequence end.
// The record's own position is kept.
QV_GUEST_FUNCTION(0x802E41A8, alSeqNewMarker) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const uint32_t marker = ctx->u32(qv::reg::a1);
    const uint32_t ticks = ctx->u32(qv::reg::a2);

    if (ticks == 0) {
        qv::write_u32(rdram, marker + ALSeqMarker::curPtr, qv::read_u32(rdram, seq + ALSeq::trackStart));
        qv::write_s16(rdram, marker + ALSeqMarker::lastStatus, 0);
        qv::write_s32(rdram, marker + ALSeqMarker::lastTicks, 0);
        qv::write_s32(rdram, marker + ALSeqMarker::curTicks, 0);
        return;
    }

    qv::GuestStackFrame frame(rdram, ctx, kMarkerFrameSize);
    const uint32_t event = frame.at(kMarkerEventOffset);
    const uint32_t saved_ptr = qv::read_u32(rdram, seq + ALSeq::curPtr);
    const int32_t saved_ticks = qv::read_s32(rdram, seq + ALSeq::lastTicks);
    const int16_t saved_status = qv::read_s16(rdram, seq + ALSeq::lastStatus);
    qv::write_u32(rdram, seq + ALSeq::curPtr, qv::read_u32(rdram, seq + ALSeq::trackStart));
    qv::write_s16(rdram, seq + ALSeq::lastStatus, 0);
    qv::write_s32(rdram, seq + ALSeq::lastTicks, 0);

    uint32_t last_ptr;
    int32_t last_ticks;
    int16_t last_status;
    do {
        last_ptr = qv::read_u32(rdram, seq + ALSeq::curPtr);
        last_ticks = qv::read_s32(rdram, seq + ALSeq::lastTicks);
        last_status = qv::read_s16(rdram, seq + ALSeq::lastStatus);
        qv::call_guest(rdram, ctx, alSeqNextEvent, seq, event);
        if (qv::read_s16(rdram, event + ALEvent::type) == qv::al::AL_SEQ_END_EVT) {
            last_ptr = qv::read_u32(rdram, seq + ALSeq::curPtr);
            last_ticks = qv::read_s32(rdram, seq + ALSeq::lastTicks);
            last_status = qv::read_s16(rdram, seq + ALSeq::lastStatus);
            break;
        }
    } while (qv::read_u32(rdram, seq + ALSeq::lastTicks) < ticks);

    qv::write_u32(rdram, marker + ALSeqMarker::curPtr, last_ptr);
    qv::write_s16(rdram, marker + ALSeqMarker::lastStatus, last_status);
    qv::write_s32(rdram, marker + ALSeqMarker::lastTicks, last_ticks);
    qv::write_s32(rdram, marker + ALSeqMarker::curTicks, qv::read_s32(rdram, seq + ALSeq::lastTicks));

    qv::write_u32(rdram, seq + ALSeq::curPtr, saved_ptr);
    qv::write_s32(rdram, seq + ALSeq::lastTicks, saved_ticks);
    qv::write_s16(rdram, seq + ALSeq::lastStatus, saved_status);
}

// (record, seconds as f32 bits, tempo) -> ticks.
QV_GUEST_FUNCTION(0x802E42C8, alSeqSecToTicks) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const float seconds = std::bit_cast<float>(ctx->u32(qv::reg::a1));
    const uint32_t tempo = ctx->u32(qv::reg::a2);
    qv::return_u32(ctx,
                   qv::al::seconds_to_ticks(seconds, kSecondsToTicksScale.get(rdram), division_of(rdram, seq), tempo));
}

// (record, ticks, tempo) -> seconds (f32).
QV_GUEST_FUNCTION(0x802E43AC, alSeqTicksToSec) {
    const uint32_t seq = ctx->u32(qv::reg::a0);
    const int32_t ticks = ctx->s32(qv::reg::a1);
    const uint32_t tempo = ctx->u32(qv::reg::a2);
    qv::return_f32(ctx,
                   qv::al::ticks_to_seconds(ticks, kTicksToSecondsScale.get(rdram), division_of(rdram, seq), tempo));
}
