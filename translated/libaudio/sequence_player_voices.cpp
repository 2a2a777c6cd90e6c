// The musical core shared by the sequence players: the per-channel state of
// the MIDI channels, the voice states that tie sounding notes to synthesizer
// voices, and the compact player's handling of MIDI channel messages (note on
// and off, pressure, controllers, program change, pitch bend).
#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"

using namespace qv::al;

namespace {

constexpr int32_t kNoSegmentLeft = 1000;  // the fade of a segment that has already ended
constexpr uint8_t kPercussionChannel = 9;
constexpr uint8_t kPedalDown = 64;

uint32_t chan_state(const uint8_t* rdram, uint32_t player, uint32_t channel) {
    return qv::read_u32(rdram, player + ALCSPlayer::chanState) + ALChanState::kSize * channel;
}

uint32_t synth_of(const uint8_t* rdram, uint32_t player) { return qv::read_u32(rdram, player + ALCSPlayer::drvr); }

uint32_t voice_state_of(const uint8_t* rdram, uint32_t voice) {
    return qv::read_u32(rdram, voice + ALVoice::clientPrivate);
}

uint32_t queue_of(uint32_t player) { return player + ALCSPlayer::evtq; }

uint32_t first_pending(const uint8_t* rdram, uint32_t player) {
    return qv::read_u32(rdram, queue_of(player) + ALEventQueue::allocList + ALLink::next);
}

// Takes a pending item out of the player's queue: its delta goes to the item
// behind it, so that later events keep their times, and it goes back to the free list.
void remove_pending(uint8_t* rdram, GuestCpuContext* ctx, uint32_t player, uint32_t item) {
    const uint32_t next = qv::read_u32(rdram, item + ALLink::next);
    if (next != 0) {
        qv::write_s32(rdram, next + ALEventListItem::delta,
                      qv::add32(qv::read_s32(rdram, next + ALEventListItem::delta),
                                qv::read_s32(rdram, item + ALEventListItem::delta)));
    }
    qv::call_guest(rdram, ctx, alUnlink, item);
    qv::call_guest(rdram, ctx, alLink, item, queue_of(player) + ALEventQueue::freeList);
}

int16_t item_type(const uint8_t* rdram, uint32_t item) {
    return qv::read_s16(rdram, item + ALEventListItem::evt + ALEvent::type);
}

uint32_t item_word(const uint8_t* rdram, uint32_t item, uint32_t field) {
    return qv::read_u32(rdram, item + ALEventListItem::evt + field);
}

int16_t voice_volume(uint8_t* rdram, GuestCpuContext* ctx, uint32_t vs, uint32_t player) {
    qv::call_guest(rdram, ctx, __vsVol, vs, player);
    return static_cast<int16_t>(qv::result_u32(ctx));
}

int32_t segment_left(uint8_t* rdram, GuestCpuContext* ctx, uint32_t vs, uint32_t player) {
    qv::call_guest(rdram, ctx, __vsDelta, vs, qv::read_s32(rdram, player + ALCSPlayer::curTime));
    return qv::result_s32(ctx);
}

// The voice's volume set to its voice volume, faded over what is left of its envelope segment.
void refresh_volume(uint8_t* rdram, GuestCpuContext* ctx, uint32_t player, uint32_t vs) {
    const int16_t volume = voice_volume(rdram, ctx, vs, player);
    const int32_t time = segment_left(rdram, ctx, vs, player);
    qv::call_guest(rdram, ctx, alSynSetVol, synth_of(rdram, player), vs + ALVoiceState::voice, volume, time);
}

float cents_to_ratio(uint8_t* rdram, GuestCpuContext* ctx, int32_t cents) {
    qv::call_guest(rdram, ctx, alCents2Ratio, cents);
    return qv::result_f32(ctx);
}

// The oscillator's value as the voice state keeps it: truncated, a negative value as 255.
uint8_t tremolo_byte(float value) {
    const int32_t truncated = qv::trunc_w(value);
    return truncated < 0 ? 255 : static_cast<uint8_t>(truncated);
}

void release_over(uint8_t* rdram, GuestCpuContext* ctx, uint32_t player, uint32_t vs) {
    const uint32_t sound = qv::read_u32(rdram, vs + ALVoiceState::sound);
    const uint32_t envelope = qv::read_u32(rdram, sound + ALSound::envelope);
    qv::call_guest(rdram, ctx, __seqpReleaseVoice, player, vs + ALVoiceState::voice,
                   qv::read_s32(rdram, envelope + ALEnvelope::releaseTime));
}

// Calls `body` for every voice state in use on `channel`, from the oldest.
template <class Body>
void for_each_on_channel(const uint8_t* rdram, uint32_t player, uint8_t channel, Body body) {
    for (uint32_t vs = qv::read_u32(rdram, player + ALCSPlayer::vAllocHead); vs != 0;
         vs = qv::read_u32(rdram, vs + ALVoiceState::next)) {
        if (qv::read_u8(rdram, vs + ALVoiceState::channel) == channel) body(vs);
    }
}

// func_802D882C's frame: outgoing arguments, the voice configuration, the
// oscillator state and value words, and the event record it posts from.
constexpr uint32_t kSequencePlayerVoicesFrameSize = 0x50;
constexpr uint32_t kVoiceConfig = 0x20;
constexpr uint32_t kOscState = 0x28;
constexpr uint32_t kOscValue = 0x2C;
constexpr uint32_t kPostedEvent = 0x30;

// The routines that post build their event here (in their frame, above the outgoing arguments).
constexpr uint32_t kPostFrameSize = 0x28;
constexpr uint32_t kPostEvent = 0x18;

class ChannelMessage {
public:
    // compact: a note-on carries its duration and schedules its note-off (the
    // compact player); otherwise the data has note-offs of its own (the MIDI player).
    ChannelMessage(uint8_t* rdram, GuestCpuContext* ctx, uint32_t event, uint32_t player, bool compact)
        : compact_(compact),
          rdram_(rdram),
          ctx_(ctx),
          event_(event),
          player_(player),
          status_(qv::read_u8(rdram, event + ALEvent::midi_msg::status)),
          byte1_(qv::read_u8(rdram, event + ALEvent::midi_msg::byte1)),
          byte2_(qv::read_u8(rdram, event + ALEvent::midi_msg::byte2)),
          channel_(status_ & 0x0F),
          chan_(chan_state(rdram, player, channel_)) {}

