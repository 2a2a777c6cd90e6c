// The compact sequence player: one compact sequence at a time on the voices of
// the synthesizer, with the instruments of one bank. Every interface call only
// posts an event; the handler, called by the synthesizer when the next event is
// due, handles it and every further event due at the same time, and keeps one
// sequence step pending while it plays. The MIDI sequence player shares the
// constructor and the handler, with its own sequence steps, tempo and stop.
#include "translated/libaudio/sequence_player_handler.h"

#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"
#include "translated/libaudio/interrupt_mask.h"

using namespace qv::al;

namespace {

constexpr qv::GuestVar<float> kDefaultTempo{0x8030DD94};      // microseconds per quarter note
constexpr qv::GuestVar<float> kMidiDefaultTempo{0x8030E158};  // the same, for the MIDI player

constexpr int32_t kDefaultUspt = 488;
constexpr int32_t kDefaultFrameTime = 16000;
constexpr int16_t kFullVolume = 0x7FFF;
constexpr uint16_t kChannelMask = 0x00FF;
constexpr int32_t kNoteKillTime = 50000;
constexpr uint32_t kHandler = 0x802D905C;
constexpr uint32_t kTempoBreak = 0x802D865C;  // the re-timing division's guard

// The routines that post build their event in their frame, above the outgoing arguments.
constexpr uint32_t kCompactSequencePlayerFrameSize = 0x28;
constexpr uint32_t kLocalEvent = 0x18;

uint32_t queue_of(uint32_t player) { return player + ALCSPlayer::evtq; }

// Posts an event of `type` from a local record of the caller's frame; `fill` sets its message.
template <class Fill>
void post_local(uint8_t* rdram, GuestCpuContext* ctx, uint32_t player, int16_t type, int32_t delta, Fill fill) {
    qv::GuestStackFrame frame(rdram, ctx, kCompactSequencePlayerFrameSize);
    const uint32_t event = frame.at(kLocalEvent);
    qv::write_s16(rdram, event + ALEvent::type, type);
    fill(event);
    qv::call_guest(rdram, ctx, alEvtqPostEvent, queue_of(player), event, delta);
}

void post_plain(uint8_t* rdram, GuestCpuContext* ctx, uint32_t player, int16_t type, int32_t delta) {
    post_local(rdram, ctx, player, type, delta, [](uint32_t) {});
}

class Handler {
public:
    Handler(uint8_t* rdram, GuestCpuContext* ctx, uint32_t player, SequenceKind kind)
        : rdram_(rdram), ctx_(ctx), player_(player), midi_(kind == SequenceKind::kMidi) {}

    int32_t run();

private:
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    int32_t word(uint32_t offset) const { return qv::read_s32(rdram_, player_ + offset); }
    uint32_t address(uint32_t offset) const { return qv::read_u32(rdram_, player_ + offset); }
    void set_word(uint32_t offset, int32_t value) { qv::write_s32(rdram_, player_ + offset, value); }
    uint32_t event() const { return player_ + ALCSPlayer::nextEvent; }
    uint32_t message(uint32_t field) const { return qv::read_u32(rdram_, event() + field); }
    uint32_t synth() const { return address(ALCSPlayer::drvr); }
    uint32_t chan_state(uint32_t channel) const { return address(ALCSPlayer::chanState) + ALChanState::kSize * channel; }
    int32_t voice_volume(uint32_t vs) {
        call(__vsVol, vs, player_);
        return static_cast<int16_t>(qv::result_u32(ctx_));
    }
    int32_t segment_left(uint32_t vs) {
        call(__vsDelta, vs, word(ALCSPlayer::curTime));
        return qv::result_s32(ctx_);
    }
    void refresh_volume(uint32_t vs) {
        const int32_t volume = voice_volume(vs);
        call(alSynSetVol, synth(), vs + ALVoiceState::voice, volume, segment_left(vs));
    }
    float update_oscillator(uint32_t osc_state, int32_t* delta);

