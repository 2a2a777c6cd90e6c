// The synthesizer's construction, its players and the per-frame driver: the
// players' handlers run at the sample times they ask for, then each chunk of
// at most 160 samples is pulled through the filter graph into the command list.
#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_command_writer.h"
#include "translated/libaudio/audio_records.h"
#include "translated/libaudio/filter_calls.h"
#include "translated/libaudio/interrupt_mask.h"

using namespace qv::al;

QV_GUEST_DECLARE(0x802D9FF0, alSynNew);
QV_GUEST_DECLARE(0x802DDE60, alSynDelete);
QV_GUEST_DECLARE(0x802D9CB8, _collectPVoices);
QV_GUEST_DECLARE(0x802E03B0, alSynAllocFX);

namespace {

constexpr qv::GuestVar<double> kMicrosecondsPerSecond{0x8030DDA0};     // _timeToSamples
constexpr qv::GuestVar<double> kDriverMicrosecondsPerSecond{0x8030DDA8};  // the frame driver
constexpr qv::GuestVar<float> kOneCentUp{0x8030DAC0};
constexpr qv::GuestVar<float> kOneCentDown{0x8030DAC4};

uint32_t heap_alloc(uint8_t* rdram, GuestCpuContext* ctx, uint32_t heap, int32_t count, int32_t size) {
    qv::call_guest(rdram, ctx, alHeapDBAlloc, 0u, 0u, heap, count, size);
    return qv::result_u32(ctx);
}

// Microseconds to samples at the synthesizer's rate, rounded to the nearest sample.
int32_t microseconds_to_samples(const uint8_t* rdram, uint32_t synth, int32_t microseconds, double divisor) {
    const float product =
        static_cast<float>(qv::read_s32(rdram, synth + ALSynth::outputRate)) * static_cast<float>(microseconds);
    return qv::trunc_w(static_cast<float>(static_cast<double>(product) / divisor + 0.5));
}

// The player due first: smallest samplesLeft - curSamples, the first in list order on a tie; 0 for none.
uint32_t next_player(const uint8_t* rdram, uint32_t synth) {
    const int32_t now = qv::read_s32(rdram, synth + ALSynth::curSamples);
    int32_t smallest = 0x7FFFFFFF;
    uint32_t due = 0;
    for (uint32_t player = qv::read_u32(rdram, synth + ALSynth::head); player != 0;
         player = qv::read_u32(rdram, player + ALPlayer::next)) {
        const int32_t wait = qv::sub32(qv::read_s32(rdram, player + ALPlayer::samplesLeft), now);
        if (wait < smallest) {
            smallest = wait;
            due = player;
        }
    }
    return due;
}

// The output position the chunks pass down the pulls (in alAudioFrame's frame).
constexpr uint32_t kOutputPosition = 0x18;
constexpr uint32_t kFrameSize = 0x20;

}  // namespace