    void run() {
        switch (status_ & 0xF0) {
            case 0x80:
                note_off();
                break;
            case 0x90:
                if (byte2_ == 0) {
                    note_off();
                } else {
                    note_on();
                }
                break;
            case 0xA0:
                key_pressure();
                break;
            case 0xB0:
                control_change();
                break;
            case 0xC0:
                program_change();
                break;
            case 0xD0:
                channel_pressure();
                break;
            case 0xE0:
                pitch_bend();
                break;
            default:  // system messages
                break;
        }
    }

private:
    uint32_t lookup_voice(uint8_t key) {
        qv::call_guest(rdram_, ctx_, __lookupVoice, player_, key, channel_);
        return qv::result_u32(ctx_);
    }
    uint32_t synth() const { return synth_of(rdram_, player_); }
    void post(uint32_t event, int32_t delta) {
        qv::call_guest(rdram_, ctx_, alEvtqPostEvent, queue_of(player_), event, delta);
    }

    void note_off();
    void note_on();
    uint8_t start_tremolo(qv::GuestStackFrame& frame, uint32_t vs, uint32_t instrument);
    float start_vibrato(qv::GuestStackFrame& frame, uint32_t vs, uint32_t instrument);
    void key_pressure();
    void control_change();
    void program_change();
    void channel_pressure();
    void pitch_bend();