    void handle();
    void sequence_step();
    void midi_sequence_step();
    // The events both readers give: a channel message, a tempo change, the end. False for any other.
    bool play_sequence_event(uint32_t event);
    void set_sequence();
    void post_next_step() { call(midi_ ? __postNextSeqEvent : __CSPPostNextSeqEvent, player_); }
    void channel_message(uint32_t event) {
        if (midi_) {
            call(func_802DE66C, event, player_);
        } else {
            call(func_802D882C, event, player_);
        }
    }
    void tempo(uint32_t event) {
        if (midi_) {
            call(__handleMetaMsg, event, player_);
        } else {
            call(__CSPHandleMetaMsg, player_, event);
        }
    }
    void note_end();
    void envelope();
    void volume();
    void stop();
    void stopping();
    void tremolo();
    void vibrato();
    // Stops and frees a voice in the synthesizer, stops its oscillators, unmaps it.
    void end_voice(uint32_t voice);

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    const uint32_t player_;
    const bool midi_;
};

int32_t Handler::run() {
    for (;;) {
        handle();
        call(alEvtqNextEvent, queue_of(player_), event());
        int32_t delta = qv::result_s32(ctx_);
        if (qv::read_s16(rdram_, event() + ALEvent::type) == kNoEvent) {
            // The queue ran empty (the pool was exhausted and the tick was
            // dropped): the handler goes on ticking instead of spinning here.
            qv::write_s16(rdram_, event() + ALEvent::type, AL_SEQP_API_EVT);
            delta = word(ALCSPlayer::frameTime);
        }
        set_word(ALCSPlayer::nextDelta, delta);
        if (delta != 0) {
            set_word(ALCSPlayer::curTime, qv::add32(word(ALCSPlayer::curTime), delta));
            return delta;
        }
    }
}

void Handler::handle() {
    switch (qv::read_s16(rdram_, event() + ALEvent::type)) {
        case AL_SEQ_REF_EVT:
            if (midi_) {
                midi_sequence_step();
            } else {
                sequence_step();
            }
            break;
        case AL_SEQP_MIDI_EVT:
            channel_message(event());
            break;
        case AL_CSP_NOTEOFF_EVT:
            if (!midi_) channel_message(event());
            break;
        case AL_NOTE_END_EVT:
            note_end();
            break;
        case AL_SEQP_ENV_EVT:
            envelope();
            break;
        case AL_SEQP_META_EVT:
            tempo(event());
            break;
        case AL_SEQP_API_EVT:
            post_plain(rdram_, ctx_, player_, AL_SEQP_API_EVT, word(ALCSPlayer::frameTime));
            break;
        case AL_SEQP_VOL_EVT:
            volume();
            break;
        case AL_SEQP_PRIORITY_EVT:
            qv::write_u8(rdram_, chan_state(qv::read_u8(rdram_, event() + ALEvent::priority_msg::chan)) + ALChanState::priority,
                         qv::read_u8(rdram_, event() + ALEvent::priority_msg::priority));
            break;
        case AL_SEQP_LOOP_EVT:
            if (midi_) {
                set_word(ALSeqPlayer::loopStart, static_cast<int32_t>(message(ALEvent::loop_msg::start)));
                set_word(ALSeqPlayer::loopEnd, static_cast<int32_t>(message(ALEvent::loop_msg::end)));
                set_word(ALSeqPlayer::loopCount, static_cast<int32_t>(message(ALEvent::loop_msg::count)));
            }
            break;
        case AL_SEQP_SEQ_EVT:
            set_sequence();
            break;
        case AL_SEQP_BANK_EVT:
            qv::write_u32(rdram_, player_ + ALCSPlayer::bank, message(ALEvent::bank_msg::bank));
            call(__initFromBank, player_, address(ALCSPlayer::bank));
            break;
        case AL_SEQP_PLAY_EVT:
            if (word(ALCSPlayer::state) != ALCSPlayer::kPlaying) {
                set_word(ALCSPlayer::state, ALCSPlayer::kPlaying);
                post_next_step();
            }
            break;
        case AL_SEQP_STOP_EVT:
            stop();
            break;
        case AL_SEQP_STOPPING_EVT:
            stopping();
            break;
        case AL_TREM_OSC_EVT:
            tremolo();
            break;
        case AL_VIB_OSC_EVT:
            vibrato();
            break;
        default:  // the types without an action, the empty queue and unknown types
            break;
    }
}

void Handler::set_sequence() {
    const uint32_t seq = message(ALEvent::sequence_msg::seq);
    qv::write_u32(rdram_, player_ + ALCSPlayer::target, seq);
    if (midi_) {
        const int32_t uspt =
            seq == 0 ? kDefaultUspt : qv::trunc_w(kMidiDefaultTempo.get(rdram_) * qv::read_f32(rdram_, seq + ALSeq::qnpt));
        set_word(ALCSPlayer::uspt, uspt);
    } else {
        call(__setUsptFromTempo, player_, kDefaultTempo.get(rdram_));
    }
    const uint32_t bank = address(ALCSPlayer::bank);
    if (bank != 0) call(__initFromBank, player_, bank);
}

// The MIDI reader's next event: channel messages and tempo changes play, the end stops.
void Handler::midi_sequence_step() {
    const uint32_t seq = address(ALCSPlayer::target);
    qv::GuestStackFrame frame(rdram_, ctx_, kCompactSequencePlayerFrameSize);
    const uint32_t e = frame.at(kLocalEvent);
    call(alSeqNextEvent, seq, e);
    play_sequence_event(e);
}

bool Handler::play_sequence_event(uint32_t e) {
    switch (qv::read_s16(rdram_, e + ALEvent::type)) {
        case AL_SEQ_MIDI_EVT:
            channel_message(e);
            post_next_step();
            return true;
        case AL_TEMPO_EVT:
            tempo(e);
            post_next_step();
            return true;
        case AL_SEQ_END_EVT:
            // The voices still sounding play on until the stop, which comes after every pending event.
            set_word(ALCSPlayer::state, ALCSPlayer::kStopping);
            post_plain(rdram_, ctx_, player_, AL_SEQP_STOP_EVT, AL_EVTQ_END);
            return true;
        default:
            return false;
    }
}

void Handler::sequence_step() {
    const uint32_t seq = address(ALCSPlayer::target);
    if (seq == 0) return;
    qv::GuestStackFrame frame(rdram_, ctx_, kCompactSequencePlayerFrameSize);
    const uint32_t e = frame.at(kLocalEvent);
    call(alCSeqNextEvent, seq, e);
    if (play_sequence_event(e)) return;
    switch (qv::read_s16(rdram_, e + ALEvent::type)) {
        case AL_TRACK_END:
        case AL_CSP_LOOPSTART:
        case AL_CSP_LOOPEND:
            post_next_step();
            break;
        default:
            break;
    }
}

void Handler::end_voice(uint32_t voice) {
    call(alSynStopVoice, synth(), voice);
    call(alSynFreeVoice, synth(), voice);
    const uint32_t vs = qv::read_u32(rdram_, voice + ALVoice::clientPrivate);
    if (qv::read_u8(rdram_, vs + ALVoiceState::flags) != 0) call(__seqpStopOsc, player_, vs);
    call(__unmapVoice, player_, voice);
}

void Handler::note_end() { end_voice(message(ALEvent::note_end_msg::voice)); }

void Handler::envelope() {
    const uint32_t voice = message(ALEvent::envelope_msg::voice);
    const int32_t delta = static_cast<int32_t>(message(ALEvent::envelope_msg::delta));
    const uint8_t gain = qv::read_u8(rdram_, event() + ALEvent::envelope_msg::vol);
    const uint32_t vs = qv::read_u32(rdram_, voice + ALVoice::clientPrivate);
    if (qv::read_u8(rdram_, vs + ALVoiceState::envPhase) == ALVoiceState::kAttack) {
        qv::write_u8(rdram_, vs + ALVoiceState::envPhase, ALVoiceState::kDecay);
    }
    qv::write_s32(rdram_, vs + ALVoiceState::envEndTime, qv::add32(word(ALCSPlayer::curTime), delta));
    qv::write_u8(rdram_, vs + ALVoiceState::envGain, gain);
    const int32_t volume = voice_volume(vs);
    call(alSynSetVol, synth(), voice, volume, delta);
}

void Handler::volume() {
    qv::write_s16(rdram_, player_ + ALCSPlayer::vol, qv::read_s16(rdram_, event() + ALEvent::volume_msg::vol));
    for (uint32_t vs = address(ALCSPlayer::vAllocHead); vs != 0; vs = qv::read_u32(rdram_, vs + ALVoiceState::next)) {
        refresh_volume(vs);
    }
}

void Handler::stop() {
    if (word(ALCSPlayer::state) != ALCSPlayer::kStopping) return;
    for (uint32_t vs = address(ALCSPlayer::vAllocHead); vs != 0; vs = address(ALCSPlayer::vAllocHead)) {
        end_voice(vs + ALVoiceState::voice);
    }
    set_word(ALCSPlayer::state, ALCSPlayer::kStopped);
    if (midi_) set_word(ALCSPlayer::curTime, 0);
}

void Handler::stopping() {
    if (word(ALCSPlayer::state) != ALCSPlayer::kPlaying) return;
    for (int16_t type : {AL_SEQ_REF_EVT, AL_CSP_NOTEOFF_EVT, AL_SEQP_MIDI_EVT}) {
        if (midi_ && type == AL_CSP_NOTEOFF_EVT) continue;  // the MIDI player schedules no note-offs
        call(alEvtqFlushType, queue_of(player_), static_cast<int32_t>(type));
    }
    for (uint32_t vs = address(ALCSPlayer::vAllocHead); vs != 0; vs = qv::read_u32(rdram_, vs + ALVoiceState::next)) {
        const uint32_t voice = vs + ALVoiceState::voice;
        call(__voiceNeedsNoteKill, player_, voice, kNoteKillTime);
        if (qv::result_s32(ctx_) != 0) call(__seqpReleaseVoice, player_, voice, kNoteKillTime);
    }
    set_word(ALCSPlayer::state, ALCSPlayer::kStopping);
    post_plain(rdram_, ctx_, player_, AL_SEQP_STOP_EVT, AL_EVTQ_END);
}

float Handler::update_oscillator(uint32_t osc_state, int32_t* delta) {
    qv::GuestStackFrame frame(rdram_, ctx_, kCompactSequencePlayerFrameSize);
    const uint32_t value = frame.at(kLocalEvent);
    qv::call_guest_indirect(rdram_, ctx_, address(ALCSPlayer::updateOsc), osc_state, value);
    *delta = qv::result_s32(ctx_);
    return qv::read_f32(rdram_, value);
}

void Handler::tremolo() {
    const uint32_t vs = message(ALEvent::oscillator_msg::voice_state);
    const uint32_t osc = message(ALEvent::oscillator_msg::osc_state);
    int32_t delta = 0;
    const int32_t value = qv::trunc_w(update_oscillator(osc, &delta));
    qv::write_u8(rdram_, vs + ALVoiceState::tremelo, value < 0 ? 255 : static_cast<uint8_t>(value));
    refresh_volume(vs);
    post_local(rdram_, ctx_, player_, AL_TREM_OSC_EVT, delta, [&](uint32_t e) {
        qv::write_u32(rdram_, e + ALEvent::oscillator_msg::voice_state, vs);
        qv::write_u32(rdram_, e + ALEvent::oscillator_msg::osc_state, osc);
    });
}

void Handler::vibrato() {
    const uint32_t vs = message(ALEvent::oscillator_msg::voice_state);
    const uint32_t osc = message(ALEvent::oscillator_msg::osc_state);
    const uint8_t channel = qv::read_u8(rdram_, event() + ALEvent::oscillator_msg::chan);
    int32_t delta = 0;
    const float value = update_oscillator(osc, &delta);
    qv::write_f32(rdram_, vs + ALVoiceState::vibrato, value);
    const float pitch = (value * qv::read_f32(rdram_, vs + ALVoiceState::pitch)) *
                        qv::read_f32(rdram_, chan_state(channel) + ALChanState::pitchBend);
    call(alSynSetPitch, synth(), vs + ALVoiceState::voice, pitch);
    post_local(rdram_, ctx_, player_, AL_VIB_OSC_EVT, delta, [&](uint32_t e) {
        qv::write_u32(rdram_, e + ALEvent::oscillator_msg::voice_state, vs);
        qv::write_u32(rdram_, e + ALEvent::oscillator_msg::osc_state, osc);
        qv::write_u8(rdram_, e + ALEvent::oscillator_msg::chan, channel);
    });
}

uint32_t heap_alloc(uint8_t* rdram, GuestCpuContext* ctx, uint32_t heap, int32_t count, int32_t size) {
    qv::call_guest(rdram, ctx, alHeapDBAlloc, 0u, 0u, heap, count, size);
    return qv::result_u32(ctx);
}

}  // namespace

