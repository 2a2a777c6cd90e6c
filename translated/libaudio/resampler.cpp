// The resampler stage of a physical voice: it pulls the loader for the input
// samples its pitch ratio needs and resamples them into the envelope mixer's
// input, carrying the fractional input position from pull to pull; at unity
// pitch it moves the loader's samples unchanged.
#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_command_writer.h"
#include "translated/libaudio/audio_records.h"
#include "translated/libaudio/filter_calls.h"

using namespace qv::al;

namespace {

constexpr uint32_t kResamplePull = 0x802E11DC;
constexpr uint32_t kResampleParam = 0x802E10F0;
constexpr qv::GuestVar<double> kMaxRatioTest{0x8030E1B8};  // a ratio above this is clamped
constexpr qv::GuestVar<float> kMaxRatio{0x8030E1C0};       // to this
constexpr float kUnityPitch = 32768.0f;                     // the pitch field's 1.0

// The 16-bit input position the loader advances (in the pull's frame).
constexpr uint32_t kResamplerInputPosition = 0x18;  // above the outgoing argument words
constexpr uint32_t kResamplerFrameSize = 0x20;

}  // namespace

// (resampler, heap).
QV_GUEST_FUNCTION(0x802DFD1C, alResampleNew) {
    const uint32_t r = ctx->u32(qv::reg::a0);
    const uint32_t heap = ctx->u32(qv::reg::a1);
    qv::call_guest(rdram, ctx, alFilterNew, r, kResamplePull, kResampleParam, AL_RESAMPLE);
    qv::call_guest(rdram, ctx, alHeapDBAlloc, 0u, 0u, heap, 1, 32);
    qv::write_u32(rdram, r + ALResampler::state, qv::result_u32(ctx));
    qv::write_f32(rdram, r + ALResampler::ratio, 1.0f);
    qv::write_f32(rdram, r + ALResampler::delta, 0.0f);
    qv::write_s32(rdram, r + ALResampler::first, 1);
    qv::write_s32(rdram, r + ALResampler::upitch, 0);
    qv::write_s32(rdram, r + ALResampler::motion, 0);
    qv::write_u32(rdram, r + ALResampler::ctrlList, 0);
    qv::write_u32(rdram, r + ALResampler::ctrlTail, 0);
}

// (resampler, parameter, word); what it does not handle goes on to its source.
QV_GUEST_FUNCTION(0x802E10F0, alResampleParam) {
    const uint32_t r = ctx->u32(qv::reg::a0);
    const int32_t param = ctx->s32(qv::reg::a1);
    const uint32_t word = ctx->u32(qv::reg::a2);
    const uint32_t source = qv::read_u32(rdram, r + ALFilter::source);
    switch (param) {
        case AL_FILTER_SET_SOURCE:
            qv::write_u32(rdram, r + ALFilter::source, word);
            break;
        case AL_FILTER_RESET:
            qv::write_s32(rdram, r + ALResampler::first, 1);
            qv::write_s32(rdram, r + ALResampler::motion, AL_STOPPED);
            qv::write_s32(rdram, r + ALResampler::upitch, 0);
            qv::write_f32(rdram, r + ALResampler::delta, 0.0f);
            if (source != 0) set_filter_param(rdram, ctx, source, AL_FILTER_RESET, 0);
            break;
        case AL_FILTER_SET_PITCH:
            qv::write_u32(rdram, r + ALResampler::ratio, word);
            break;
        case AL_FILTER_SET_UNITY_PITCH:
            qv::write_s32(rdram, r + ALResampler::upitch, 1);
            break;
        case AL_FILTER_START:
            qv::write_s32(rdram, r + ALResampler::motion, AL_PLAYING);
            if (source != 0) set_filter_param(rdram, ctx, source, AL_FILTER_START, 0);
            break;
        default:
            if (source != 0) set_filter_param(rdram, ctx, source, param, word);
            break;
    }
    qv::return_u32(ctx, 0);
}

QV_GUEST_FUNCTION(0x802E11DC, alResamplePull) {
    const PullArgs p = PullArgs::read(rdram, ctx);
    const uint32_t r = p.filter;
    uint32_t ptr = p.ptr;
    qv::GuestStackFrame frame(rdram, ctx, kResamplerFrameSize);
    const uint32_t inp = frame.at(kResamplerInputPosition);
    qv::write_u16(rdram, inp, AL_DECODER_OUT);
    if (p.n == 0) {
        qv::return_u32(ctx, ptr);
        return;
    }
    const uint32_t source = qv::read_u32(rdram, r + ALFilter::source);
    const uint32_t out = qv::read_u16(rdram, p.outp);

    if (qv::read_s32(rdram, r + ALResampler::upitch) != 0) {
        ptr = pull_filter(rdram, ctx, source, inp, p.n, p.offset, ptr);
        ptr = a_dmemmove(rdram, ptr, qv::read_u16(rdram, inp), out, p.bytes());
        qv::return_u32(ctx, ptr);
        return;
    }

    float ratio = qv::read_f32(rdram, r + ALResampler::ratio);
    if (static_cast<double>(ratio) > kMaxRatioTest.get(rdram)) ratio = kMaxRatio.get(rdram);
    ratio = static_cast<float>(qv::trunc_w(ratio * kUnityPitch)) / kUnityPitch;
    qv::write_f32(rdram, r + ALResampler::ratio, ratio);
    const float fin = ratio * static_cast<float>(p.n) + qv::read_f32(rdram, r + ALResampler::delta);
    const int32_t in_count = qv::trunc_w(fin);
    qv::write_f32(rdram, r + ALResampler::delta, fin - static_cast<float>(in_count));

    ptr = pull_filter(rdram, ctx, source, inp, in_count, p.offset, ptr);
    ptr = a_setbuff(rdram, ptr, 0, qv::read_u16(rdram, inp), out, p.bytes());
    const uint32_t state = qv::virtual_to_physical(rdram, ctx, qv::read_u32(rdram, r + ALResampler::state));
    ptr = a_resample(rdram, ptr, qv::read_u32(rdram, r + ALResampler::first),
                     static_cast<uint32_t>(qv::trunc_w(ratio * kUnityPitch)), state);
    qv::write_s32(rdram, r + ALResampler::first, 0);
    qv::return_u32(ctx, ptr);
}