    const bool compact_;
    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    const uint32_t event_;
    const uint32_t player_;
    const uint8_t status_, byte1_, byte2_;
    const uint8_t channel_;
    const uint32_t chan_;  // the channel's `ALChanState`
};

void ChannelMessage::note_off() {
    const uint32_t vs = lookup_voice(byte1_);
    if (vs == 0) return;
    if (qv::read_u8(rdram_, vs + ALVoiceState::phase) == ALVoiceState::kSustained) {
        qv::write_u8(rdram_, vs + ALVoiceState::phase, ALVoiceState::kHeldOff);
        return;
    }
    qv::write_u8(rdram_, vs + ALVoiceState::phase, ALVoiceState::kReleased);
    release_over(rdram_, ctx_, player_, vs);
}

void ChannelMessage::note_on() {
    if (qv::read_s32(rdram_, player_ + ALCSPlayer::state) != ALCSPlayer::kPlaying) return;
    qv::call_guest(rdram_, ctx_, __lookupSoundQuick, player_, byte1_, byte2_, channel_);
    const uint32_t sound = qv::result_u32(ctx_);
    if (sound == 0) return;

    qv::GuestStackFrame frame(rdram_, ctx_, kSequencePlayerVoicesFrameSize);
    const uint32_t config = frame.at(kVoiceConfig);
    qv::write_s16(rdram_, config + ALVoiceConfig::priority, qv::read_u8(rdram_, chan_ + ALChanState::priority));
    qv::write_s16(rdram_, config + ALVoiceConfig::fxBus, 0);
    qv::write_u8(rdram_, config + ALVoiceConfig::unityPitch, 0);

    qv::call_guest(rdram_, ctx_, __mapVoice, player_, byte1_, byte2_, channel_);
    const uint32_t vs = qv::result_u32(ctx_);
    if (vs == 0) return;
    const uint32_t voice = vs + ALVoiceState::voice;
    qv::call_guest(rdram_, ctx_, alSynAllocVoice, synth(), voice, config);

    const uint32_t envelope = qv::read_u32(rdram_, sound + ALSound::envelope);
    const uint32_t key_map = qv::read_u32(rdram_, sound + ALSound::keyMap);
    qv::write_u32(rdram_, vs + ALVoiceState::sound, sound);
    qv::write_u8(rdram_, vs + ALVoiceState::envPhase, ALVoiceState::kAttack);
    qv::write_u8(rdram_, vs + ALVoiceState::phase, qv::read_u8(rdram_, chan_ + ALChanState::sustain) < kPedalDown
                                                       ? ALVoiceState::kNoteOn
                                                       : ALVoiceState::kSustained);

    const int32_t offset = (byte1_ - qv::read_u8(rdram_, key_map + ALKeyMap::keyBase)) * 100 +
                           qv::read_s8(rdram_, key_map + ALKeyMap::detune);
    qv::write_f32(rdram_, vs + ALVoiceState::pitch, cents_to_ratio(rdram_, ctx_, static_cast<int16_t>(offset)));

    const int32_t attack_time = qv::read_s32(rdram_, envelope + ALEnvelope::attackTime);
    qv::write_u8(rdram_, vs + ALVoiceState::envGain, qv::read_u8(rdram_, envelope + ALEnvelope::attackVolume));
    qv::write_u8(rdram_, vs + ALVoiceState::flags, 0);
    qv::write_s32(rdram_, vs + ALVoiceState::envEndTime,
                  qv::add32(qv::read_s32(rdram_, player_ + ALCSPlayer::curTime), attack_time));

    const uint32_t instrument = qv::read_u32(rdram_, chan_ + ALChanState::instrument);
    qv::write_u8(rdram_, vs + ALVoiceState::tremelo, start_tremolo(frame, vs, instrument));
    qv::write_f32(rdram_, vs + ALVoiceState::vibrato, start_vibrato(frame, vs, instrument));

    const float pitch = (qv::read_f32(rdram_, vs + ALVoiceState::pitch) * qv::read_f32(rdram_, chan_ + ALChanState::pitchBend)) *
                        qv::read_f32(rdram_, vs + ALVoiceState::vibrato);
    const int16_t volume = voice_volume(rdram_, ctx_, vs, player_);
    qv::call_guest(rdram_, ctx_, __vsPan, vs, player_);
    const uint8_t pan = static_cast<uint8_t>(qv::result_u32(ctx_));
    qv::call_guest(rdram_, ctx_, alSynStartVoiceParams, synth(), voice, qv::read_u32(rdram_, sound + ALSound::wavetable),
                   pitch, static_cast<int32_t>(volume), static_cast<uint32_t>(pan),
                   static_cast<uint32_t>(qv::read_u8(rdram_, chan_ + ALChanState::fxmix)), attack_time);

    const uint32_t event = frame.at(kPostedEvent);
    qv::write_s16(rdram_, event + ALEvent::type, AL_SEQP_ENV_EVT);
    qv::write_u32(rdram_, event + ALEvent::envelope_msg::voice, voice);
    qv::write_s32(rdram_, event + ALEvent::envelope_msg::delta, qv::read_s32(rdram_, envelope + ALEnvelope::decayTime));
    qv::write_u8(rdram_, event + ALEvent::envelope_msg::vol, qv::read_u8(rdram_, envelope + ALEnvelope::decayVolume));
    post(event, attack_time);

    // The compact note-on carries its duration: its note-off is scheduled now.
    if (!compact_) return;
    const uint32_t duration = qv::read_u32(rdram_, event_ + ALEvent::midi_msg::duration);
    if (duration != 0) {
        qv::write_s16(rdram_, event + ALEvent::type, AL_CSP_NOTEOFF_EVT);
        qv::write_u8(rdram_, event + ALEvent::midi_msg::status, static_cast<uint8_t>(0x80 | channel_));
        qv::write_u8(rdram_, event + ALEvent::midi_msg::byte1, byte1_);
        qv::write_u8(rdram_, event + ALEvent::midi_msg::byte2, 0);
        post(event, qv::mul32(static_cast<int32_t>(duration), qv::read_s32(rdram_, player_ + ALCSPlayer::uspt)));
    }
}

uint8_t ChannelMessage::start_tremolo(qv::GuestStackFrame& frame, uint32_t vs, uint32_t instrument) {
    const uint32_t value = frame.at(kOscValue);
    qv::write_f32(rdram_, value, 127.0f);
    const uint32_t init = qv::read_u32(rdram_, player_ + ALCSPlayer::initOsc);
    const uint8_t type = qv::read_u8(rdram_, instrument + ALInstrument::tremType);
    if (type != 0 && init != 0) {
        const uint32_t state = frame.at(kOscState);
        qv::call_guest_indirect(rdram_, ctx_, init, state, value, static_cast<uint32_t>(type),
                                static_cast<uint32_t>(qv::read_u8(rdram_, instrument + ALInstrument::tremRate)),
                                static_cast<uint32_t>(qv::read_u8(rdram_, instrument + ALInstrument::tremDepth)),
                                static_cast<uint32_t>(qv::read_u8(rdram_, instrument + ALInstrument::tremDelay)));
        const int32_t delta = qv::result_s32(ctx_);
        if (delta != 0) {
            const uint32_t event = frame.at(kPostedEvent);
            qv::write_s16(rdram_, event + ALEvent::type, AL_TREM_OSC_EVT);
            qv::write_u32(rdram_, event + ALEvent::oscillator_msg::voice_state, vs);
            qv::write_u32(rdram_, event + ALEvent::oscillator_msg::osc_state, qv::read_u32(rdram_, state));
            post(event, delta);
            qv::write_u8(rdram_, vs + ALVoiceState::flags,
                         qv::read_u8(rdram_, vs + ALVoiceState::flags) | ALVoiceState::kTremoloPending);
        }
    }
    return tremolo_byte(qv::read_f32(rdram_, value));
}

float ChannelMessage::start_vibrato(qv::GuestStackFrame& frame, uint32_t vs, uint32_t instrument) {
    const uint32_t value = frame.at(kOscValue);
    qv::write_f32(rdram_, value, 1.0f);
    const uint32_t init = qv::read_u32(rdram_, player_ + ALCSPlayer::initOsc);
    const uint8_t type = qv::read_u8(rdram_, instrument + ALInstrument::vibType);
    if (type != 0 && init != 0) {
        const uint32_t state = frame.at(kOscState);
        qv::call_guest_indirect(rdram_, ctx_, init, state, value, static_cast<uint32_t>(type),
                                static_cast<uint32_t>(qv::read_u8(rdram_, instrument + ALInstrument::vibRate)),
                                static_cast<uint32_t>(qv::read_u8(rdram_, instrument + ALInstrument::vibDepth)),
                                static_cast<uint32_t>(qv::read_u8(rdram_, instrument + ALInstrument::vibDelay)));
        const int32_t delta = qv::result_s32(ctx_);
        if (delta != 0) {
            const uint32_t event = frame.at(kPostedEvent);
            qv::write_s16(rdram_, event + ALEvent::type, AL_VIB_OSC_EVT);
            qv::write_u32(rdram_, event + ALEvent::oscillator_msg::voice_state, vs);
            qv::write_u32(rdram_, event + ALEvent::oscillator_msg::osc_state, qv::read_u32(rdram_, state));
            qv::write_u8(rdram_, event + ALEvent::oscillator_msg::chan, channel_);
            post(event, delta);
            qv::write_u8(rdram_, vs + ALVoiceState::flags,
                         qv::read_u8(rdram_, vs + ALVoiceState::flags) | ALVoiceState::kVibratoPending);
        }
    }
    return qv::read_f32(rdram_, value);
}

void ChannelMessage::key_pressure() {
    const uint32_t vs = lookup_voice(byte1_);
    if (vs == 0) return;
    qv::write_u8(rdram_, vs + ALVoiceState::velocity, byte2_);
    refresh_volume(rdram_, ctx_, player_, vs);
}

void ChannelMessage::control_change() {
    switch (byte1_) {
        case 7:  // volume
            qv::write_u8(rdram_, chan_ + ALChanState::vol, byte2_);
            for_each_on_channel(rdram_, player_, channel_, [&](uint32_t vs) {
                if (qv::read_u8(rdram_, vs + ALVoiceState::envPhase) != ALVoiceState::kRelease) {
                    refresh_volume(rdram_, ctx_, player_, vs);
                }
            });
            break;
        case 10:  // pan
            qv::write_u8(rdram_, chan_ + ALChanState::pan, byte2_);
            for_each_on_channel(rdram_, player_, channel_, [&](uint32_t vs) {
                qv::call_guest(rdram_, ctx_, __vsPan, vs, player_);
                const uint32_t pan = qv::result_u32(ctx_) & 0xFF;
                qv::call_guest(rdram_, ctx_, alSynSetPan, synth(), vs + ALVoiceState::voice, pan);
            });
            break;
        case 16:  // priority
            qv::write_u8(rdram_, chan_ + ALChanState::priority, byte2_);
            break;
        case 64:  // sustain pedal
            qv::write_u8(rdram_, chan_ + ALChanState::sustain, byte2_);
            for_each_on_channel(rdram_, player_, channel_, [&](uint32_t vs) {
                const uint8_t phase = qv::read_u8(rdram_, vs + ALVoiceState::phase);
                if (phase == ALVoiceState::kReleased) return;
                if (byte2_ < kPedalDown) {
                    if (phase == ALVoiceState::kSustained) {
                        qv::write_u8(rdram_, vs + ALVoiceState::phase, ALVoiceState::kNoteOn);
                    } else if (phase == ALVoiceState::kHeldOff) {
                        qv::write_u8(rdram_, vs + ALVoiceState::phase, ALVoiceState::kReleased);
                        release_over(rdram_, ctx_, player_, vs);
                    }
                } else if (phase == ALVoiceState::kNoteOn) {
                    qv::write_u8(rdram_, vs + ALVoiceState::phase, ALVoiceState::kSustained);
                }
            });
            break;
        case 91:  // effects mix
            qv::write_u8(rdram_, chan_ + ALChanState::fxmix, byte2_);
            for_each_on_channel(rdram_, player_, channel_, [&](uint32_t vs) {
                qv::call_guest(rdram_, ctx_, alSynSetFXMix, synth(), vs + ALVoiceState::voice,
                               static_cast<uint32_t>(byte2_));
            });
            break;
        default:
            break;
    }
}

void ChannelMessage::program_change() {
    // Without a bank there is nothing to choose from: the change is ignored.
    const uint32_t bank = qv::read_u32(rdram_, player_ + ALCSPlayer::bank);
    if (bank == 0) return;
    if (static_cast<int32_t>(byte1_) >= qv::read_s16(rdram_, bank + ALBank::instCount)) return;
    qv::call_guest(rdram_, ctx_, __setInstChanState, player_, qv::read_u32(rdram_, bank + ALBank::instArray + 4u * byte1_),
                   static_cast<uint32_t>(channel_));
}

void ChannelMessage::channel_pressure() {
    for_each_on_channel(rdram_, player_, channel_, [&](uint32_t vs) {
        qv::write_u8(rdram_, vs + ALVoiceState::velocity, byte1_);
        refresh_volume(rdram_, ctx_, player_, vs);
    });
}

void ChannelMessage::pitch_bend() {
    const int32_t bend = (byte2_ << 7) + byte1_ - 8192;
    const int32_t cents = qv::read_s16(rdram_, chan_ + ALChanState::bendRange) * bend / 8192;
    const float ratio = cents_to_ratio(rdram_, ctx_, cents);
    qv::write_f32(rdram_, chan_ + ALChanState::pitchBend, ratio);
    for_each_on_channel(rdram_, player_, channel_, [&](uint32_t vs) {
        const float pitch = (qv::read_f32(rdram_, vs + ALVoiceState::pitch) * ratio) *
                            qv::read_f32(rdram_, vs + ALVoiceState::vibrato);
        qv::call_guest(rdram_, ctx_, alSynSetPitch, synth(), vs + ALVoiceState::voice, pitch);
    });
}

}  // namespace

