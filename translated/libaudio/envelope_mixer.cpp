// The envelope mixer of a physical voice: it applies the voice's time-stamped
// updates at their sample times, splitting each chunk into sub-frames, and
// mixes the resampled voice into the dry and wet buses with volume ramps.
#include <bit>

#include "core/guest/guest_toolkit.h"
#include "translated/game/debug_check.h"
#include "translated/libaudio/audio_command_writer.h"
#include "translated/libaudio/audio_records.h"
#include "translated/libaudio/filter_calls.h"

using namespace qv::al;

QV_GUEST_DECLARE(0x802E1504, alEnvmixerParam);
QV_GUEST_DECLARE(0x802E16A4, _pullSubFrame);
QV_GUEST_DECLARE(0x802E15E4, _getRate);

namespace {

constexpr uint32_t kEnvmixerPull = 0x802E194C;
constexpr uint32_t kEnvmixerParam = 0x802E1504;
constexpr uint32_t kMixGain = 0x80307A20;                // 128 s16 gains
constexpr qv::GuestVar<float> kRateFraction{0x8030E2A4};  // the ramp rate's fraction scale

// The diagnostics of update times out of order or too far apart: format, two texts, line.
constexpr uint32_t kLateFormat = 0x8030E1D0, kLateFile = 0x8030E1FC, kLateText = 0x8030E20C;
constexpr uint32_t kFarFormat = 0x8030E214, kFarFile = 0x8030E240, kFarText = 0x8030E260;

// The two positions the sub-frames advance (in the pull's frame, above the outgoing arguments).
constexpr uint32_t kInputPosition = 0x18;
constexpr uint32_t kBusOffset = 0x1A;
constexpr uint32_t kFrameSize = 0x20;

int16_t mix_gain(const uint8_t* rdram, uint32_t index) { return qv::read_s16(rdram, kMixGain + 2 * index); }

// (v x v) >> 15, the squared volume the mixer keeps.
int16_t squared(int32_t v) { return static_cast<int16_t>(qv::mul32(v, v) >> 15); }

// The target of one side: (volume x gain) >> 15.
int16_t target(int16_t volume, int16_t gain) { return static_cast<int16_t>((int32_t{volume} * gain) >> 15); }

int16_t at_least_one(int16_t volume) { return volume == 0 ? 1 : volume; }

struct Mixer {
    uint8_t* rdram;
    uint32_t at;

    int16_t s16(uint32_t field) const { return qv::read_s16(rdram, at + field); }
    int32_t s32(uint32_t field) const { return qv::read_s32(rdram, at + field); }
    void set_s16(uint32_t field, int16_t value) const { qv::write_s16(rdram, at + field, value); }
    void set_s32(uint32_t field, int32_t value) const { qv::write_s32(rdram, at + field, value); }

    // The current volume of one side estimated from its running ramp after delta samples.
    int16_t estimate(uint32_t ratm, uint32_t ratl, uint32_t cvol) const {
        const float q = static_cast<float>(
            static_cast<double>(static_cast<float>(qv::mul32(s16(ratm), 65536)) +
                                static_cast<float>(qv::read_u16(rdram, at + ratl))) /
            65536.0);
        const float delta = static_cast<float>(s32(ALEnvMixer::delta));
        const double moved = static_cast<double>(q * delta) * 0.125;
        return static_cast<int16_t>(
            qv::trunc_w(static_cast<float>(static_cast<double>(static_cast<float>(s16(cvol))) + moved)));
    }