namespace qv::al {

int32_t run_sequence_player(uint8_t* rdram, GuestCpuContext* ctx, uint32_t player, SequenceKind kind) {
    return Handler(rdram, ctx, player, kind).run();
}

void build_sequence_player(uint8_t* rdram, GuestCpuContext* ctx, uint32_t player, uint32_t config, uint32_t handler) {
    const uint32_t heap = qv::read_u32(rdram, config + ALSeqpConfig::heap);

    qv::write_s32(rdram, player + ALCSPlayer::uspt, kDefaultUspt);
    qv::write_s16(rdram, player + ALCSPlayer::vol, kFullVolume);
    qv::write_s32(rdram, player + ALCSPlayer::frameTime, kDefaultFrameTime);
    qv::write_s32(rdram, player + ALCSPlayer::state, ALCSPlayer::kStopped);
    qv::write_s32(rdram, player + ALCSPlayer::curTime, 0);
    qv::write_u32(rdram, player + ALCSPlayer::target, 0);
    qv::write_u32(rdram, player + ALCSPlayer::bank, 0);
    qv::write_s32(rdram, player + ALCSPlayer::nextDelta, 0);
    qv::write_u16(rdram, player + ALCSPlayer::chanMask, kChannelMask);
    qv::write_s16(rdram, player + ALCSPlayer::nextEvent + ALEvent::type, AL_SEQP_API_EVT);
    qv::write_u32(rdram, player + ALCSPlayer::drvr, alGlobals.get(rdram));
    qv::write_u32(rdram, player + ALCSPlayer::initOsc, qv::read_u32(rdram, config + ALSeqpConfig::initOsc));
    qv::write_u32(rdram, player + ALCSPlayer::updateOsc, qv::read_u32(rdram, config + ALSeqpConfig::updateOsc));
    qv::write_u32(rdram, player + ALCSPlayer::stopOsc, qv::read_u32(rdram, config + ALSeqpConfig::stopOsc));
    const uint8_t channels = qv::read_u8(rdram, config + ALSeqpConfig::maxChannels);
    qv::write_u8(rdram, player + ALCSPlayer::maxChannels, channels);

    qv::write_u32(rdram, player + ALCSPlayer::chanState, heap_alloc(rdram, ctx, heap, channels, ALChanState::kSize));
    qv::call_guest(rdram, ctx, __initChanState, player);

    const int32_t voices = qv::read_s32(rdram, config + ALSeqpConfig::maxVoices);
    const uint32_t states = heap_alloc(rdram, ctx, heap, voices, ALVoiceState::kSize);
    qv::write_u32(rdram, player + ALCSPlayer::vFreeList, 0);
    for (int32_t i = 0; i < voices; ++i) {
        const uint32_t vs = states + ALVoiceState::kSize * static_cast<uint32_t>(i);
        qv::write_u32(rdram, vs + ALVoiceState::next, qv::read_u32(rdram, player + ALCSPlayer::vFreeList));
        qv::write_u32(rdram, player + ALCSPlayer::vFreeList, vs);
    }
    qv::write_u32(rdram, player + ALCSPlayer::vAllocHead, 0);
    qv::write_u32(rdram, player + ALCSPlayer::vAllocTail, 0);

    const int32_t events = qv::read_s32(rdram, config + ALSeqpConfig::maxEvents);
    const uint32_t items = heap_alloc(rdram, ctx, heap, events, ALEventListItem::kSize);
    qv::call_guest(rdram, ctx, alEvtqNew, queue_of(player), items, events);

    qv::write_u32(rdram, player + ALPlayer::next, 0);
    qv::write_u32(rdram, player + ALPlayer::handler, handler);
    qv::write_u32(rdram, player + ALPlayer::clientData, player);
    qv::call_guest(rdram, ctx, alSynAddPlayer, qv::read_u32(rdram, player + ALCSPlayer::drvr), player);
}

}  // namespace qv::al

