// The effect unit between the aux bus and the main bus: each chunk it folds the
// wet signal to mono, writes it into a circular delay line in guest RAM and
// runs the delay sections over the line (feed-forward, feedback, an optional
// low-pass and an optional modulated output tap), leaving the sum of the
// sections' outputs in both wet buffers.
#include <cmath>
#include <utility>

#include "core/events/event_text.h"
#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_command_writer.h"
#include "translated/libaudio/audio_records.h"
#include "translated/libaudio/filter_calls.h"

using namespace qv::al;

QV_GUEST_DECLARE(0x802DFF90, alFxNew);
QV_GUEST_DECLARE(0x802E4E90, alFxParam);
QV_GUEST_DECLARE(0x802DFEF0, _init_lpfilter);
QV_GUEST_DECLARE(0x802E48C8, _loadBuffer);
QV_GUEST_DECLARE(0x802E4740, _saveBuffer);
QV_GUEST_DECLARE(0x802E4A54, _loadOutputBuffer);
QV_GUEST_DECLARE(0x802E4688, _filterBuffer);
QV_GUEST_DECLARE(0x802E45E0, _doModFunc);

namespace {

constexpr uint32_t kFxPull = 0x802E4EA8;
constexpr uint32_t kFxParam = 0x802E4E90;
constexpr uint32_t kFxParamHdl = 0x802E4C78;

// The parameter tables of the effect types 1..5, and the one of any unknown type.
constexpr uint32_t kPresetTables[] = {0x80307890, 0x803078F8, 0x803079A8, 0x803079D0, 0x80307980};
constexpr uint32_t kFallbackTable = 0x803079F8;
constexpr uint8_t kCustomEffect = 6;
constexpr uint32_t kWordsPerSection = 8;

constexpr qv::GuestVar<float> kRateDivisor{0x8030E178};
constexpr qv::GuestVar<double> kDepthDivisor{0x8030E180};
constexpr qv::GuestVar<float> kRunTimeRateDivisor{0x8030E380};
constexpr qv::GuestVar<double> kRunTimeDepthDivisor{0x8030E388};

// The mono fold of the wet buffers: (1 - 0.293) x left + 0.707 x right.
constexpr uint32_t kFoldLeftGain = 0xDA83;
constexpr uint32_t kFoldRightGain = 0x5A82;
constexpr float kUnityPitch = 32768.0f;

uint32_t heap_alloc(uint8_t* rdram, GuestCpuContext* ctx, uint32_t heap, int32_t count, int32_t size) {
    qv::call_guest(rdram, ctx, alHeapDBAlloc, 0u, 0u, heap, count, size);
    return qv::result_u32(ctx);
}

// rsgain: the depth word over its divisor, times the tap distance taken unsigned.
float modulation_depth(const uint8_t* rdram, int32_t depth, double divisor, uint32_t section) {
    const uint32_t distance =
        qv::read_u32(rdram, section + ALDelay::output) - qv::read_u32(rdram, section + ALDelay::input);
    return static_cast<float>(static_cast<double>(static_cast<float>(depth)) / divisor * static_cast<double>(distance));
}

// The delay line's base, length in bytes and write position.
struct DelayLine {
    uint32_t base;
    uint32_t bytes;
    uint32_t input;

    static DelayLine of(const uint8_t* rdram, uint32_t r) {
        return {qv::read_u32(rdram, r + ALFx::base), 2 * qv::read_u32(rdram, r + ALFx::length),
                qv::read_u32(rdram, r + ALFx::input)};
    }
};

uint32_t call_transfer(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* transfer, uint32_t r, uint32_t position,
                       uint32_t buffer, int32_t n, uint32_t ptr) {
    qv::call_guest(rdram, ctx, transfer, r, position, buffer, n, ptr);
    return qv::result_u32(ctx);
}

// A position in the line and the end of an n-sample transfer from it, with the
// parts before and after the line's end in samples.
struct Transfer {
    uint32_t p, end, limit;
    bool split;
    uint32_t before, after;

    Transfer(const uint8_t* rdram, uint32_t r, uint32_t position, int32_t n) {
        const DelayLine line = DelayLine::of(rdram, r);
        p = position < line.base ? position + line.bytes : position;
        end = p + 2 * static_cast<uint32_t>(n);
        limit = line.base + line.bytes;
        split = end > limit;
        before = (limit - p) / 2;
        after = (end - limit) / 2;
    }
};

}  // namespace