// (event holding a MIDI message, compact player).
QV_GUEST_FUNCTION(0x802D882C, func_802D882C) {
    ChannelMessage(rdram, ctx, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), true).run();
}

// (event holding a MIDI message, MIDI player): the same, without scheduled note-offs.
QV_GUEST_FUNCTION(0x802DE66C, func_802DE66C) {
    ChannelMessage(rdram, ctx, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), false).run();
}

// (player, instrument, channel).
QV_GUEST_FUNCTION(0x802DDE70, __setInstChanState) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t instrument = ctx->u32(qv::reg::a1);
    const uint32_t chan = chan_state(rdram, player, ctx->u32(qv::reg::a2));
    qv::write_u32(rdram, chan + ALChanState::instrument, instrument);
    qv::write_u8(rdram, chan + ALChanState::pan, qv::read_u8(rdram, instrument + ALInstrument::pan));
    qv::write_u8(rdram, chan + ALChanState::vol, qv::read_u8(rdram, instrument + ALInstrument::volume));
    qv::write_u8(rdram, chan + ALChanState::priority, qv::read_u8(rdram, instrument + ALInstrument::priority));
    qv::write_s16(rdram, chan + ALChanState::bendRange, qv::read_s16(rdram, instrument + ALInstrument::bendRange));
}

