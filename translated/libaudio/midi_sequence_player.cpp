// The MIDI sequence player: the compact player's twin over the MIDI reader,
// which can loop between two markers a given number of times. The game builds
// none; its constructor, handler and steps stand at their guest addresses.
#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"
#include "translated/libaudio/sequence_player_handler.h"

using namespace qv::al;

namespace {

constexpr uint32_t kMidiHandler = 0x802DEE8C;
constexpr int32_t kMidiDefaultUspt = 488;

// __postNextSeqEvent's frame: outgoing arguments, the event it posts and the ticks word.
constexpr uint32_t kMidiPostFrameSize = 0x30;
constexpr uint32_t kMidiPostEvent = 0x18;
constexpr uint32_t kMidiPostTicks = 0x28;

}  // namespace

// (player, configuration): a stopped player without a sequence or a loop.
QV_GUEST_FUNCTION(0x802DF624, alSeqpNew) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t config = ctx->u32(qv::reg::a1);
    build_sequence_player(rdram, ctx, player, config, kMidiHandler);
    qv::write_u8(rdram, player + ALSeqPlayer::debugFlags, qv::read_u8(rdram, config + ALSeqPlayer::kConfigDebugFlags));
    qv::write_u32(rdram, player + ALSeqPlayer::loopStart, 0);
    qv::write_u32(rdram, player + ALSeqPlayer::loopEnd, 0);
    qv::write_s32(rdram, player + ALSeqPlayer::loopCount, 0);
}

// (player as its ALPlayer) -> microseconds until it is due again.
QV_GUEST_FUNCTION(0x802DEE8C, func_802DEE8C) {
    qv::return_s32(ctx, run_sequence_player(rdram, ctx, ctx->u32(qv::reg::a0), SequenceKind::kMidi));
}

// (player): the next sequence step while playing, with the loop jump when the
// step reaches the loop end.
QV_GUEST_FUNCTION(0x802DE2F0, __postNextSeqEvent) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t seq = qv::read_u32(rdram, player + ALCSPlayer::target);
    if (qv::read_s32(rdram, player + ALCSPlayer::state) != ALCSPlayer::kPlaying || seq == 0) return;
    qv::GuestStackFrame frame(rdram, ctx, kMidiPostFrameSize);
    const uint32_t ticks = frame.at(kMidiPostTicks);
    qv::call_guest(rdram, ctx, __alSeqNextDelta, seq, ticks);
    if (qv::result_u32(ctx) == 0) return;
    const int32_t delta = qv::read_s32(rdram, ticks);

    const int32_t loops = qv::read_s32(rdram, player + ALSeqPlayer::loopCount);
    if (loops != 0) {
        qv::call_guest(rdram, ctx, alCSeqGetTicks, seq);
        const int32_t reached = qv::add32(qv::result_s32(ctx), delta);
        const uint32_t loop_end = qv::read_u32(rdram, player + ALSeqPlayer::loopEnd);
        if (reached >= qv::read_s32(rdram, loop_end + ALSeqMarker::curTicks)) {
            qv::call_guest(rdram, ctx, alSeqSetLoc, seq, qv::read_u32(rdram, player + ALSeqPlayer::loopStart));
            if (loops != -1) qv::write_s32(rdram, player + ALSeqPlayer::loopCount, loops - 1);
        }
    }

    const uint32_t event = frame.at(kMidiPostEvent);
    qv::write_s16(rdram, event + ALEvent::type, AL_SEQ_REF_EVT);
    qv::call_guest(rdram, ctx, alEvtqPostEvent, player + ALCSPlayer::evtq, event,
                   qv::mul32(delta, qv::read_s32(rdram, player + ALCSPlayer::uspt)));
}

// (event, player): a tempo meta event sets the microseconds per tick; pending events keep their times.
QV_GUEST_FUNCTION(0x802DE3CC, __handleMetaMsg) {
    const uint32_t event = ctx->u32(qv::reg::a0);
    const uint32_t player = ctx->u32(qv::reg::a1);
    if (qv::read_u8(rdram, event + ALEvent::tempo_msg::status) != kMetaStatus ||
        qv::read_u8(rdram, event + ALEvent::tempo_msg::type) != kMetaTempo) {
        return;
    }
    const uint32_t tempo = (static_cast<uint32_t>(qv::read_u8(rdram, event + ALEvent::tempo_msg::byte1)) << 16) |
                           (static_cast<uint32_t>(qv::read_u8(rdram, event + ALEvent::tempo_msg::byte2)) << 8) |
                           qv::read_u8(rdram, event + ALEvent::tempo_msg::byte3);
    const uint32_t seq = qv::read_u32(rdram, player + ALCSPlayer::target);
    const int32_t uspt =
        seq == 0 ? kMidiDefaultUspt
                 : qv::trunc_w(static_cast<float>(static_cast<int32_t>(tempo)) * qv::read_f32(rdram, seq + ALSeq::qnpt));
    qv::write_s32(rdram, player + ALCSPlayer::uspt, uspt);
}