// (synthesizer, aux bus number, configuration, heap) -> the effect unit.
QV_GUEST_FUNCTION(0x802E03B0, alSynAllocFX) {
    const uint32_t s = ctx->u32(qv::reg::a0);
    const auto bus = static_cast<int16_t>(ctx->u32(qv::reg::a1));
    const uint32_t config = ctx->u32(qv::reg::a2);
    const uint32_t heap = ctx->u32(qv::reg::a3);
    const uint32_t aux = qv::read_u32(rdram, s + ALSynth::auxBus) + ALAuxBus::kSize * static_cast<uint32_t>(bus);
    const uint32_t fx = aux + ALAuxBus::fx;
    qv::call_guest(rdram, ctx, alFxNew, fx, config, heap);
    set_filter_param(rdram, ctx, fx, AL_FILTER_SET_SOURCE, aux);
    set_filter_param(rdram, ctx, qv::read_u32(rdram, s + ALSynth::mainBus), AL_FILTER_ADD_SOURCE, fx);
    qv::return_u32(ctx, fx);
}

// (effect unit, configuration, heap).
QV_GUEST_FUNCTION(0x802DFF90, alFxNew) {
    const uint32_t r = ctx->u32(qv::reg::a0);
    const uint32_t config = ctx->u32(qv::reg::a1);
    const uint32_t heap = ctx->u32(qv::reg::a2);
    qv::call_guest(rdram, ctx, alFilterNew, r, 0u, kFxParam, AL_FX);
    qv::write_u32(rdram, r + ALFilter::handler, kFxPull);
    qv::write_u32(rdram, r + ALFx::paramHdl, kFxParamHdl);

    const uint8_t type = qv::read_u8(rdram, config + ALSynConfig::fxType);
    const uint32_t table = type == kCustomEffect            ? qv::read_u32(rdram, config + ALSynConfig::params)
                           : type >= 1 && type <= 5 ? kPresetTables[type - 1]
                                                           : kFallbackTable;
    const uint8_t sections = static_cast<uint8_t>(qv::read_u32(rdram, table));
    const uint32_t length = qv::read_u32(rdram, table + 4);
    qv::write_u8(rdram, r + ALFx::section_count, sections);
    qv::write_u32(rdram, r + ALFx::length, length);
    if (length == 0) {
        // A table without a line (an all-zero one among them): the unit is kept,
        // so that the buses and parameter calls work, but it sends nothing.
        qv::write_event_line(qv::format_text(
            "{\"event\":\"audio_effect_without_delay_line\",\"table\":\"0x%08X\",\"sections\":%u}\n", table,
            sections));
    }

    const uint32_t delay = heap_alloc(rdram, ctx, heap, sections, ALDelay::kSize);
    qv::write_u32(rdram, r + ALFx::delay, delay);
    const uint32_t base = heap_alloc(rdram, ctx, heap, static_cast<int32_t>(length), 2);
    qv::write_u32(rdram, r + ALFx::base, base);
    qv::write_u32(rdram, r + ALFx::input, base);
    // Every sample of the line starts silent, however long the line is.
    for (uint32_t i = 0; i < length; ++i) qv::write_s16(rdram, base + 2 * i, 0);

    for (uint16_t i = 0; i < sections; ++i) {
        const uint32_t d = delay + ALDelay::kSize * i;
        const uint32_t words = table + 4 * (2 + kWordsPerSection * i);
        auto w = [&](uint32_t k) { return qv::read_s32(rdram, words + 4 * k); };
        qv::write_u32(rdram, d + ALDelay::input, static_cast<uint32_t>(w(0)));
        qv::write_u32(rdram, d + ALDelay::output, static_cast<uint32_t>(w(1)));
        qv::write_s16(rdram, d + ALDelay::fbcoef, static_cast<int16_t>(w(2)));
        qv::write_s16(rdram, d + ALDelay::ffcoef, static_cast<int16_t>(w(3)));
        qv::write_s16(rdram, d + ALDelay::gain, static_cast<int16_t>(w(4)));
        if (w(5) != 0) {
            qv::write_f32(rdram, d + ALDelay::rsinc, static_cast<float>(w(5)) / kRateDivisor.get(rdram));
            qv::write_f32(rdram, d + ALDelay::rsgain, modulation_depth(rdram, w(6), kDepthDivisor.get(rdram), d));
            qv::write_f32(rdram, d + ALDelay::rsval, 1.0f);
            qv::write_s32(rdram, d + ALDelay::rsdelta, 0);
            const uint32_t rs = heap_alloc(rdram, ctx, heap, 1, ALResampler::kSize);
            qv::write_u32(rdram, d + ALDelay::rs, rs);
            qv::write_u32(rdram, rs + ALResampler::state, heap_alloc(rdram, ctx, heap, 1, 32));
            qv::write_f32(rdram, rs + ALResampler::delta, 0.0f);
            qv::write_s32(rdram, rs + ALResampler::first, 1);
        } else {
            qv::write_u32(rdram, d + ALDelay::rs, 0);
        }
        if (w(7) != 0) {
            const uint32_t lp = heap_alloc(rdram, ctx, heap, 1, ALLowPass::kSize);
            qv::write_u32(rdram, d + ALDelay::lp, lp);
            qv::write_u32(rdram, lp + ALLowPass::fstate, heap_alloc(rdram, ctx, heap, 1, 8));
            qv::write_s16(rdram, lp + ALLowPass::fc, static_cast<int16_t>(w(7)));
            qv::call_guest(rdram, ctx, _init_lpfilter, lp);
        } else {
            qv::write_u32(rdram, d + ALDelay::lp, 0);
        }
    }
}