// (player, channel): the performance defaults; the instrument stays.
QV_GUEST_FUNCTION(0x802DDEC4, __resetPerfChanState) {
    const uint32_t chan = chan_state(rdram, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1));
    qv::write_u8(rdram, chan + ALChanState::fxId, 0);
    qv::write_u8(rdram, chan + ALChanState::fxmix, 0);
    qv::write_u8(rdram, chan + ALChanState::pan, 64);
    qv::write_u8(rdram, chan + ALChanState::vol, 127);
    qv::write_u8(rdram, chan + ALChanState::priority, 5);
    qv::write_u8(rdram, chan + ALChanState::sustain, 0);
    qv::write_s16(rdram, chan + ALChanState::bendRange, 200);
    qv::write_f32(rdram, chan + ALChanState::pitchBend, 1.0f);
}

// (player, bank): every channel gets the bank's first instrument, channel 9 its percussion.
QV_GUEST_FUNCTION(0x802DDF44, __initFromBank) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t bank = ctx->u32(qv::reg::a1);
    // The first non-zero entry; a bank without one leaves the channels without an instrument.
    const int16_t count = qv::read_s16(rdram, bank + ALBank::instCount);
    uint32_t instrument = 0;
    for (int32_t i = 0; i < count && instrument == 0; ++i) {
        instrument = qv::read_u32(rdram, bank + ALBank::instArray + 4u * static_cast<uint32_t>(i));
    }
    const uint8_t channels = qv::read_u8(rdram, player + ALCSPlayer::maxChannels);
    for (uint32_t c = 0; c < channels; ++c) {
        qv::call_guest(rdram, ctx, __resetPerfChanState, player, c);
        if (instrument != 0) {
            qv::call_guest(rdram, ctx, __setInstChanState, player, instrument, c);
        } else {
            qv::write_u32(rdram, chan_state(rdram, player, c) + ALChanState::instrument, 0);
        }
    }
    // A player without a channel 9 has no room for the percussion instrument.
    const uint32_t percussion = qv::read_u32(rdram, bank + ALBank::percussion);
    if (percussion != 0 && channels > kPercussionChannel) {
        qv::call_guest(rdram, ctx, __resetPerfChanState, player, static_cast<uint32_t>(kPercussionChannel));
        qv::call_guest(rdram, ctx, __setInstChanState, player, percussion, static_cast<uint32_t>(kPercussionChannel));
    }
}