    // After a volume, pan or effect-send sub-frame: the volumes now, then the update's value.
    void segment_step(int16_t type, uint32_t update) const {
        if (s32(ALEnvMixer::delta) < s32(ALEnvMixer::segEnd)) {
            const int16_t left = estimate(ALEnvMixer::lratm, ALEnvMixer::lratl, ALEnvMixer::cvolL);
            const int16_t right = estimate(ALEnvMixer::rratm, ALEnvMixer::rratl, ALEnvMixer::cvolR);
            set_s16(ALEnvMixer::cvolL, left);
            set_s16(ALEnvMixer::cvolR, right);
        } else {
            const int16_t volume = s16(ALEnvMixer::volume);
            const uint32_t pan = static_cast<uint16_t>(s16(ALEnvMixer::pan));
            set_s16(ALEnvMixer::ltgt, target(volume, mix_gain(rdram, pan)));
            set_s16(ALEnvMixer::rtgt, target(volume, mix_gain(rdram, 127 - pan)));
            set_s32(ALEnvMixer::delta, s32(ALEnvMixer::segEnd));
            set_s16(ALEnvMixer::cvolL, s16(ALEnvMixer::ltgt));
            set_s16(ALEnvMixer::cvolR, s16(ALEnvMixer::rtgt));
        }
        set_s16(ALEnvMixer::cvolL, at_least_one(s16(ALEnvMixer::cvolL)));
        set_s16(ALEnvMixer::cvolR, at_least_one(s16(ALEnvMixer::cvolR)));
        const int32_t word = qv::read_s32(rdram, update + ALParam::pan_update::pan);
        if (type == AL_FILTER_SET_PAN) {
            set_s16(ALEnvMixer::pan, static_cast<int16_t>(word));
        } else if (type == AL_FILTER_SET_VOLUME) {
            set_s32(ALEnvMixer::delta, 0);
            set_s16(ALEnvMixer::volume, squared(word));
            set_s32(ALEnvMixer::segEnd, qv::read_s32(rdram, update + ALParam::volume_update::ramp));
        } else {
            set_s16(ALEnvMixer::dryamt, mix_gain(rdram, static_cast<uint32_t>(word)));
            set_s16(ALEnvMixer::wetamt, mix_gain(rdram, static_cast<uint32_t>(127 - word)));
        }
    }
};

void own_param(uint8_t* rdram, GuestCpuContext* ctx, uint32_t e, int32_t param, uint32_t word) {
    qv::call_guest(rdram, ctx, alEnvmixerParam, e, param, word);
}

}  // namespace

// (envelope mixer, heap).
QV_GUEST_FUNCTION(0x802DFE4C, alEnvmixerNew) {
    const Mixer e{rdram, ctx->u32(qv::reg::a0)};
    const uint32_t heap = ctx->u32(qv::reg::a1);
    qv::call_guest(rdram, ctx, alFilterNew, e.at, kEnvmixerPull, kEnvmixerParam, AL_ENVMIX);
    qv::call_guest(rdram, ctx, alHeapDBAlloc, 0u, 0u, heap, 1, 80);
    qv::write_u32(rdram, e.at + ALEnvMixer::state, qv::result_u32(ctx));
    e.set_s32(ALEnvMixer::first, 1);
    e.set_s32(ALEnvMixer::motion, AL_STOPPED);
    for (uint32_t field : {ALEnvMixer::volume, ALEnvMixer::ltgt, ALEnvMixer::rtgt, ALEnvMixer::cvolL,
                           ALEnvMixer::cvolR, ALEnvMixer::lratm}) {
        e.set_s16(field, 1);
    }
    for (uint32_t field : {ALEnvMixer::dryamt, ALEnvMixer::wetamt, ALEnvMixer::lratl, ALEnvMixer::pan}) {
        e.set_s16(field, 0);
    }
    for (uint32_t field : {ALEnvMixer::delta, ALEnvMixer::segEnd, ALEnvMixer::ctrlList, ALEnvMixer::ctrlTail,
                           ALEnvMixer::sources}) {
        e.set_s32(field, 0);
    }
}

// (envelope mixer, parameter, word); what it does not handle goes on to its source.
QV_GUEST_FUNCTION(0x802E1504, alEnvmixerParam) {
    const Mixer e{rdram, ctx->u32(qv::reg::a0)};
    const int32_t param = ctx->s32(qv::reg::a1);
    const uint32_t word = ctx->u32(qv::reg::a2);
    const uint32_t source = qv::read_u32(rdram, e.at + ALFilter::source);
    switch (param) {
        case AL_FILTER_SET_SOURCE:
            qv::write_u32(rdram, e.at + ALFilter::source, word);
            break;
        case AL_FILTER_ADD_UPDATE: {
            const uint32_t tail = qv::read_u32(rdram, e.at + ALEnvMixer::ctrlTail);
            qv::write_u32(rdram, tail != 0 ? tail + ALParam::next : e.at + ALEnvMixer::ctrlList, word);
            qv::write_u32(rdram, e.at + ALEnvMixer::ctrlTail, word);
            break;
        }
        case AL_FILTER_RESET:
            e.set_s32(ALEnvMixer::first, 1);
            e.set_s32(ALEnvMixer::motion, AL_STOPPED);
            e.set_s16(ALEnvMixer::volume, 1);
            if (source != 0) set_filter_param(rdram, ctx, source, AL_FILTER_RESET, word);
            break;
        case AL_FILTER_START:
            e.set_s32(ALEnvMixer::motion, AL_PLAYING);
            if (source != 0) set_filter_param(rdram, ctx, source, AL_FILTER_START, word);
            break;
        default:
            if (source != 0) set_filter_param(rdram, ctx, source, param, word);
            break;
    }
    qv::return_u32(ctx, 0);
}

