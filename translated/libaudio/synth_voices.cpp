// The synthesizer's voice operations. A client voice binds a physical voice
// while it sounds; each command becomes a time-stamped update queued on the
// physical voice's envelope mixer. With no free physical voice a voice of lower
// or equal priority is stolen: ramped down and stopped over kStealDelay samples,
// with everything its new owner sends delayed by as much.

#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"
#include "translated/libaudio/filter_calls.h"

using namespace qv::al;

QV_GUEST_DECLARE(0x802D6FC0, _allocatePVoice);
QV_GUEST_DECLARE(0x802D9C28, _timeToSamples);

namespace {

constexpr int32_t kStealDelay = 512;
constexpr int32_t kStealRamp = kStealDelay - 64;

// The chosen physical voice (in alSynAllocVoice's frame, above the outgoing arguments).
constexpr uint32_t kChosenVoice = 0x18;
constexpr uint32_t kFrameSize = 0x20;

uint32_t alloc_param(uint8_t* rdram, GuestCpuContext* ctx) {
    qv::call_guest(rdram, ctx, __allocParam);
    return qv::result_u32(ctx);
}

int32_t time_to_samples(uint8_t* rdram, GuestCpuContext* ctx, uint32_t synth, int32_t microseconds) {
    qv::call_guest(rdram, ctx, _timeToSamples, synth, microseconds);
    return qv::result_s32(ctx);
}

// Queues a filled update on the physical voice's envelope mixer.
void queue_update(uint8_t* rdram, GuestCpuContext* ctx, uint32_t pvoice, uint32_t update) {
    set_filter_param(rdram, ctx, qv::read_u32(rdram, pvoice + PVoice::channelKnob), AL_FILTER_ADD_UPDATE, update);
}

// Sends one update of `type` to the voice's physical voice, its payload written by
// `fill`; nothing without a physical voice or a free update record.
template <class Fill>
void send_update(uint8_t* rdram, GuestCpuContext* ctx, uint32_t synth, uint32_t voice, int16_t type, Fill fill) {
    const uint32_t pvoice = qv::read_u32(rdram, voice + ALVoice::pvoice);
    if (pvoice == 0) return;
    const uint32_t update = alloc_param(rdram, ctx);
    if (update == 0) return;
    qv::write_u32(rdram, update + ALParam::next, 0);
    qv::write_s16(rdram, update + ALParam::type, type);
    fill(update);
    qv::write_s32(rdram, update + ALParam::delta, qv::add32(qv::read_s32(rdram, synth + ALSynth::paramSamples),
                                                           qv::read_s32(rdram, pvoice + PVoice::offset)));
    queue_update(rdram, ctx, pvoice, update);
}

}  // namespace

// (synthesizer, address of the word that receives the physical voice or 0,
// priority) -> 1 when the voice found is stolen from another owner.
QV_GUEST_FUNCTION(0x802D6FC0, _allocatePVoice) {
    const uint32_t s = ctx->u32(qv::reg::a0);
    const uint32_t result = ctx->u32(qv::reg::a1);
    const int16_t priority = static_cast<int16_t>(ctx->u32(qv::reg::a2));
    for (uint32_t list : {ALSynth::pLameList, ALSynth::pFreeList}) {
        const uint32_t pvoice = qv::read_u32(rdram, s + list + ALLink::next);
        if (pvoice == 0) continue;
        qv::call_guest(rdram, ctx, alUnlink, pvoice);
        qv::call_guest(rdram, ctx, alLink, pvoice, s + ALSynth::pAllocList);
        qv::write_u32(rdram, result, pvoice);
        qv::return_s32(ctx, 0);
        return;
    }
    // The last voice in list order among those whose owner has the lowest
    // priority not above the one asked for; voices being stolen are passed over.
    uint32_t chosen = 0;
    int16_t threshold = priority;
    for (uint32_t pvoice = qv::read_u32(rdram, s + ALSynth::pAllocList + ALLink::next); pvoice != 0;
         pvoice = qv::read_u32(rdram, pvoice + ALLink::next)) {
        const int16_t owner = qv::read_s16(rdram, qv::read_u32(rdram, pvoice + PVoice::vvoice) + ALVoice::priority);
        if (owner <= threshold && qv::read_s32(rdram, pvoice + PVoice::offset) == 0) {
            chosen = pvoice;
            threshold = owner;
        }
    }
    qv::write_u32(rdram, result, chosen);
    qv::return_s32(ctx, chosen != 0 ? 1 : 0);
}