// (effect unit, parameter, word): only the source.
QV_GUEST_FUNCTION(0x802E4E90, alFxParam) {
    if (ctx->s32(qv::reg::a1) == AL_FILTER_SET_SOURCE) {
        qv::write_u32(rdram, ctx->u32(qv::reg::a0) + ALFilter::source, ctx->u32(qv::reg::a2));
    }
    qv::return_u32(ctx, 0);
}

// (low-pass record): gain and pole coefficients from the cutoff.
QV_GUEST_FUNCTION(0x802DFEF0, _init_lpfilter) {
    const uint32_t lp = ctx->u32(qv::reg::a0);
    const int16_t c = static_cast<int16_t>((qv::read_s16(rdram, lp + ALLowPass::fc) * 16384) >> 15);
    qv::write_s16(rdram, lp + ALLowPass::fgain, static_cast<int16_t>(16384 - c));
    qv::write_s32(rdram, lp + ALLowPass::first, 1);
    for (uint32_t i = 0; i < 8; ++i) qv::write_s16(rdram, lp + ALLowPass::fccoef + 2 * i, 0);
    qv::write_s16(rdram, lp + ALLowPass::fccoef + 16, c);
    const double x = static_cast<double>(c) / 16384.0;
    double p = x;
    for (uint32_t i = 9; i < 16; ++i) {
        p *= x;
        qv::write_s16(rdram, lp + ALLowPass::fccoef + 2 * i, static_cast<int16_t>(qv::trunc_w(p * 16384.0)));
    }
}

// (effect unit, line position, DMEM buffer, samples, command pointer): DMEM to the line.
QV_GUEST_FUNCTION(0x802E4740, _saveBuffer) {
    const uint32_t r = ctx->u32(qv::reg::a0);
    const uint32_t buf = ctx->u32(qv::reg::a2);
    const int32_t n = ctx->s32(qv::reg::a3);
    uint32_t ptr = qv::guest_arg_u32(rdram, ctx, 4);
    const Transfer t(rdram, r, ctx->u32(qv::reg::a1), n);
    if (!t.split) {
        ptr = a_setbuff(rdram, ptr, 0, 0, buf, 2 * static_cast<uint32_t>(n));
        ptr = a_savebuff(rdram, ptr, qv::virtual_to_physical(rdram, ctx, t.p));
    } else {
        ptr = a_setbuff(rdram, ptr, 0, 0, buf, 2 * t.before);
        ptr = a_savebuff(rdram, ptr, qv::virtual_to_physical(rdram, ctx, t.p));
        ptr = a_setbuff(rdram, ptr, 0, 0, buf + 2 * t.before, 2 * t.after);
        ptr = a_savebuff(rdram, ptr, qv::virtual_to_physical(rdram, ctx, qv::read_u32(rdram, r + ALFx::base)));
        ptr = a_setbuff(rdram, ptr, 0, 0, 0, 2 * static_cast<uint32_t>(n));
    }
    qv::return_u32(ctx, ptr);
}