// (count, target f32, current f32) -> the ramp rate per 8 samples as one word:
// integer part (ratm) in the upper half, fraction (ratl) in the lower.
QV_GUEST_FUNCTION(0x802E15E4, _getRate) {
    const int32_t count = ctx->s32(qv::reg::a0);
    const float tgt = std::bit_cast<float>(ctx->u32(qv::reg::a1));
    const float cur = std::bit_cast<float>(ctx->u32(qv::reg::a2));
    if (count == 0) {
        qv::return_u32(ctx, tgt >= cur ? 0x7FFFFFFFu : 0x80000000u);
        return;
    }
    float r = static_cast<float>(static_cast<double>((tgt - cur) / static_cast<float>(count)) * 8.0);
    if (r < 0) r = static_cast<float>(static_cast<double>(r) - 1.0);
    const int16_t ratm = static_cast<int16_t>(qv::trunc_w(r));
    const uint16_t ratl =
        static_cast<uint16_t>(qv::trunc_w((r - static_cast<float>(ratm)) * kRateFraction.get(rdram)));
    qv::return_u32(ctx, (static_cast<uint32_t>(static_cast<uint16_t>(ratm)) << 16) | ratl);
}

// (envelope mixer, address of the input position, address of the bus offset,
// samples, sample offset, command pointer): one sub-frame of the voice.
QV_GUEST_FUNCTION(0x802E16A4, _pullSubFrame) {
    const Mixer e{rdram, ctx->u32(qv::reg::a0)};
    const uint32_t inp = ctx->u32(qv::reg::a1);
    const uint32_t loutp = ctx->u32(qv::reg::a2);
    const int32_t k = ctx->s32(qv::reg::a3);
    const int32_t offset = static_cast<int32_t>(qv::guest_arg_u32(rdram, ctx, 4));
    uint32_t ptr = qv::guest_arg_u32(rdram, ctx, 5);
    if (k == 0) {
        qv::return_u32(ctx, ptr);
        return;
    }
    ptr = pull_filter(rdram, ctx, qv::read_u32(rdram, e.at + ALFilter::source), inp, k, offset, ptr);
    const uint32_t in = qv::read_u16(rdram, inp);
    const uint32_t bus = qv::read_u16(rdram, loutp);
    const uint32_t bytes = 2 * static_cast<uint32_t>(k);
    ptr = a_setbuff(rdram, ptr, 0, in, AL_MAIN_L_OUT + bus, bytes);
    ptr = a_setbuff(rdram, ptr, A_AUX, AL_MAIN_R_OUT + bus, AL_AUX_L_OUT + bus, AL_AUX_R_OUT + bus);
    const uint32_t state = qv::virtual_to_physical(rdram, ctx, qv::read_u32(rdram, e.at + ALEnvMixer::state));
    if (e.s32(ALEnvMixer::first) != 0) {
        e.set_s32(ALEnvMixer::first, 0);
        const int16_t volume = e.s16(ALEnvMixer::volume);
        const uint32_t pan = static_cast<uint16_t>(e.s16(ALEnvMixer::pan));
        const int32_t seg_end = e.s32(ALEnvMixer::segEnd);
        auto rate = [&](int16_t tgt, int16_t cur) {
            qv::call_guest(rdram, ctx, _getRate, seg_end, static_cast<float>(tgt), static_cast<float>(cur));
            return qv::result_u32(ctx);
        };
        e.set_s16(ALEnvMixer::ltgt, target(volume, mix_gain(rdram, pan)));
        const uint32_t left_rate = rate(e.s16(ALEnvMixer::ltgt), e.s16(ALEnvMixer::cvolL));
        e.set_s16(ALEnvMixer::lratm, static_cast<int16_t>(left_rate >> 16));
        e.set_s16(ALEnvMixer::lratl, static_cast<int16_t>(left_rate & 0xFFFF));
        e.set_s16(ALEnvMixer::rtgt, target(volume, mix_gain(rdram, 127 - pan)));
        const uint32_t right_rate = rate(e.s16(ALEnvMixer::rtgt), e.s16(ALEnvMixer::cvolR));
        e.set_s16(ALEnvMixer::rratm, static_cast<int16_t>(right_rate >> 16));
        e.set_s16(ALEnvMixer::rratl, static_cast<int16_t>(right_rate & 0xFFFF));
        auto half = [](int16_t value) { return static_cast<uint32_t>(static_cast<uint16_t>(value)); };
        ptr = a_setvol(rdram, ptr, A_VOL | A_LEFT, half(e.s16(ALEnvMixer::cvolL)), 0);
        ptr = a_setvol(rdram, ptr, A_VOL | A_RIGHT, half(e.s16(ALEnvMixer::cvolR)), 0);
        ptr = a_setvol(rdram, ptr, A_RATE | A_LEFT, half(e.s16(ALEnvMixer::ltgt)), left_rate);
        ptr = a_setvol(rdram, ptr, A_RATE | A_RIGHT, half(e.s16(ALEnvMixer::rtgt)), right_rate);
        ptr = a_setvol(rdram, ptr, A_AUX, half(e.s16(ALEnvMixer::dryamt)), half(e.s16(ALEnvMixer::wetamt)));
        ptr = a_envmixer(rdram, ptr, A_INIT | A_AUX, state);
    } else {
        ptr = a_envmixer(rdram, ptr, A_CONTINUE | A_AUX, state);
    }
    qv::write_u16(rdram, inp, static_cast<uint16_t>(in + bytes));
    qv::return_u32(ctx, ptr);
}