// (player, configuration).
QV_GUEST_FUNCTION(0x802D9670, alCSPNew) {
    build_sequence_player(rdram, ctx, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), kHandler);
}

// (player, bank).
QV_GUEST_FUNCTION(0x802D97E0, alCSPSetBank) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t bank = ctx->u32(qv::reg::a1);
    post_local(rdram, ctx, player, AL_SEQP_BANK_EVT, 0,
               [&](uint32_t e) { qv::write_u32(rdram, e + ALEvent::bank_msg::bank, bank); });
}

// (player, compact sequence).
QV_GUEST_FUNCTION(0x802D81B0, alCSPSetSeq) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t seq = ctx->u32(qv::reg::a1);
    post_local(rdram, ctx, player, AL_SEQP_SEQ_EVT, 0,
               [&](uint32_t e) { qv::write_u32(rdram, e + ALEvent::sequence_msg::seq, seq); });
}

// (player).
QV_GUEST_FUNCTION(0x802D81F0, alCSPPlay) { post_plain(rdram, ctx, ctx->u32(qv::reg::a0), AL_SEQP_PLAY_EVT, 0); }

// (player).
QV_GUEST_FUNCTION(0x802D76C0, alCSPStop) { post_plain(rdram, ctx, ctx->u32(qv::reg::a0), AL_SEQP_STOPPING_EVT, 0); }