// (effect unit, line position, DMEM buffer, samples, command pointer): the line to DMEM.
QV_GUEST_FUNCTION(0x802E48C8, _loadBuffer) {
    const uint32_t r = ctx->u32(qv::reg::a0);
    const uint32_t buf = ctx->u32(qv::reg::a2);
    const int32_t n = ctx->s32(qv::reg::a3);
    uint32_t ptr = qv::guest_arg_u32(rdram, ctx, 4);
    const Transfer t(rdram, r, ctx->u32(qv::reg::a1), n);
    if (!t.split) {
        ptr = a_setbuff(rdram, ptr, 0, buf, 0, 2 * static_cast<uint32_t>(n));
        ptr = a_loadbuff(rdram, ptr, qv::virtual_to_physical(rdram, ctx, t.p));
    } else {
        ptr = a_setbuff(rdram, ptr, 0, buf, 0, 2 * t.before);
        ptr = a_loadbuff(rdram, ptr, qv::virtual_to_physical(rdram, ctx, t.p));
        ptr = a_setbuff(rdram, ptr, 0, buf + 2 * t.before, 0, 2 * t.after);
        ptr = a_loadbuff(rdram, ptr, qv::virtual_to_physical(rdram, ctx, qv::read_u32(rdram, r + ALFx::base)));
    }
    ptr = a_setbuff(rdram, ptr, 0, 0, 0, 2 * static_cast<uint32_t>(n));
    qv::return_u32(ctx, ptr);
}

// (section, samples) -> the modulated tap's read offset in samples (f32).
QV_GUEST_FUNCTION(0x802E45E0, _doModFunc) {
    const uint32_t d = ctx->u32(qv::reg::a0);
    const int32_t n = ctx->s32(qv::reg::a1);
    float value = qv::read_f32(rdram, d + ALDelay::rsval) + qv::read_f32(rdram, d + ALDelay::rsinc) * static_cast<float>(n);
    if (static_cast<double>(value) > 2.0) value = static_cast<float>(static_cast<double>(value) - 4.0);
    qv::write_f32(rdram, d + ALDelay::rsval, value);
    const float triangle = static_cast<float>(static_cast<double>(std::fabs(value)) - 1.0);
    qv::return_f32(ctx, triangle * qv::read_f32(rdram, d + ALDelay::rsgain));
}

// (effect unit, section, DMEM buffer, samples, command pointer): the section's output tap.
QV_GUEST_FUNCTION(0x802E4A54, _loadOutputBuffer) {
    const uint32_t r = ctx->u32(qv::reg::a0);
    const uint32_t d = ctx->u32(qv::reg::a1);
    const uint32_t buf = ctx->u32(qv::reg::a2);
    const int32_t n = ctx->s32(qv::reg::a3);
    uint32_t ptr = qv::guest_arg_u32(rdram, ctx, 4);
    const uint32_t input = qv::read_u32(rdram, r + ALFx::input);
    const uint32_t output = qv::read_u32(rdram, d + ALDelay::output);
    const uint32_t rs = qv::read_u32(rdram, d + ALDelay::rs);
    const auto distance = static_cast<int32_t>(output - qv::read_u32(rdram, d + ALDelay::input));
    // A section whose output tap is its input tap (a delay of length 0) has no span for
    // the modulation to sweep (its offset over the distance would be 0 / 0, a ratio out
    // of any range): its tap is read unmodulated, as a section without modulation.
    if (rs == 0 || distance == 0) {
        qv::return_u32(ctx, call_transfer(rdram, ctx, _loadBuffer, r, input - 2 * output, buf, n, ptr));
        return;
    }
    qv::call_guest(rdram, ctx, _doModFunc, d, n);
    const float offset = qv::result_f32(ctx);
    const float step = static_cast<float>(qv::trunc_w((offset / static_cast<float>(distance)) * kUnityPitch)) / kUnityPitch;
    const float ratio = static_cast<float>(1.0 - static_cast<double>(step));
    const float fin = ratio * static_cast<float>(n) + qv::read_f32(rdram, rs + ALResampler::delta);
    const int32_t count = qv::trunc_w(fin);
    qv::write_f32(rdram, rs + ALResampler::delta, fin - static_cast<float>(count));

    const int32_t rsdelta = qv::read_s32(rdram, d + ALDelay::rsdelta);
    const uint32_t p = input - 2 * output + 2 * static_cast<uint32_t>(rsdelta);
    const uint32_t k = (p & 7) / 2;
    ptr = call_transfer(rdram, ctx, _loadBuffer, r, p - 2 * k, AL_TEMP_2, count + static_cast<int32_t>(k), ptr);
    ptr = a_setbuff(rdram, ptr, 0, AL_TEMP_2 + 2 * k, buf, 2 * static_cast<uint32_t>(n));
    const uint32_t state = qv::virtual_to_physical(rdram, ctx, qv::read_u32(rdram, rs + ALResampler::state));
    ptr = a_resample(rdram, ptr, qv::read_u32(rdram, rs + ALResampler::first),
                     static_cast<uint32_t>(qv::trunc_w(ratio * kUnityPitch)), state);
    qv::write_s32(rdram, rs + ALResampler::first, 0);
    qv::write_s32(rdram, d + ALDelay::rsdelta, rsdelta + count - n);
    qv::return_u32(ctx, ptr);
}

