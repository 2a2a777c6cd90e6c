// The game's sound player: a synthesizer client that plays each sound
// instance on one voice through an envelope whose times are divided by the
// playback pitch, applies volume, pan, pitch and effect changes, replays
// repeat chains, waits for or steals voices beyond its limit of voices, and
// passes the control events of a chain's handle on to the older members.
#include "translated/audio/sound_effects.h"

#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"

using namespace qv::al;

namespace {

constexpr uint32_t kEmptyInstanceFormat = 0x803090A0;
constexpr uint32_t kUnknownEventFormat = 0x8030910C;

constexpr int32_t kRetryDelay = kSoundFrameMicros;
constexpr int32_t kStealFade = 1000;
constexpr int32_t kAfterSteal = 1001;
constexpr int32_t kControlFade = 1000;
constexpr int32_t kLevelScale = 16129;  // 127 x 127
constexpr int32_t kGroupScale = 32767;
constexpr uint8_t kWaitsOrSkipsLimit = SoundInstance::kSustained | SoundInstance::kRepeat | SoundInstance::kPrivileged;
constexpr uint8_t kBeyondLimit = SoundInstance::kRepeat | SoundInstance::kPrivileged;
// The event types that pass along a chain: every type without one of these bits.
constexpr uint16_t kChainStops = 0x2D1;

// The handler's frame: outgoing arguments, the event posted by its tick.
constexpr uint32_t kHandlerFrameSize = 0x28;
constexpr uint32_t kHandlerEvent = 0x18;

// The event handler's frame: outgoing arguments (five on the stack for the
// diagnostic), the voice configuration, the list counts, the copy of an
// event passed along a chain and the event it posts.
constexpr uint32_t kEventFrameSize = 0x50;
constexpr uint32_t kEventVoiceConfig = 0x20;
constexpr uint32_t kEventFreeCount = 0x28;
constexpr uint32_t kEventActiveCount = 0x2C;
constexpr uint32_t kEventChainCopy = 0x30;
constexpr uint32_t kEventPosted = 0x40;

// The constructor's frame: outgoing arguments and the tick it posts.
constexpr uint32_t kNewFrameSize = 0x28;
constexpr uint32_t kNewEvent = 0x18;

uint32_t heap_block(uint8_t* rdram, GuestCpuContext* ctx, uint32_t heap, int32_t count, int32_t size) {
    qv::call_guest(rdram, ctx, alHeapDBAlloc, 0u, 0u, heap, count, size);
    return qv::result_u32(ctx);
}

class SoundEventHandler {
public:
    SoundEventHandler(uint8_t* rdram, GuestCpuContext* ctx, uint32_t player, qv::GuestStackFrame& frame)
        : rdram_(rdram), ctx_(ctx), player_(player), frame_(frame), synth_(qv::read_u32(rdram, player + SoundPlayer::kSynth)) {}

    // Handles the event and its copies along the chain.
    void run(uint32_t event);

private:
    template <class... Args>
    void call(GuestFunction* function, Args... args) {
        qv::call_guest(rdram_, ctx_, function, args...);
    }
    uint8_t byte(uint32_t field) const { return qv::read_u8(rdram_, inst_ + field); }
    void set_byte(uint32_t field, uint8_t value) { qv::write_u8(rdram_, inst_ + field, value); }
    uint8_t flags() const { return byte(SoundInstance::kFlags); }
    uint8_t state() const { return byte(SoundInstance::kState); }
    void set_state(uint8_t value) { set_byte(SoundInstance::kState, value); }
    uint32_t voice() const { return inst_ + SoundInstance::kVoice; }
    uint32_t envelope() const { return qv::read_u32(rdram_, sound_ + ALSound::envelope); }
    uint32_t key_map() const { return qv::read_u32(rdram_, sound_ + ALSound::keyMap); }
    int32_t envelope_time(uint32_t field) const { return qv::read_s32(rdram_, envelope() + field); }
    uint8_t envelope_level(uint32_t field) const { return qv::read_u8(rdram_, envelope() + field); }
    float pitch() const {
        return qv::read_f32(rdram_, inst_ + SoundInstance::kBasePitch) * qv::read_f32(rdram_, inst_ + SoundInstance::kPitch);
    }
    uint32_t param() const { return qv::read_u32(rdram_, event_ + SoundEvent::kParam); }
    int16_t type() const { return qv::read_s16(rdram_, event_ + SoundEvent::kType); }