// (voice state, player time) -> microseconds left in its envelope segment, 1000 once it has ended.
QV_GUEST_FUNCTION(0x802DE000, __vsDelta) {
    const uint32_t vs = ctx->u32(qv::reg::a0);
    const int32_t left = qv::sub32(qv::read_s32(rdram, vs + ALVoiceState::envEndTime), ctx->s32(qv::reg::a1));
    qv::return_s32(ctx, left >= 0 ? left : kNoSegmentLeft);
}

// (voice state, player) -> the voice volume.
QV_GUEST_FUNCTION(0x802DE024, __vsVol) {
    const uint32_t vs = ctx->u32(qv::reg::a0);
    const uint32_t player = ctx->u32(qv::reg::a1);
    const uint32_t sound = qv::read_u32(rdram, vs + ALVoiceState::sound);
    const uint32_t chan = chan_state(rdram, player, qv::read_u8(rdram, vs + ALVoiceState::channel));
    const uint32_t t1 = (static_cast<uint32_t>(qv::read_u8(rdram, vs + ALVoiceState::tremelo)) *
                         qv::read_u8(rdram, vs + ALVoiceState::velocity) * qv::read_u8(rdram, vs + ALVoiceState::envGain)) >>
                        6;
    const uint32_t t2 = (static_cast<uint32_t>(qv::read_u8(rdram, sound + ALSound::sampleVolume)) *
                         qv::read_u8(rdram, chan + ALChanState::vol) *
                         static_cast<uint32_t>(qv::read_s16(rdram, player + ALCSPlayer::vol))) >>
                        14;
    qv::return_s32(ctx, static_cast<int16_t>((t1 * t2) >> 15));
}

// (player, voice, time): the note is released over `time` and ends then.
QV_GUEST_FUNCTION(0x802DE0AC, __seqpReleaseVoice) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t voice = ctx->u32(qv::reg::a1);
    const int32_t time = ctx->s32(qv::reg::a2);
    const uint32_t vs = voice_state_of(rdram, voice);

    // A note still in its attack has its decay pending: that event goes.
    if (qv::read_u8(rdram, vs + ALVoiceState::envPhase) == ALVoiceState::kAttack) {
        for (uint32_t item = first_pending(rdram, player); item != 0;) {
            const uint32_t next = qv::read_u32(rdram, item + ALLink::next);
            if (item_type(rdram, item) == AL_SEQP_ENV_EVT && item_word(rdram, item, ALEvent::envelope_msg::voice) == voice) {
                remove_pending(rdram, ctx, player, item);
            }
            item = next;
        }
    }
    qv::write_u8(rdram, vs + ALVoiceState::velocity, 0);
    qv::write_u8(rdram, vs + ALVoiceState::envPhase, ALVoiceState::kRelease);
    qv::write_u8(rdram, vs + ALVoiceState::envGain, 0);
    qv::write_s32(rdram, vs + ALVoiceState::envEndTime, qv::add32(qv::read_s32(rdram, player + ALCSPlayer::curTime), time));

    const uint32_t synth = synth_of(rdram, player);
    qv::call_guest(rdram, ctx, alSynSetPriority, synth, voice, 0u);
    qv::call_guest(rdram, ctx, alSynSetVol, synth, voice, 0u, time);

    qv::GuestStackFrame frame(rdram, ctx, kPostFrameSize);
    const uint32_t event = frame.at(kPostEvent);
    qv::write_s16(rdram, event + ALEvent::type, AL_NOTE_END_EVT);
    qv::write_u32(rdram, event + ALEvent::note_end_msg::voice, voice);
    qv::call_guest(rdram, ctx, alEvtqPostEvent, queue_of(player), event, time);
}

