// The synthesizer's filter header, its pool of parameter updates and the
// retiring of a physical voice. The pool is a singly linked list headed by
// the synthesizer's paramList; the synthesizer is the one alGlobals names.
#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"

using qv::al::ALFilter;
using qv::al::ALParam;
using qv::al::ALSynth;

namespace {

uint32_t param_pool(const uint8_t* rdram) { return qv::al::alGlobals.get(rdram) + ALSynth::paramList; }

}  // namespace

// (filter, pull routine, parameter routine, type).
QV_GUEST_FUNCTION(0x802E45C0, alFilterNew) {
    const uint32_t filter = ctx->u32(qv::reg::a0);
    qv::write_u32(rdram, filter + ALFilter::source, 0);
    qv::write_u32(rdram, filter + ALFilter::handler, ctx->u32(qv::reg::a1));
    qv::write_u32(rdram, filter + ALFilter::setParam, ctx->u32(qv::reg::a2));
    qv::write_s16(rdram, filter + ALFilter::inp, 0);
    qv::write_s16(rdram, filter + ALFilter::outp, 0);
    qv::write_s32(rdram, filter + ALFilter::type, ctx->s32(qv::reg::a3));
}

// () -> the first update record of the pool, its next cleared; 0 when the pool is empty.
QV_GUEST_FUNCTION(0x802D9D30, __allocParam) {
    const uint32_t pool = param_pool(rdram);
    const uint32_t update = qv::read_u32(rdram, pool);
    if (update != 0) {
        qv::write_u32(rdram, pool, qv::read_u32(rdram, update + ALParam::next));
        qv::write_u32(rdram, update + ALParam::next, 0);
    }
    qv::return_u32(ctx, update);
}

// (update record): back to the front of the pool.
QV_GUEST_FUNCTION(0x802D9D18, __freeParam) {
    const uint32_t update = ctx->u32(qv::reg::a0);
    const uint32_t pool = param_pool(rdram);
    qv::write_u32(rdram, update + ALParam::next, qv::read_u32(rdram, pool));
    qv::write_u32(rdram, pool, update);
}

// (synthesizer, physical voice): moves the voice from its list to the front of
// the lame list, offered first by the next allocation and freed at the frame's end.
QV_GUEST_FUNCTION(0x802D9C80, _freePVoice) {
    const uint32_t synth = ctx->u32(qv::reg::a0);
    const uint32_t pvoice = ctx->u32(qv::reg::a1);
    qv::call_guest(rdram, ctx, alUnlink, pvoice);
    qv::call_guest(rdram, ctx, alLink, pvoice, synth + ALSynth::pLameList);
}