    // An envelope time divided by the playback pitch.
    int32_t scaled(int32_t time) const {
        const float t = static_cast<float>(time) / qv::read_f32(rdram_, inst_ + SoundInstance::kBasePitch);
        return qv::trunc_w(t / qv::read_f32(rdram_, inst_ + SoundInstance::kPitch));
    }
    int32_t volume(uint8_t level) const {
        const int32_t group = sound_group_volume(rdram_, qv::read_u8(rdram_, key_map() + ALKeyMap::keyMin) & 0x3F);
        const int32_t levels = qv::mul32(qv::mul32(level, qv::read_s16(rdram_, inst_ + SoundInstance::kVolume)),
                                         qv::read_u8(rdram_, sound_ + ALSound::sampleVolume));
        const int32_t q = qv::mul32(levels / kLevelScale, group) / kGroupScale;
        return q > 0 ? q - 1 : 0;
    }
    uint32_t pan() const {
        const int32_t pan = qv::read_u8(rdram_, sound_ + ALSound::samplePan) + byte(SoundInstance::kPanOffset) - 64;
        return static_cast<uint32_t>(std::clamp(pan, 0, 127));
    }
    uint32_t fx_mix() const {
        const int32_t fx = 8 * ((qv::read_u8(rdram_, key_map() + ALKeyMap::keyMax) & 0x0F) + byte(SoundInstance::kFxOffset));
        return static_cast<uint32_t>(std::clamp(fx, 0, 127));
    }
    void post(uint32_t inst, int16_t type, int32_t delta) {
        const uint32_t event = frame_.at(kEventPosted);
        qv::fill_guest(rdram_, event, 0, SoundEvent::kSize);
        qv::write_s16(rdram_, event + SoundEvent::kType, type);
        qv::write_u32(rdram_, event + SoundEvent::kInstance, inst);
        call(alEvtqPostEvent, player_ + SoundPlayer::kQueue, event, delta);
    }
    void repost(int32_t delta) { call(alEvtqPostEvent, player_ + SoundPlayer::kQueue, event_, delta); }
    void free_instance() { call(func_8026005C, inst_); }
    void glide_if_asked() {
        if ((flags() & SoundInstance::kGlide) != 0) call(func_802600D8, inst_);
    }