// (envelope mixer, output position pointer (not used), samples, chunk start, command pointer).
QV_GUEST_FUNCTION(0x802E194C, alEnvmixerPull) {
    const PullArgs p = PullArgs::read(rdram, ctx);
    const Mixer e{rdram, p.filter};
    uint32_t ptr = p.ptr;
    int32_t n = p.n;
    qv::GuestStackFrame frame(rdram, ctx, kFrameSize);
    const uint32_t inp = frame.at(kInputPosition);
    const uint32_t loutp = frame.at(kBusOffset);
    qv::write_u16(rdram, inp, AL_RESAMPLER_OUT);
    qv::write_u16(rdram, loutp, 0);
    int32_t last = p.offset;

    auto sub_frame = [&](int32_t samples) {
        qv::call_guest(rdram, ctx, _pullSubFrame, e.at, inp, loutp, samples, p.offset, ptr);
        ptr = qv::result_u32(ctx);
    };
    auto advance = [&](int32_t samples) { e.set_s32(ALEnvMixer::delta, qv::add32(e.s32(ALEnvMixer::delta), samples)); };

    for (uint32_t update = qv::read_u32(rdram, e.at + ALEnvMixer::ctrlList); update != 0;
         update = qv::read_u32(rdram, e.at + ALEnvMixer::ctrlList)) {
        const int32_t delta = qv::read_s32(rdram, update + ALParam::delta);
        const int32_t samples = qv::sub32(delta, last);
        if (samples > n) break;  // due in a later chunk
        last = delta;
        if (samples < 0) debug_check(rdram, ctx, kLateFormat, kLateFile, kLateText, 104);
        if (samples > AL_MAX_RSP_SAMPLES) debug_check(rdram, ctx, kFarFormat, kFarFile, kFarText, 105);

        const int16_t type = qv::read_s16(rdram, update + ALParam::type);
        switch (type) {
            case AL_FILTER_FREE_VOICE: {
                const uint32_t pvoice = qv::read_u32(rdram, update + ALParam::free_voice_update::pvoice);
                qv::write_s32(rdram, pvoice + PVoice::offset, 0);
                qv::call_guest(rdram, ctx, _freePVoice, alGlobals.get(rdram), pvoice);
                break;
            }
            case AL_FILTER_SET_VOLUME:
            case AL_FILTER_SET_PAN:
            case AL_FILTER_SET_FXAMT:
                sub_frame(samples);
                advance(samples);
                e.segment_step(type, update);
                e.set_s32(ALEnvMixer::first, 1);
                break;
            case AL_FILTER_START_VOICE_ALT: {
                using U = ALParam::start_alt_update;
                if (qv::read_s16(rdram, update + U::unity) != 0) own_param(rdram, ctx, e.at, AL_FILTER_SET_UNITY_PITCH, 0);
                own_param(rdram, ctx, e.at, AL_FILTER_SET_WAVETABLE, qv::read_u32(rdram, update + U::wavetable));
                own_param(rdram, ctx, e.at, AL_FILTER_START, 0);
                e.set_s32(ALEnvMixer::first, 1);
                e.set_s32(ALEnvMixer::delta, 0);
                const int32_t attack = qv::read_s32(rdram, update + U::attack);
                e.set_s32(ALEnvMixer::segEnd, attack);
                const int16_t volume = squared(qv::read_s16(rdram, update + U::volume));
                e.set_s16(ALEnvMixer::volume, volume);
                const uint32_t pan = qv::read_u8(rdram, update + U::pan);
                const uint32_t send = qv::read_u8(rdram, update + U::fxMix);
                e.set_s16(ALEnvMixer::pan, static_cast<int16_t>(pan));
                e.set_s16(ALEnvMixer::dryamt, mix_gain(rdram, send));
                e.set_s16(ALEnvMixer::wetamt, mix_gain(rdram, 127 - send));
                if (attack != 0) {
                    e.set_s16(ALEnvMixer::cvolL, 1);
                    e.set_s16(ALEnvMixer::cvolR, 1);
                } else {
                    e.set_s16(ALEnvMixer::cvolL, target(volume, mix_gain(rdram, pan)));
                    e.set_s16(ALEnvMixer::cvolR, target(volume, mix_gain(rdram, 127 - pan)));
                }
                const uint32_t source = qv::read_u32(rdram, e.at + ALFilter::source);
                if (source != 0) {
                    set_filter_param(rdram, ctx, source, AL_FILTER_SET_PITCH, qv::read_u32(rdram, update + U::pitch));
                }
                break;
            }
            case AL_FILTER_START_VOICE: {
                using U = ALParam::start_update;
                if (qv::read_s16(rdram, update + U::unity) != 0) own_param(rdram, ctx, e.at, AL_FILTER_SET_UNITY_PITCH, 0);
                own_param(rdram, ctx, e.at, AL_FILTER_SET_WAVETABLE, qv::read_u32(rdram, update + U::wavetable));
                own_param(rdram, ctx, e.at, AL_FILTER_START, 0);
                break;
            }
            case AL_FILTER_STOP_VOICE:
                sub_frame(samples);
                own_param(rdram, ctx, e.at, AL_FILTER_RESET, 0);
                break;
            default:
                sub_frame(samples);
                advance(samples);
                own_param(rdram, ctx, e.at, type, qv::read_u32(rdram, update + ALParam::pitch_update::ratio));
                break;
        }
        qv::write_u16(rdram, loutp, static_cast<uint16_t>(qv::read_u16(rdram, loutp) + 2 * samples));
        n -= samples;
        const uint32_t next = qv::read_u32(rdram, update + ALParam::next);
        qv::write_u32(rdram, e.at + ALEnvMixer::ctrlList, next);
        if (next == 0) qv::write_u32(rdram, e.at + ALEnvMixer::ctrlTail, 0);
        qv::call_guest(rdram, ctx, __freeParam, update);
    }
    if (e.s32(ALEnvMixer::motion) == AL_PLAYING) {
        sub_frame(n);
        advance(n);
    }
    if (e.s32(ALEnvMixer::delta) > e.s32(ALEnvMixer::segEnd)) e.set_s32(ALEnvMixer::delta, e.s32(ALEnvMixer::segEnd));
    qv::return_u32(ctx, ptr);
}