// (low-pass record, DMEM buffer, samples, command pointer): the pole filter in place.
QV_GUEST_FUNCTION(0x802E4688, _filterBuffer) {
    const uint32_t lp = ctx->u32(qv::reg::a0);
    const uint32_t buf = ctx->u32(qv::reg::a1);
    const int32_t n = ctx->s32(qv::reg::a2);
    uint32_t ptr = ctx->u32(qv::reg::a3);
    ptr = a_setbuff(rdram, ptr, 0, buf, buf, 2 * static_cast<uint32_t>(n));
    ptr = a_loadadpcm(rdram, ptr, 32, qv::virtual_to_physical(rdram, ctx, lp + ALLowPass::fccoef));
    const uint32_t state = qv::virtual_to_physical(rdram, ctx, qv::read_u32(rdram, lp + ALLowPass::fstate));
    ptr = a_polef(rdram, ptr, qv::read_u32(rdram, lp + ALLowPass::first),
                  static_cast<uint16_t>(qv::read_s16(rdram, lp + ALLowPass::fgain)), state);
    qv::write_s32(rdram, lp + ALLowPass::first, 0);
    qv::return_u32(ctx, ptr);
}

QV_GUEST_FUNCTION(0x802E4EA8, alFxPull) {
    const PullArgs args = PullArgs::read(rdram, ctx);
    const uint32_t r = args.filter;
    const int32_t n = args.n;
    const uint32_t bytes = args.bytes();
    uint32_t ptr = pull_filter(rdram, ctx, qv::read_u32(rdram, r + ALFilter::source), args.outp, n, args.offset,
                               args.ptr);
    if (qv::read_u32(rdram, r + ALFx::length) == 0) {
        // No delay line to send into or tap: the sections are skipped, the wet output is silent
        // and the write position stays where it is (it would otherwise walk through the heap).
        ptr = a_clearbuff(rdram, ptr, AL_AUX_L_OUT, bytes);
        ptr = a_clearbuff(rdram, ptr, AL_AUX_R_OUT, bytes);
        qv::return_u32(ctx, ptr);
        return;
    }
    ptr = a_setbuff(rdram, ptr, 0, 0, 0, bytes);
    ptr = a_mixer(rdram, ptr, 0, kFoldLeftGain, AL_AUX_L_OUT, AL_AUX_L_OUT);
    ptr = a_mixer(rdram, ptr, 0, kFoldRightGain, AL_AUX_R_OUT, AL_AUX_L_OUT);
    const uint32_t input = qv::read_u32(rdram, r + ALFx::input);
    ptr = call_transfer(rdram, ctx, _saveBuffer, r, input, AL_AUX_L_OUT, n, ptr);
    ptr = a_clearbuff(rdram, ptr, AL_AUX_R_OUT, bytes);

    uint32_t a = AL_TEMP_0, b = AL_TEMP_1;
    uint32_t previous = 0;
    const uint32_t delay = qv::read_u32(rdram, r + ALFx::delay);
    const uint8_t sections = qv::read_u8(rdram, r + ALFx::section_count);
    for (uint32_t i = 0; i < sections; ++i) {
        const uint32_t d = delay + ALDelay::kSize * i;
        const uint32_t in = input - 2 * qv::read_u32(rdram, d + ALDelay::input);
        const uint32_t out = input - 2 * qv::read_u32(rdram, d + ALDelay::output);
        const int16_t ffcoef = qv::read_s16(rdram, d + ALDelay::ffcoef);
        const int16_t fbcoef = qv::read_s16(rdram, d + ALDelay::fbcoef);
        const int16_t gain = qv::read_s16(rdram, d + ALDelay::gain);
        const uint32_t lp = qv::read_u32(rdram, d + ALDelay::lp);
        const uint32_t rs = qv::read_u32(rdram, d + ALDelay::rs);
        if (in == previous) {
            std::swap(a, b);
        } else {
            ptr = call_transfer(rdram, ctx, _loadBuffer, r, in, a, n, ptr);
        }
        qv::call_guest(rdram, ctx, _loadOutputBuffer, r, d, b, n, ptr);
        ptr = qv::result_u32(ctx);
        if (ffcoef != 0) {
            ptr = a_mixer(rdram, ptr, 0, static_cast<uint16_t>(ffcoef), a, b);
            if (rs == 0 && lp == 0) ptr = call_transfer(rdram, ctx, _saveBuffer, r, out, b, n, ptr);
        }
        if (fbcoef != 0) {
            ptr = a_mixer(rdram, ptr, 0, static_cast<uint16_t>(fbcoef), b, a);
            ptr = call_transfer(rdram, ctx, _saveBuffer, r, in, a, n, ptr);
        }
        if (lp != 0) {
            qv::call_guest(rdram, ctx, _filterBuffer, lp, b, n, ptr);
            ptr = qv::result_u32(ctx);
        }
        if (rs == 0) ptr = call_transfer(rdram, ctx, _saveBuffer, r, out, b, n, ptr);
        if (gain != 0) ptr = a_mixer(rdram, ptr, 0, static_cast<uint16_t>(gain), b, AL_AUX_R_OUT);
        previous = input + 2 * qv::read_u32(rdram, d + ALDelay::output);
    }

    const DelayLine line = DelayLine::of(rdram, r);
    uint32_t next = input + bytes;
    if (next > line.base + line.bytes) next -= line.bytes;
    qv::write_u32(rdram, r + ALFx::input, next);
    ptr = a_dmemmove(rdram, ptr, AL_AUX_R_OUT, AL_AUX_L_OUT, bytes);
    qv::return_u32(ctx, ptr);
}