    // Returns false when the event ends without passing along the chain.
    bool handle();
    void play();
    void steal_or_free();
    void decay();
    void release();
    void repeat();

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    const uint32_t player_;
    qv::GuestStackFrame& frame_;
    const uint32_t synth_;
    uint32_t event_ = 0;
    uint32_t inst_ = 0;
    uint32_t sound_ = 0;
};

void SoundEventHandler::run(uint32_t event) {
    event_ = event;
    for (;;) {
        inst_ = qv::read_u32(rdram_, event_ + SoundEvent::kInstance);
        const uint32_t next = qv::read_u32(rdram_, inst_ + SoundInstance::kNext);
        if (!handle()) return;
        if ((static_cast<uint16_t>(type()) & kChainStops) != 0 || next == 0 ||
            (qv::read_u8(rdram_, next + SoundInstance::kFlags) & SoundInstance::kHandle) != 0) {
            return;
        }
        const uint32_t copy = frame_.at(kEventChainCopy);
        if (copy != event_) qv::copy_guest_bytes(rdram_, copy, event_, SoundEvent::kSize);
        qv::write_u32(rdram_, copy + SoundEvent::kInstance, next);
        event_ = copy;
    }
}

bool SoundEventHandler::handle() {
    sound_ = qv::read_u32(rdram_, inst_ + SoundInstance::kSound);
    if (sound_ == 0) {
        call(func_80260210, frame_.at(kEventFreeCount), frame_.at(kEventActiveCount));
        call(func_8029A7E4, kEmptyInstanceFormat, static_cast<int32_t>(gSoundVoiceCount.get(rdram_)),
             static_cast<uint32_t>(qv::read_u16(rdram_, frame_.at(kEventFreeCount))),
             qv::read_u32(rdram_, frame_.at(kEventActiveCount)), static_cast<int32_t>(type()), param());
        return false;
    }
    switch (type()) {
        case SND_PLAY_EVT:
            play();
            break;
        case SND_DECAY_EVT:
            decay();
            break;
        case SND_RELEASE_EVT:
        case SND_STOP_EVT:
        case SND_SUSTAIN_RELEASE_EVT:
            release();
            break;
        case SND_END_EVT:
            free_instance();
            break;
        case SND_PAN_EVT:
            set_byte(SoundInstance::kPanOffset, static_cast<uint8_t>(param()));
            if (state() == SoundInstance::kPlaying) call(alSynSetPan, synth_, voice(), pan());
            break;
        case SND_VOL_EVT:
            qv::write_s16(rdram_, inst_ + SoundInstance::kVolume, static_cast<int16_t>(param()));
            if (state() == SoundInstance::kPlaying) {
                call(alSynSetVol, synth_, voice(), volume(envelope_level(ALEnvelope::decayVolume)), kControlFade);
            }
            break;
        case SND_PITCH_EVT:
            qv::write_u32(rdram_, inst_ + SoundInstance::kPitch, param());
            if (state() == SoundInstance::kPlaying) {
                call(alSynSetPitch, synth_, voice(), pitch());
                glide_if_asked();
            }
            break;
        case SND_FX_EVT:
            set_byte(SoundInstance::kFxOffset, static_cast<uint8_t>(param()));
            if (state() == SoundInstance::kPlaying) call(alSynSetFXMix, synth_, voice(), fx_mix());
            break;
        case SND_GROUP_VOL_EVT:
            if (state() == SoundInstance::kPlaying) {
                call(alSynSetVol, synth_, voice(), volume(envelope_level(ALEnvelope::decayVolume)),
                     scaled(envelope_time(ALEnvelope::releaseTime)));
            }
            break;
        case SND_REPEAT_EVT:
            repeat();
            break;
        default:
            call(func_8029A7E4, kUnknownEventFormat);
            break;
    }
    return true;
}

void SoundEventHandler::play() {
    const uint8_t s = state();
    if (s != SoundInstance::kAllocated && s != SoundInstance::kWaiting) return;
    const uint32_t config = frame_.at(kEventVoiceConfig);
    qv::write_s16(rdram_, config + ALVoiceConfig::priority, byte(SoundInstance::kPriority));
    qv::write_s16(rdram_, config + ALVoiceConfig::fxBus, 0);
    qv::write_u8(rdram_, config + ALVoiceConfig::unityPitch, 0);

    const bool at_limit = gSoundVoiceCount.get(rdram_) >= qv::read_s32(rdram_, player_ + SoundPlayer::kVoiceLimit);
    int32_t got = 0;
    if (!at_limit || (flags() & kBeyondLimit) != 0) {
        call(alSynAllocVoice, synth_, voice(), config);
        got = qv::result_s32(ctx_);
    }
    if (got != 0) {
        set_byte(SoundInstance::kFlags, flags() | SoundInstance::kHasVoice);
        call(alSynStartVoice, synth_, voice(), qv::read_u32(rdram_, sound_ + ALSound::wavetable));
        set_state(SoundInstance::kPlaying);
        gSoundVoiceCount.set(rdram_, static_cast<int16_t>(gSoundVoiceCount.get(rdram_) + 1));
        const int32_t attack = scaled(envelope_time(ALEnvelope::attackTime));
        call(alSynSetVol, synth_, voice(), 0, 0);
        call(alSynSetVol, synth_, voice(), volume(envelope_level(ALEnvelope::attackVolume)), attack);
        call(alSynSetPan, synth_, voice(), pan());
        call(alSynSetPitch, synth_, voice(), pitch());
        call(alSynSetFXMix, synth_, voice(), fx_mix());
        post(inst_, SND_DECAY_EVT, attack);
        glide_if_asked();
        return;
    }
    const int32_t retries = qv::read_s32(rdram_, inst_ + SoundInstance::kRetries);
    if ((flags() & kWaitsOrSkipsLimit) != 0 || retries > 0) {
        set_state(SoundInstance::kWaiting);
        qv::write_s32(rdram_, inst_ + SoundInstance::kRetries, retries - 1);
        repost(kRetryDelay);
    } else if (!at_limit) {
        free_instance();
    } else {
        steal_or_free();
    }
}

// The oldest instance that holds a voice, may be stolen and is not being stolen fades out for the new one.
void SoundEventHandler::steal_or_free() {
    for (uint32_t c = gSoundActiveTail.get(rdram_); c != 0; c = qv::read_u32(rdram_, c + SoundInstance::kPrev)) {
        const uint8_t f = qv::read_u8(rdram_, c + SoundInstance::kFlags);
        if ((f & kWaitsOrSkipsLimit) != 0 || (f & SoundInstance::kHasVoice) == 0 ||
            qv::read_u8(rdram_, c + SoundInstance::kState) == SoundInstance::kStolen) {
            continue;
        }
        post(c, SND_END_EVT, kStealFade);
        qv::write_u8(rdram_, c + SoundInstance::kState, SoundInstance::kStolen);
        call(alSynSetVol, synth_, c + SoundInstance::kVoice, 0, kStealFade);
        qv::write_s32(rdram_, inst_ + SoundInstance::kRetries, 2);
        repost(kAfterSteal);
        return;
    }
    free_instance();
}

void SoundEventHandler::decay() {
    if ((flags() & SoundInstance::kSustained) != 0) return;
    const int32_t decay = scaled(envelope_time(ALEnvelope::decayTime));
    call(alSynSetVol, synth_, voice(), volume(envelope_level(ALEnvelope::decayVolume)), decay);
    post(inst_, SND_RELEASE_EVT, decay);
    glide_if_asked();
}

void SoundEventHandler::release() {
    const int16_t t = type();
    if (t == SND_SUSTAIN_RELEASE_EVT && (flags() & SoundInstance::kSustained) == 0) return;
    const uint8_t s = state();
    if (s == SoundInstance::kPlaying) {
        call(func_80260148, player_ + SoundPlayer::kQueue, inst_, static_cast<uint32_t>(SND_DECAY_EVT));
        const int32_t release = scaled(envelope_time(ALEnvelope::releaseTime));
        call(alSynSetVol, synth_, voice(), 0, release);
        if (release == 0) {
            free_instance();
        } else {
            post(inst_, SND_END_EVT, release);
            set_state(SoundInstance::kReleasing);
        }
    } else if (s == SoundInstance::kWaiting || s == SoundInstance::kAllocated) {
        free_instance();
    }
    if (t == SND_RELEASE_EVT) qv::write_s16(rdram_, event_ + SoundEvent::kType, SND_SUSTAIN_RELEASE_EVT);
}

void SoundEventHandler::repeat() {
    if ((flags() & SoundInstance::kRepeat) == 0) return;
    call(func_80260650, qv::read_u32(rdram_, event_ + SoundEvent::kBank), param(),
         qv::read_u32(rdram_, inst_ + SoundInstance::kHandleWord));
    const uint32_t h = qv::result_u32(ctx_);
    call(func_80260AB8, h, static_cast<uint32_t>(SND_VOL_EVT),
         static_cast<int32_t>(qv::read_s16(rdram_, inst_ + SoundInstance::kVolume)));
    call(func_80260AB8, h, static_cast<uint32_t>(SND_PAN_EVT), static_cast<uint32_t>(byte(SoundInstance::kPanOffset)));
    call(func_80260AB8, h, static_cast<uint32_t>(SND_FX_EVT), static_cast<uint32_t>(byte(SoundInstance::kFxOffset)));
    call(func_80260AB8, h, static_cast<uint32_t>(SND_PITCH_EVT), qv::read_u32(rdram_, inst_ + SoundInstance::kPitch));
}

void post_tick(uint8_t* rdram, GuestCpuContext* ctx, uint32_t player, uint32_t event) {
    qv::write_s16(rdram, event + SoundEvent::kType, SND_TICK_EVT);
    qv::call_guest(rdram, ctx, alEvtqPostEvent, player + SoundPlayer::kQueue, event,
                   qv::read_s32(rdram, player + SoundPlayer::kTickInterval));
}

}  // namespace