// (player, volume s16).
QV_GUEST_FUNCTION(0x802D8220, alCSPSetVol) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const auto volume = static_cast<int16_t>(ctx->u32(qv::reg::a1));
    post_local(rdram, ctx, player, AL_SEQP_VOL_EVT, 0,
               [&](uint32_t e) { qv::write_s16(rdram, e + ALEvent::volume_msg::vol, volume); });
}

// (player, tempo in microseconds per quarter note): a tempo meta event.
QV_GUEST_FUNCTION(0x802D82A0, alCSPSetTempo) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t tempo = ctx->u32(qv::reg::a1);
    post_local(rdram, ctx, player, AL_SEQP_META_EVT, 0, [&](uint32_t e) {
        qv::write_u8(rdram, e + ALEvent::tempo_msg::status, kMetaStatus);
        qv::write_u8(rdram, e + ALEvent::tempo_msg::type, kMetaTempo);
        qv::write_u8(rdram, e + ALEvent::tempo_msg::byte1, static_cast<uint8_t>(tempo >> 16));
        qv::write_u8(rdram, e + ALEvent::tempo_msg::byte2, static_cast<uint8_t>(tempo >> 8));
        qv::write_u8(rdram, e + ALEvent::tempo_msg::byte3, static_cast<uint8_t>(tempo));
    });
}