// (synthesizer, configuration).
QV_GUEST_FUNCTION(0x802D9FF0, alSynNew) {
    const uint32_t s = ctx->u32(qv::reg::a0);
    const uint32_t c = ctx->u32(qv::reg::a1);
    const uint32_t heap = qv::read_u32(rdram, c + ALSynConfig::heap);
    const int32_t voices = qv::read_s32(rdram, c + ALSynConfig::maxPVoices);

    qv::write_u32(rdram, s + ALSynth::head, 0);
    qv::write_s32(rdram, s + ALSynth::numPVoices, voices);
    qv::write_s32(rdram, s + ALSynth::curSamples, 0);
    qv::write_s32(rdram, s + ALSynth::paramSamples, 0);
    qv::write_s32(rdram, s + ALSynth::outputRate, qv::read_s32(rdram, c + ALSynConfig::outputRate));
    qv::write_u32(rdram, s + ALSynth::dma, qv::read_u32(rdram, c + ALSynConfig::dmaproc));
    qv::write_s32(rdram, s + ALSynth::maxOutSamples, AL_MAX_RSP_SAMPLES);

    const uint32_t save = heap_alloc(rdram, ctx, heap, 1, ALSave::kSize);
    qv::call_guest(rdram, ctx, alSaveNew, save);
    qv::write_u32(rdram, s + ALSynth::outputFilter, save);

    const uint32_t aux = heap_alloc(rdram, ctx, heap, 1, ALAuxBus::kSize);
    qv::write_u32(rdram, s + ALSynth::auxBus, aux);
    qv::write_s32(rdram, s + ALSynth::maxAuxBusses, 1);
    const uint32_t aux_sources = heap_alloc(rdram, ctx, heap, voices, 4);
    qv::call_guest(rdram, ctx, alAuxBusNew, aux, aux_sources, voices);

    const uint32_t main = heap_alloc(rdram, ctx, heap, 1, ALMainBus::kSize);
    qv::write_u32(rdram, s + ALSynth::mainBus, main);
    const uint32_t main_sources = heap_alloc(rdram, ctx, heap, voices, 4);
    qv::call_guest(rdram, ctx, alMainBusNew, main, main_sources, voices);

    if (qv::read_u8(rdram, c + ALSynConfig::fxType) != 0) {
        qv::call_guest(rdram, ctx, alSynAllocFX, s, 0, c, heap);
    } else {
        set_filter_param(rdram, ctx, main, AL_FILTER_ADD_SOURCE, aux);
    }

    for (uint32_t list : {ALSynth::pFreeList, ALSynth::pLameList, ALSynth::pAllocList}) {
        qv::write_u32(rdram, s + list + ALLink::next, 0);
        qv::write_u32(rdram, s + list + ALLink::prev, 0);
    }

    const uint32_t pvoices = heap_alloc(rdram, ctx, heap, voices, PVoice::kSize);
    for (int32_t i = 0; i < voices; ++i) {
        const uint32_t pv = pvoices + PVoice::kSize * static_cast<uint32_t>(i);
        qv::call_guest(rdram, ctx, alLink, pv, s + ALSynth::pFreeList);
        qv::write_u32(rdram, pv + PVoice::vvoice, 0);
        const uint32_t loader = pv + PVoice::decoder;
        qv::call_guest(rdram, ctx, alLoadNew, loader, qv::read_u32(rdram, s + ALSynth::dma), heap);
        set_filter_param(rdram, ctx, loader, AL_FILTER_SET_SOURCE, 0);
        const uint32_t resampler = pv + PVoice::resampler;
        qv::call_guest(rdram, ctx, alResampleNew, resampler, heap);
        set_filter_param(rdram, ctx, resampler, AL_FILTER_SET_SOURCE, loader);
        const uint32_t mixer = pv + PVoice::envMixer;
        qv::call_guest(rdram, ctx, alEnvmixerNew, mixer, heap);
        set_filter_param(rdram, ctx, mixer, AL_FILTER_SET_SOURCE, resampler);
        set_filter_param(rdram, ctx, aux, AL_FILTER_ADD_SOURCE, mixer);
        qv::write_u32(rdram, pv + PVoice::channelKnob, mixer);
    }

    set_filter_param(rdram, ctx, save, AL_FILTER_SET_SOURCE, main);

    const int32_t updates = qv::read_s32(rdram, c + ALSynConfig::maxUpdates);
    const uint32_t records = heap_alloc(rdram, ctx, heap, updates, ALParam::kSize);
    qv::write_u32(rdram, s + ALSynth::paramList, 0);
    for (int32_t i = 0; i < updates; ++i) {
        const uint32_t record = records + ALParam::kSize * static_cast<uint32_t>(i);
        qv::write_u32(rdram, record + ALParam::next, qv::read_u32(rdram, s + ALSynth::paramList));
        qv::write_u32(rdram, s + ALSynth::paramList, record);
    }
    qv::write_u32(rdram, s + ALSynth::heap, heap);
}