// (effect unit, parameter id, pointer to an s32): changes one field of one section.
QV_GUEST_FUNCTION(0x802E4C78, alFxParamHdl) {
    const uint32_t r = ctx->u32(qv::reg::a0);
    const int32_t id = ctx->s32(qv::reg::a1);
    const int32_t value = qv::read_s32(rdram, ctx->u32(qv::reg::a2));
    const int32_t field = (id - 2) & 7;
    const int32_t section = (id - 2) / 8;
    const uint32_t d = qv::read_u32(rdram, r + ALFx::delay) + ALDelay::kSize * static_cast<uint32_t>(section);
    switch (field) {
        case 0:
            qv::write_u32(rdram, d + ALDelay::input, static_cast<uint32_t>(value));
            break;
        case 1:
            qv::write_u32(rdram, d + ALDelay::output, static_cast<uint32_t>(value));
            break;
        case 2:
            qv::write_s16(rdram, d + ALDelay::fbcoef, static_cast<int16_t>(value));
            break;
        case 3:
            qv::write_s16(rdram, d + ALDelay::ffcoef, static_cast<int16_t>(value));
            break;
        case 4:
            qv::write_s16(rdram, d + ALDelay::gain, static_cast<int16_t>(value));
            break;
        case 5:
            qv::write_f32(rdram, d + ALDelay::rsinc, static_cast<float>(value) / kRunTimeRateDivisor.get(rdram));
            break;
        case 6:
            qv::write_f32(rdram, d + ALDelay::rsgain, modulation_depth(rdram, value, kRunTimeDepthDivisor.get(rdram), d));
            break;
        default: {
            const uint32_t lp = qv::read_u32(rdram, d + ALDelay::lp);
            if (lp != 0) {
                qv::write_s16(rdram, lp + ALLowPass::fc, static_cast<int16_t>(value));
                qv::call_guest(rdram, ctx, _init_lpfilter, lp);
            }
            break;
        }
    }
    qv::return_u32(ctx, 0);
}