// (configuration): the player on the record gSoundPlayer names, its pool of
// instances, its events and group table, added to the synthesizer with its tick pending.
QV_GUEST_FUNCTION(0x8025EDF0, func_8025EDF0) {
    const uint32_t config = ctx->u32(qv::reg::a0);
    qv::GuestStackFrame frame(rdram, ctx, kNewFrameSize);
    const uint32_t player = gSoundPlayer.get(rdram);
    const uint32_t heap = qv::read_u32(rdram, config + SoundPlayerConfig::kHeap);
    const int32_t instances = qv::read_s32(rdram, config + SoundPlayerConfig::kInstances);
    const int32_t events = qv::read_s32(rdram, config + SoundPlayerConfig::kEvents);

    qv::write_s32(rdram, player + SoundPlayer::kVoiceLimit, qv::read_s32(rdram, config + SoundPlayerConfig::kVoiceLimit));
    qv::write_u32(rdram, player + SoundPlayer::kLastInstance, 0);
    qv::write_s32(rdram, player + SoundPlayer::kTickInterval, 33000);

    const uint32_t pool = heap_block(rdram, ctx, heap, 1, qv::mul32(static_cast<int32_t>(SoundInstance::kSize), instances));
    qv::write_u32(rdram, player + SoundPlayer::kPool, pool);
    const uint32_t items = heap_block(rdram, ctx, heap, 1, qv::mul32(static_cast<int32_t>(ALEventListItem::kSize), events));
    qv::call_guest(rdram, ctx, alEvtqNew, player + SoundPlayer::kQueue, items, events);

    gSoundFreeHead.set(rdram, pool);
    for (int32_t i = 1; i < instances; ++i) {
        const uint32_t inst = pool + SoundInstance::kSize * static_cast<uint32_t>(i);
        qv::call_guest(rdram, ctx, alLink, inst, inst - SoundInstance::kSize);
    }

    const uint16_t groups = qv::read_u16(rdram, config + SoundPlayerConfig::kGroups);
    const uint32_t table = heap_block(rdram, ctx, heap, 2, groups);
    gSoundGroupVolumes.set(rdram, table);
    for (uint32_t g = 0; g < groups; ++g) qv::write_s16(rdram, table + 2 * g, kFullSoundVolume);

    const uint32_t synth = alGlobals.get(rdram);
    qv::write_u32(rdram, player + SoundPlayer::kSynth, synth);
    qv::write_u32(rdram, player + ALPlayer::next, 0);
    qv::write_u32(rdram, player + ALPlayer::handler, SoundPlayer::kHandler);
    qv::write_u32(rdram, player + ALPlayer::clientData, player);
    qv::call_guest(rdram, ctx, alSynAddPlayer, synth, player);

    post_tick(rdram, ctx, player, frame.at(kNewEvent));
    qv::call_guest(rdram, ctx, alEvtqNextEvent, player + SoundPlayer::kQueue, player + SoundPlayer::kNextEvent);
    qv::write_s32(rdram, player + SoundPlayer::kNextDelta, qv::result_s32(ctx));
}