// (globals record, configuration): starts the library once.
QV_GUEST_FUNCTION(0x802D6F3C, alInit) {
    const uint32_t globals = ctx->u32(qv::reg::a0);
    const uint32_t config = ctx->u32(qv::reg::a1);
    if (alGlobals.get(rdram) != 0) return;
    alGlobals.set(rdram, globals);
    qv::call_guest(rdram, ctx, alSynNew, globals, config);
}

// (globals record).
QV_GUEST_FUNCTION(0x802D6F04, alClose) {
    const uint32_t globals = ctx->u32(qv::reg::a0);
    if (alGlobals.get(rdram) == 0) return;
    qv::call_guest(rdram, ctx, alSynDelete, globals);
    alGlobals.set(rdram, 0);
}

// (synthesizer): forgets the players.
QV_GUEST_FUNCTION(0x802DDE60, alSynDelete) { qv::write_u32(rdram, ctx->u32(qv::reg::a0) + ALSynth::head, 0); }

// (synthesizer, player): at the head of the list, due at once.
QV_GUEST_FUNCTION(0x802D6F70, alSynAddPlayer) {
    const uint32_t s = ctx->u32(qv::reg::a0);
    const uint32_t player = ctx->u32(qv::reg::a1);
    const uint32_t mask = set_int_mask(rdram, ctx, kMaskInterrupts);
    qv::write_s32(rdram, player + ALPlayer::samplesLeft, qv::read_s32(rdram, s + ALSynth::curSamples));
    qv::write_u32(rdram, player + ALPlayer::next, qv::read_u32(rdram, s + ALSynth::head));
    qv::write_u32(rdram, s + ALSynth::head, player);
    set_int_mask(rdram, ctx, mask);
}

// (synthesizer, microseconds) -> samples, a multiple of 16.
QV_GUEST_FUNCTION(0x802D9C28, _timeToSamples) {
    const uint32_t s = ctx->u32(qv::reg::a0);
    const int32_t microseconds = ctx->s32(qv::reg::a1);
    qv::return_s32(ctx, microseconds_to_samples(rdram, s, microseconds, kMicrosecondsPerSecond.get(rdram)) & ~15);
}

// (synthesizer): the voices freed during the frame go back to the free list.
QV_GUEST_FUNCTION(0x802D9CB8, _collectPVoices) {
    const uint32_t s = ctx->u32(qv::reg::a0);
    for (uint32_t pv = qv::read_u32(rdram, s + ALSynth::pLameList + ALLink::next); pv != 0;
         pv = qv::read_u32(rdram, s + ALSynth::pLameList + ALLink::next)) {
        qv::call_guest(rdram, ctx, alUnlink, pv);
        qv::call_guest(rdram, ctx, alLink, pv, s + ALSynth::pFreeList);
    }
}

// (cents) -> the frequency ratio, by repeated squaring of the one-cent ratio.
QV_GUEST_FUNCTION(0x802D7610, alCents2Ratio) {
    int32_t cents = ctx->s32(qv::reg::a0);
    float x = kOneCentUp.get(rdram);
    if (cents < 0) {
        x = kOneCentDown.get(rdram);
        cents = qv::neg32(cents);
    }
    float ratio = 1.0f;
    while (cents != 0) {
        if ((cents & 1) != 0) ratio *= x;
        x *= x;
        cents >>= 1;
    }
    qv::return_f32(ctx, ratio);
}