// (player) -> microseconds per quarter note, 0 without a sequence.
QV_GUEST_FUNCTION(0x802D8260, alCSPGetTempo) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t seq = qv::read_u32(rdram, player + ALCSPlayer::target);
    if (seq == 0) {
        qv::return_s32(ctx, 0);
        return;
    }
    const float uspt = static_cast<float>(qv::read_s32(rdram, player + ALCSPlayer::uspt));
    qv::return_s32(ctx, qv::trunc_w(uspt / qv::read_f32(rdram, seq + ALCSeq::qnpt)));
}

// (player) -> the player volume.
QV_GUEST_FUNCTION(0x802D8310, alCSPGetVol) {
    qv::return_s32(ctx, qv::read_s16(rdram, ctx->u32(qv::reg::a0) + ALCSPlayer::vol));
}

// (player as its `ALPlayer`) -> microseconds until it is due again.
QV_GUEST_FUNCTION(0x802D905C, func_802D905C) {
    const int32_t delta = run_sequence_player(rdram, ctx, ctx->u32(qv::reg::a0), SequenceKind::kCompact);
    qv::return_s32(ctx, delta);
}

// (player): the next sequence step, while playing a sequence whose tracks have not all ended.
QV_GUEST_FUNCTION(0x802D85B0, __CSPPostNextSeqEvent) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t seq = qv::read_u32(rdram, player + ALCSPlayer::target);
    if (qv::read_s32(rdram, player + ALCSPlayer::state) != ALCSPlayer::kPlaying || seq == 0) return;
    qv::GuestStackFrame frame(rdram, ctx, kCompactSequencePlayerFrameSize);
    const uint32_t ticks = frame.at(kLocalEvent);
    qv::call_guest(rdram, ctx, __alCSeqNextDelta, seq, ticks);
    if (qv::result_u32(ctx) == 0) return;
    const int32_t delta = qv::mul32(qv::read_s32(rdram, ticks), qv::read_s32(rdram, player + ALCSPlayer::uspt));
    post_plain(rdram, ctx, player, AL_SEQ_REF_EVT, delta);
}