// (synthesizer, voice, voice configuration) -> 1 when the voice got a physical voice.
QV_GUEST_FUNCTION(0x802D70A8, alSynAllocVoice) {
    const uint32_t s = ctx->u32(qv::reg::a0);
    const uint32_t voice = ctx->u32(qv::reg::a1);
    const uint32_t config = ctx->u32(qv::reg::a2);
    const int16_t priority = qv::read_s16(rdram, config + ALVoiceConfig::priority);
    qv::write_s16(rdram, voice + ALVoice::priority, priority);
    qv::write_s16(rdram, voice + ALVoice::unityPitch, qv::read_u8(rdram, config + ALVoiceConfig::unityPitch));
    qv::write_s16(rdram, voice + ALVoice::fxBus, qv::read_s16(rdram, config + ALVoiceConfig::fxBus));
    qv::write_u32(rdram, voice + ALVoice::table, 0);
    qv::write_s16(rdram, voice + ALVoice::state, 0);
    qv::write_u32(rdram, voice + ALVoice::pvoice, 0);

    qv::GuestStackFrame frame(rdram, ctx, kFrameSize);
    qv::call_guest(rdram, ctx, _allocatePVoice, s, frame.at(kChosenVoice), priority);
    const bool stolen = qv::result_s32(ctx) != 0;
    const uint32_t pvoice = qv::read_u32(rdram, frame.at(kChosenVoice));
    if (pvoice == 0) {
        qv::return_s32(ctx, 0);
        return;
    }
    if (stolen) {
        // Without an update record for the old owner's ramp-down nothing is stolen.
        const uint32_t ramp = alloc_param(rdram, ctx);
        if (ramp == 0) {
            qv::return_s32(ctx, 0);
            return;
        }
        const int32_t now = qv::read_s32(rdram, s + ALSynth::paramSamples);
        qv::write_s32(rdram, pvoice + PVoice::offset, kStealDelay);
        qv::write_u32(rdram, qv::read_u32(rdram, pvoice + PVoice::vvoice) + ALVoice::pvoice, 0);
        qv::write_u32(rdram, ramp + ALParam::next, 0);
        qv::write_s32(rdram, ramp + ALParam::delta, now);
        qv::write_s16(rdram, ramp + ALParam::type, AL_FILTER_SET_VOLUME);
        qv::write_s32(rdram, ramp + ALParam::volume_update::volume, 0);
        qv::write_s32(rdram, ramp + ALParam::volume_update::ramp, kStealRamp);
        queue_update(rdram, ctx, pvoice, ramp);
        const uint32_t stop = alloc_param(rdram, ctx);
        if (stop != 0) {
            qv::write_u32(rdram, stop + ALParam::next, 0);
            qv::write_s32(rdram, stop + ALParam::delta, now + kStealDelay);
            qv::write_s16(rdram, stop + ALParam::type, AL_FILTER_STOP_VOICE);
            queue_update(rdram, ctx, pvoice, stop);
        }
    } else {
        qv::write_s32(rdram, pvoice + PVoice::offset, 0);
    }
    qv::write_u32(rdram, pvoice + PVoice::vvoice, voice);
    qv::write_u32(rdram, voice + ALVoice::pvoice, pvoice);
    qv::return_s32(ctx, 1);
}

// (synthesizer, voice).
QV_GUEST_FUNCTION(0x802D7560, alSynFreeVoice) {
    const uint32_t s = ctx->u32(qv::reg::a0);
    const uint32_t voice = ctx->u32(qv::reg::a1);
    const uint32_t pvoice = qv::read_u32(rdram, voice + ALVoice::pvoice);
    if (pvoice == 0) return;
    const int32_t offset = qv::read_s32(rdram, pvoice + PVoice::offset);
    if (offset == 0) {
        qv::call_guest(rdram, ctx, _freePVoice, s, pvoice);
    } else {
        // Being stolen: freed when its stop has played out.
        const uint32_t update = alloc_param(rdram, ctx);
        if (update == 0) return;
        qv::write_u32(rdram, update + ALParam::next, 0);
        qv::write_s32(rdram, update + ALParam::delta, qv::add32(qv::read_s32(rdram, s + ALSynth::paramSamples), offset));
        qv::write_s16(rdram, update + ALParam::type, AL_FILTER_FREE_VOICE);
        qv::write_u32(rdram, update + ALParam::free_voice_update::pvoice, pvoice);
        queue_update(rdram, ctx, pvoice, update);
    }
    qv::write_u32(rdram, voice + ALVoice::pvoice, 0);
}