// (command list, address of the command count, output buffer, samples per channel)
// -> the address after the last command.
QV_GUEST_FUNCTION(0x802D9D68, alAudioFrame) {
    const uint32_t cmd_list = ctx->u32(qv::reg::a0);
    const uint32_t cmd_len = ctx->u32(qv::reg::a1);
    const uint32_t out_buf = ctx->u32(qv::reg::a2);
    int32_t out_len = ctx->s32(qv::reg::a3);
    const uint32_t s = alGlobals.get(rdram);

    if (qv::read_u32(rdram, s + ALSynth::head) == 0) {
        qv::write_s32(rdram, cmd_len, 0);
        qv::return_u32(ctx, cmd_list);
        return;
    }

    // The players' handlers, each at its own sample time, before any command.
    const double divisor = kDriverMicrosecondsPerSecond.get(rdram);
    uint32_t client = next_player(rdram, s);
    if (client != 0) qv::write_s32(rdram, s + ALSynth::paramSamples, qv::read_s32(rdram, client + ALPlayer::samplesLeft));
    while (client != 0 && qv::sub32(qv::read_s32(rdram, s + ALSynth::paramSamples),
                                    qv::read_s32(rdram, s + ALSynth::curSamples)) < out_len) {
        qv::write_s32(rdram, s + ALSynth::paramSamples, qv::read_s32(rdram, s + ALSynth::paramSamples) & ~15);
        qv::call_guest_indirect(rdram, ctx, qv::read_u32(rdram, client + ALPlayer::handler), client);
        const int32_t wait = microseconds_to_samples(rdram, s, qv::result_s32(ctx), divisor);
        qv::write_s32(rdram, client + ALPlayer::samplesLeft,
                      qv::add32(qv::read_s32(rdram, client + ALPlayer::samplesLeft), wait));
        client = next_player(rdram, s);
        if (client != 0) {
            qv::write_s32(rdram, s + ALSynth::paramSamples, qv::read_s32(rdram, client + ALPlayer::samplesLeft));
        }
    }

    qv::GuestStackFrame frame(rdram, ctx, kFrameSize);
    const uint32_t position = frame.at(kOutputPosition);
    qv::write_u16(rdram, position, 0);
    uint32_t l_out = out_buf;
    uint32_t end = cmd_list;
    const uint32_t output = qv::read_u32(rdram, s + ALSynth::outputFilter);
    const int32_t max_samples = qv::read_s32(rdram, s + ALSynth::maxOutSamples);

    // A chunk whose commands do not fit the list is dropped with everything after it:
    // the chunks are still pulled, so that every voice keeps time, but write nothing.
    AudioCommandListBound bound(cmd_list);
    uint32_t dropped_from = 0;
    bool dropped = false;
    while (out_len > 0) {
        const int32_t n = max_samples < out_len ? max_samples : out_len;
        const uint32_t chunk = end;
        const uint32_t after_segment = a_segment(rdram, chunk, 0, 0);
        set_filter_param(rdram, ctx, output, AL_FILTER_SET_DRAM, l_out);
        const uint32_t chunk_end = pull_filter(rdram, ctx, output, position, n,
                                               qv::read_s32(rdram, s + ALSynth::curSamples), after_segment);
        if (!dropped && bound.take_overflow()) {
            dropped = true;
            dropped_from = l_out;
            bound.refuse_all();
        }
        if (!dropped) end = chunk_end;
        out_len -= n;
        l_out += 4 * static_cast<uint32_t>(n);
        qv::write_s32(rdram, s + ALSynth::curSamples, qv::add32(qv::read_s32(rdram, s + ALSynth::curSamples), n));
    }
    if (dropped) {
        // The output the dropped chunks would have made is silence.
        const uint32_t silent = l_out - dropped_from;
        qv::fill_guest(rdram, qv::kGuestBase | (dropped_from & 0x1FFFFFFF), 0, silent);
        qv::write_event_line(qv::format_text(
            "{\"event\":\"audio_command_list_full\",\"list\":\"0x%08X\",\"commands\":%u,\"dropped_samples\":%u}\n",
            cmd_list, audio_command_list_capacity(cmd_list), silent / 4));
    }
    qv::write_s32(rdram, cmd_len, static_cast<int32_t>((end - cmd_list) / 8));
    qv::call_guest(rdram, ctx, _collectPVoices, s);
    qv::return_u32(ctx, end);
}