// (player, voice, kill time) -> 1 when the note must be cut short: its note end
// comes after the kill time (that note end is then taken out) or is not pending.
QV_GUEST_FUNCTION(0x802DE1D8, __voiceNeedsNoteKill) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t voice = ctx->u32(qv::reg::a1);
    const int32_t kill_time = ctx->s32(qv::reg::a2);
    int32_t time = 0;
    for (uint32_t item = first_pending(rdram, player); item != 0; item = qv::read_u32(rdram, item + ALLink::next)) {
        time = qv::add32(time, qv::read_s32(rdram, item + ALEventListItem::delta));
        if (item_type(rdram, item) != AL_NOTE_END_EVT || item_word(rdram, item, ALEvent::note_end_msg::voice) != voice) {
            continue;
        }
        if (time > kill_time) {
            remove_pending(rdram, ctx, player, item);
            qv::return_s32(ctx, 1);
        } else {
            qv::return_s32(ctx, 0);
        }
        return;
    }
    qv::return_s32(ctx, 1);
}

// (player, voice): its voice state goes back to the free list.
QV_GUEST_FUNCTION(0x802DE280, __unmapVoice) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t voice = ctx->u32(qv::reg::a1);
    uint32_t previous = 0;
    for (uint32_t vs = qv::read_u32(rdram, player + ALCSPlayer::vAllocHead); vs != 0;
         previous = vs, vs = qv::read_u32(rdram, vs + ALVoiceState::next)) {
        if (vs + ALVoiceState::voice != voice) continue;
        const uint32_t next = qv::read_u32(rdram, vs + ALVoiceState::next);
        if (previous == 0) {
            qv::write_u32(rdram, player + ALCSPlayer::vAllocHead, next);
        } else {
            qv::write_u32(rdram, previous + ALVoiceState::next, next);
        }
        if (qv::read_u32(rdram, player + ALCSPlayer::vAllocTail) == vs) {
            qv::write_u32(rdram, player + ALCSPlayer::vAllocTail, previous);
        }
        qv::write_u32(rdram, vs + ALVoiceState::next, qv::read_u32(rdram, player + ALCSPlayer::vFreeList));
        qv::write_u32(rdram, player + ALCSPlayer::vFreeList, vs);
        return;
    }
}

// (voice state, player) -> the voice pan, 0..127.
QV_GUEST_FUNCTION(0x802DE444, __vsPan) {
    const uint32_t vs = ctx->u32(qv::reg::a0);
    const uint32_t player = ctx->u32(qv::reg::a1);
    const uint32_t chan = chan_state(rdram, player, qv::read_u8(rdram, vs + ALVoiceState::channel));
    const uint32_t sound = qv::read_u32(rdram, vs + ALVoiceState::sound);
    int32_t pan = qv::read_u8(rdram, chan + ALChanState::pan) + qv::read_u8(rdram, sound + ALSound::samplePan) - 64;
    if (pan < 0) pan = 0;
    if (pan > 127) pan = 127;
    qv::return_s32(ctx, pan);
}

// (player, key, channel) -> the first sounding voice state of that note not yet released, or 0.
QV_GUEST_FUNCTION(0x802DE48C, __lookupVoice) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint8_t key = static_cast<uint8_t>(ctx->u32(qv::reg::a1));
    const uint8_t channel = static_cast<uint8_t>(ctx->u32(qv::reg::a2));
    for (uint32_t vs = qv::read_u32(rdram, player + ALCSPlayer::vAllocHead); vs != 0;
         vs = qv::read_u32(rdram, vs + ALVoiceState::next)) {
        const uint8_t phase = qv::read_u8(rdram, vs + ALVoiceState::phase);
        if (qv::read_u8(rdram, vs + ALVoiceState::key) == key && qv::read_u8(rdram, vs + ALVoiceState::channel) == channel &&
            phase != ALVoiceState::kReleased && phase != ALVoiceState::kHeldOff) {
            qv::return_u32(ctx, vs);
            return;
        }
    }
    qv::return_u32(ctx, 0);
}