// (player as its ALPlayer) -> microseconds until the next event is due.
QV_GUEST_FUNCTION(0x8025F044, func_8025F044) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    qv::GuestStackFrame frame(rdram, ctx, kHandlerFrameSize);
    const uint32_t next_event = player + SoundPlayer::kNextEvent;
    int32_t delta = 0;
    do {
        if (qv::read_s16(rdram, next_event + SoundEvent::kType) == SND_TICK_EVT) {
            post_tick(rdram, ctx, player, frame.at(kHandlerEvent));
        } else {
            qv::call_guest(rdram, ctx, func_8025F0F0, player, next_event);
        }
        qv::call_guest(rdram, ctx, alEvtqNextEvent, player + SoundPlayer::kQueue, next_event);
        delta = qv::result_s32(ctx);
        if (qv::read_s16(rdram, next_event + SoundEvent::kType) == kNoEvent) {
            // An empty queue (its tick lost): the player goes on ticking rather than spinning here.
            qv::write_s16(rdram, next_event + SoundEvent::kType, SND_TICK_EVT);
            delta = qv::read_s32(rdram, player + SoundPlayer::kTickInterval);
        }
        qv::write_s32(rdram, player + SoundPlayer::kNextDelta, delta);
    } while (delta == 0);
    qv::write_s32(rdram, player + SoundPlayer::kElapsed,
                  qv::add32(qv::read_s32(rdram, player + SoundPlayer::kElapsed), delta));
    qv::return_s32(ctx, delta);
}

// (player, event): one event for its instance, and for the older members of
// its chain while the type passes along.
QV_GUEST_FUNCTION(0x8025F0F0, func_8025F0F0) {
    const uint32_t player = ctx->u32(qv::reg::a0);
    const uint32_t event = ctx->u32(qv::reg::a1);
    qv::GuestStackFrame frame(rdram, ctx, kEventFrameSize);
    SoundEventHandler(rdram, ctx, player, frame).run(event);
}