// (player, tempo f32 as its bits): microseconds per tick from microseconds per quarter note.
QV_GUEST_FUNCTION(0x802D8620, __setUsptFromTempo) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const float tempo = std::bit_cast<float>(ctx->u32(qv::reg::a1));
    const uint32_t seq = qv::read_u32(rdram, player + ALCSPlayer::target);
    const int32_t uspt = seq != 0 ? qv::trunc_w(tempo * qv::read_f32(rdram, seq + ALCSeq::qnpt)) : kDefaultUspt;
    qv::write_s32(rdram, player + ALCSPlayer::uspt, uspt);
}

// (player, event): a tempo meta event sets the tempo; the scheduled note-offs
// keep their places in ticks, the other pending events their times.
QV_GUEST_FUNCTION(0x802D865C, __CSPHandleMetaMsg) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t event = ctx->u32(qv::reg::a1);
    if (qv::read_u8(rdram, event + ALEvent::tempo_msg::status) != kMetaStatus ||
        qv::read_u8(rdram, event + ALEvent::tempo_msg::type) != kMetaTempo) {
        return;
    }
    const int32_t old_uspt = qv::read_s32(rdram, player + ALCSPlayer::uspt);
    const uint32_t tempo = (static_cast<uint32_t>(qv::read_u8(rdram, event + ALEvent::tempo_msg::byte1)) << 16) |
                           (static_cast<uint32_t>(qv::read_u8(rdram, event + ALEvent::tempo_msg::byte2)) << 8) |
                           qv::read_u8(rdram, event + ALEvent::tempo_msg::byte3);
    qv::call_guest(rdram, ctx, __setUsptFromTempo, player, static_cast<float>(static_cast<int32_t>(tempo)));
    const int32_t uspt = qv::read_s32(rdram, player + ALCSPlayer::uspt);

    // The pending note-offs, taken out with their absolute times.
    const uint32_t pending = queue_of(player) + ALEventQueue::allocList;
    uint32_t head = 0;
    int32_t sum = 0;
    for (uint32_t item = qv::read_u32(rdram, pending + ALLink::next); item != 0;) {
        const uint32_t next = qv::read_u32(rdram, item + ALLink::next);
        const int32_t delta = qv::read_s32(rdram, item + ALEventListItem::delta);
        sum = qv::add32(sum, delta);
        if (qv::read_s16(rdram, item + ALEventListItem::evt + ALEvent::type) == AL_CSP_NOTEOFF_EVT) {
            qv::call_guest(rdram, ctx, alUnlink, item);
            if (head == 0) {
                head = item;
                qv::write_u32(rdram, item + ALLink::next, 0);
                qv::write_u32(rdram, item + ALLink::prev, 0);
            } else {
                qv::call_guest(rdram, ctx, alLink, item, head);
            }
            const int32_t absolute = sum;
            if (next != 0) {
                qv::write_s32(rdram, next + ALEventListItem::delta,
                              qv::add32(qv::read_s32(rdram, next + ALEventListItem::delta), delta));
                sum = qv::sub32(sum, delta);
            }
            qv::write_s32(rdram, item + ALEventListItem::delta, absolute);
        }
        item = next;
    }

    // Each one back in at the same number of ticks at the new tempo.
    for (uint32_t item = head; item != 0;) {
        const uint32_t next = qv::read_u32(rdram, item + ALLink::next);
        const int32_t ticks = qv::div32(qv::read_s32(rdram, item + ALEventListItem::delta), old_uspt, kTempoBreak).quotient;
        int32_t remaining = qv::mul32(ticks, uspt);
        const uint32_t mask = set_int_mask(rdram, ctx, kMaskInterrupts);
        for (uint32_t node = pending;; node = qv::read_u32(rdram, node + ALLink::next)) {
            const uint32_t after = qv::read_u32(rdram, node + ALLink::next);
            if (after == 0) {
                qv::write_s32(rdram, item + ALEventListItem::delta, remaining);
                qv::call_guest(rdram, ctx, alLink, item, node);
                break;
            }
            const int32_t after_delta = qv::read_s32(rdram, after + ALEventListItem::delta);
            if (after_delta > remaining) {
                qv::write_s32(rdram, item + ALEventListItem::delta, remaining);
                qv::write_s32(rdram, after + ALEventListItem::delta, qv::sub32(after_delta, remaining));
                qv::call_guest(rdram, ctx, alLink, item, node);
                break;
            }
            remaining = qv::sub32(remaining, after_delta);
        }
        set_int_mask(rdram, ctx, mask);
        item = next;
    }
}