// (player, key, velocity, channel) -> a voice state taken from the free list and
// appended to those in use, or 0 when none is free.
QV_GUEST_FUNCTION(0x802DE500, __mapVoice) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t vs = qv::read_u32(rdram, player + ALCSPlayer::vFreeList);
    if (vs == 0) {
        qv::return_u32(ctx, 0);
        return;
    }
    qv::write_u32(rdram, player + ALCSPlayer::vFreeList, qv::read_u32(rdram, vs + ALVoiceState::next));
    qv::write_u32(rdram, vs + ALVoiceState::next, 0);
    const uint32_t tail = qv::read_u32(rdram, player + ALCSPlayer::vAllocTail);
    if (tail == 0) {
        qv::write_u32(rdram, player + ALCSPlayer::vAllocHead, vs);
    } else {
        qv::write_u32(rdram, tail + ALVoiceState::next, vs);
    }
    qv::write_u32(rdram, player + ALCSPlayer::vAllocTail, vs);
    qv::write_u8(rdram, vs + ALVoiceState::key, static_cast<uint8_t>(ctx->u32(qv::reg::a1)));
    qv::write_u8(rdram, vs + ALVoiceState::velocity, static_cast<uint8_t>(ctx->u32(qv::reg::a2)));
    qv::write_u8(rdram, vs + ALVoiceState::channel, static_cast<uint8_t>(ctx->u32(qv::reg::a3)));
    qv::write_u32(rdram, vs + ALVoiceState::voice + ALVoice::clientPrivate, vs);
    qv::return_u32(ctx, vs);
}

// (player, key, velocity, channel) -> the sound of the channel's instrument whose
// key and velocity ranges hold the note (a binary search over the sounds in key order), or 0.
QV_GUEST_FUNCTION(0x802DE570, __lookupSoundQuick) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const int32_t key = static_cast<uint8_t>(ctx->u32(qv::reg::a1));
    const int32_t velocity = static_cast<uint8_t>(ctx->u32(qv::reg::a2));
    const uint32_t instrument = qv::read_u32(rdram, chan_state(rdram, player, ctx->u32(qv::reg::a3)) + ALChanState::instrument);
    int32_t l = 1;
    int32_t r = qv::read_s16(rdram, instrument + ALInstrument::soundCount);
    while (r >= l) {
        const int32_t i = (l + r) / 2;
        const uint32_t sound = qv::read_u32(rdram, instrument + ALInstrument::soundArray + 4u * static_cast<uint32_t>(i - 1));
        const uint32_t map = qv::read_u32(rdram, sound + ALSound::keyMap);
        const int32_t key_min = qv::read_u8(rdram, map + ALKeyMap::keyMin);
        const int32_t key_max = qv::read_u8(rdram, map + ALKeyMap::keyMax);
        const int32_t velocity_min = qv::read_u8(rdram, map + ALKeyMap::velocityMin);
        const int32_t velocity_max = qv::read_u8(rdram, map + ALKeyMap::velocityMax);
        if (key >= key_min && key <= key_max && velocity >= velocity_min && velocity <= velocity_max) {
            qv::return_u32(ctx, sound);
            return;
        }
        if (key < key_min || (velocity < velocity_min && key <= key_max)) {
            r = i - 1;
        } else {
            l = i + 1;
        }
    }
    qv::return_u32(ctx, 0);
}

// (player, voice state): its pending oscillator events are stopped and taken out.
QV_GUEST_FUNCTION(0x802DF4B0, __seqpStopOsc) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t vs = ctx->u32(qv::reg::a1);
    for (uint32_t item = first_pending(rdram, player); item != 0;) {
        const uint32_t next = qv::read_u32(rdram, item + ALLink::next);
        const int16_t type = item_type(rdram, item);
        if ((type == AL_TREM_OSC_EVT || type == AL_VIB_OSC_EVT) &&
            item_word(rdram, item, ALEvent::oscillator_msg::voice_state) == vs) {
            qv::call_guest_indirect(rdram, ctx, qv::read_u32(rdram, player + ALCSPlayer::stopOsc),
                                    item_word(rdram, item, ALEvent::oscillator_msg::osc_state));
            remove_pending(rdram, ctx, player, item);
            const uint8_t cleared = type == AL_TREM_OSC_EVT ? ALVoiceState::kTremoloPending : ALVoiceState::kVibratoPending;
            const uint8_t flags = qv::read_u8(rdram, vs + ALVoiceState::flags) & static_cast<uint8_t>(~cleared);
            qv::write_u8(rdram, vs + ALVoiceState::flags, flags);
            if (flags == 0) return;
        }
        item = next;
    }
}

// (player): every channel without an instrument and at the performance defaults.
QV_GUEST_FUNCTION(0x802DF5B4, __initChanState) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint8_t channels = qv::read_u8(rdram, player + ALCSPlayer::maxChannels);
    for (uint32_t c = 0; c < channels; ++c) {
        qv::write_u32(rdram, chan_state(rdram, player, c) + ALChanState::instrument, 0);
        qv::call_guest(rdram, ctx, __resetPerfChanState, player, c);
    }
}