// (synthesizer, voice, wave table).
QV_GUEST_FUNCTION(0x802D7290, alSynStartVoice) {
    const uint32_t s = ctx->u32(qv::reg::a0);
    const uint32_t voice = ctx->u32(qv::reg::a1);
    const uint32_t table = ctx->u32(qv::reg::a2);
    send_update(rdram, ctx, s, voice, AL_FILTER_START_VOICE, [&](uint32_t update) {
        qv::write_s16(rdram, update + ALParam::start_update::unity, qv::read_s16(rdram, voice + ALVoice::unityPitch));
        qv::write_u32(rdram, update + ALParam::start_update::wavetable, table);
    });
}

// (synthesizer, voice, wave table, pitch f32, volume s16, pan, effect send, attack microseconds).
QV_GUEST_FUNCTION(0x802DF7B0, alSynStartVoiceParams) {
    const uint32_t s = ctx->u32(qv::reg::a0);
    const uint32_t voice = ctx->u32(qv::reg::a1);
    const uint32_t table = ctx->u32(qv::reg::a2);
    const uint32_t pitch = ctx->u32(qv::reg::a3);
    const auto volume = static_cast<int16_t>(qv::guest_arg_u32(rdram, ctx, 4));
    const auto pan = static_cast<uint8_t>(qv::guest_arg_u32(rdram, ctx, 5));
    const auto send = static_cast<uint8_t>(qv::guest_arg_u32(rdram, ctx, 6));
    const auto attack = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 7));
    send_update(rdram, ctx, s, voice, AL_FILTER_START_VOICE_ALT, [&](uint32_t update) {
        using U = ALParam::start_alt_update;
        qv::write_s16(rdram, update + U::unity, qv::read_s16(rdram, voice + ALVoice::unityPitch));
        qv::write_u32(rdram, update + U::pitch, pitch);
        qv::write_s16(rdram, update + U::volume, volume);
        qv::write_u8(rdram, update + U::pan, pan);
        qv::write_u8(rdram, update + U::fxMix, send);
        qv::write_s32(rdram, update + U::attack, time_to_samples(rdram, ctx, s, attack));
        qv::write_u32(rdram, update + U::wavetable, table);
    });
}

// (synthesizer, voice).
QV_GUEST_FUNCTION(0x802D74E0, alSynStopVoice) {
    send_update(rdram, ctx, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), AL_FILTER_STOP_VOICE, [](uint32_t) {});
}

// (synthesizer, voice, volume s16, ramp time in microseconds).
QV_GUEST_FUNCTION(0x802D71F0, alSynSetVol) {
    const uint32_t s = ctx->u32(qv::reg::a0);
    const auto volume = static_cast<int16_t>(ctx->u32(qv::reg::a2));
    const int32_t ramp = ctx->s32(qv::reg::a3);
    send_update(rdram, ctx, s, ctx->u32(qv::reg::a1), AL_FILTER_SET_VOLUME, [&](uint32_t update) {
        qv::write_s32(rdram, update + ALParam::volume_update::volume, volume);
        qv::write_s32(rdram, update + ALParam::volume_update::ramp, time_to_samples(rdram, ctx, s, ramp));
    });
}

// (synthesizer, voice, ratio f32).
QV_GUEST_FUNCTION(0x802D73B0, alSynSetPitch) {
    const uint32_t ratio = ctx->u32(qv::reg::a2);
    send_update(rdram, ctx, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), AL_FILTER_SET_PITCH,
                [&](uint32_t update) { qv::write_u32(rdram, update + ALParam::pitch_update::ratio, ratio); });
}

// (synthesizer, voice, pan 0..127).
QV_GUEST_FUNCTION(0x802D7320, alSynSetPan) {
    const uint8_t pan = static_cast<uint8_t>(ctx->u32(qv::reg::a2));
    send_update(rdram, ctx, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), AL_FILTER_SET_PAN,
                [&](uint32_t update) { qv::write_s32(rdram, update + ALParam::pan_update::pan, pan); });
}

// (synthesizer, voice, effect send 0..127).
QV_GUEST_FUNCTION(0x802D7440, alSynSetFXMix) {
    const uint8_t send = static_cast<uint8_t>(ctx->u32(qv::reg::a2));
    send_update(rdram, ctx, ctx->u32(qv::reg::a0), ctx->u32(qv::reg::a1), AL_FILTER_SET_FXAMT,
                [&](uint32_t update) { qv::write_s32(rdram, update + ALParam::fx_amount_update::fxMix, send); });
}

// (synthesizer, voice, priority s16): at once, no update.
QV_GUEST_FUNCTION(0x802E45B0, alSynSetPriority) {
    qv::write_s16(rdram, ctx->u32(qv::reg::a1) + ALVoice::priority, static_cast<int16_t>(ctx->u32(qv::reg::a2)));
}
