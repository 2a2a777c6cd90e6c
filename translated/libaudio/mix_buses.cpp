// The synthesizer's output filter and its two buses: the aux bus sums every
// voice's envelope mixer into the wet buffers, the main bus adds its source's
// wet output to the dry buffers at unity gain, and the output filter
// interleaves the dry buffers and saves the chunk to guest RAM.
#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_command_writer.h"
#include "translated/libaudio/audio_records.h"
#include "translated/libaudio/filter_calls.h"

using namespace qv::al;

namespace {

constexpr uint32_t kSavePull = 0x802E2114;
constexpr uint32_t kSaveParam = 0x802E20E0;
constexpr uint32_t kMainBusPull = 0x802E0480;
constexpr uint32_t kMainBusParam = 0x802E0450;
constexpr uint32_t kAuxBusPull = 0x802E2000;
constexpr uint32_t kAuxBusParam = 0x802E1FD0;
constexpr uint32_t kUnityGain = 0x7FFF;

// (bus, source array, capacity), for both buses.
void new_bus(uint8_t* rdram, GuestCpuContext* ctx, uint32_t pull, uint32_t param, int32_t type) {
    const uint32_t bus = ctx->u32(qv::reg::a0);
    const uint32_t sources = ctx->u32(qv::reg::a1);
    const int32_t max_sources = ctx->s32(qv::reg::a2);
    qv::call_guest(rdram, ctx, alFilterNew, bus, pull, param, type);
    qv::write_s32(rdram, bus + ALMainBus::sourceCount, 0);
    qv::write_s32(rdram, bus + ALMainBus::maxSources, max_sources);
    qv::write_u32(rdram, bus + ALMainBus::sources, sources);
}

}  // namespace

// (save filter).
QV_GUEST_FUNCTION(0x802DFC30, alSaveNew) {
    const uint32_t save = ctx->u32(qv::reg::a0);
    qv::call_guest(rdram, ctx, alFilterNew, save, kSavePull, kSaveParam, AL_SAVE);
    qv::write_u32(rdram, save + ALSave::dramout, 0);
    qv::write_s32(rdram, save + ALSave::first, 1);
}

// (save filter, parameter, word): the source and the RAM the chunk goes to.
QV_GUEST_FUNCTION(0x802E20E0, alSaveParam) {
    const uint32_t save = ctx->u32(qv::reg::a0);
    const int32_t param = ctx->s32(qv::reg::a1);
    const uint32_t word = ctx->u32(qv::reg::a2);
    if (param == AL_FILTER_SET_SOURCE) qv::write_u32(rdram, save + ALFilter::source, word);
    if (param == AL_FILTER_SET_DRAM) qv::write_u32(rdram, save + ALSave::dramout, word);
    qv::return_u32(ctx, 0);
}

QV_GUEST_FUNCTION(0x802E2114, alSavePull) {
    const PullArgs p = PullArgs::read(rdram, ctx);
    uint32_t ptr = pull_filter(rdram, ctx, qv::read_u32(rdram, p.filter + ALFilter::source), p.outp, p.n, p.offset,
                               p.ptr);
    ptr = a_setbuff(rdram, ptr, 0, 0, 0, p.bytes());
    ptr = a_interleave(rdram, ptr, AL_MAIN_L_OUT, AL_MAIN_R_OUT);
    ptr = a_setbuff(rdram, ptr, 0, 0, 0, 2 * p.bytes());
    ptr = a_savebuff(rdram, ptr, qv::read_u32(rdram, p.filter + ALSave::dramout));
    qv::return_u32(ctx, ptr);
}

QV_GUEST_FUNCTION(0x802DFC74, alMainBusNew) { new_bus(rdram, ctx, kMainBusPull, kMainBusParam, AL_MAIN_BUS); }

QV_GUEST_FUNCTION(0x802DFCC8, alAuxBusNew) { new_bus(rdram, ctx, kAuxBusPull, kAuxBusParam, AL_AUX_BUS); }

// (bus, parameter, word): adding a source appends it; the capacity is not tested.
QV_GUEST_FUNCTION(0x802E0450, alMainBusParam) {
    const uint32_t bus = ctx->u32(qv::reg::a0);
    const int32_t param = ctx->s32(qv::reg::a1);
    const uint32_t word = ctx->u32(qv::reg::a2);
    if (param == AL_FILTER_ADD_SOURCE) {
        const int32_t count = qv::read_s32(rdram, bus + ALMainBus::sourceCount);
        qv::write_u32(rdram, qv::read_u32(rdram, bus + ALMainBus::sources) + 4 * static_cast<uint32_t>(count), word);
        qv::write_s32(rdram, bus + ALMainBus::sourceCount, count + 1);
    }
    qv::return_u32(ctx, 0);
}
QV_GUEST_ALIAS(0x802E1FD0, alMainBusParam);  // the aux bus's parameter routine

QV_GUEST_FUNCTION(0x802E0480, alMainBusPull) {
    const PullArgs p = PullArgs::read(rdram, ctx);
    uint32_t ptr = a_clearbuff(rdram, p.ptr, AL_MAIN_L_OUT, p.bytes());
    ptr = a_clearbuff(rdram, ptr, AL_MAIN_R_OUT, p.bytes());
    const int32_t count = qv::read_s32(rdram, p.filter + ALMainBus::sourceCount);
    const uint32_t sources = qv::read_u32(rdram, p.filter + ALMainBus::sources);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t source = qv::read_u32(rdram, sources + 4 * static_cast<uint32_t>(i));
        ptr = pull_filter(rdram, ctx, source, p.outp, p.n, p.offset, ptr);
        ptr = a_setbuff(rdram, ptr, 0, 0, 0, p.bytes());
        ptr = a_mixer(rdram, ptr, 0, kUnityGain, AL_AUX_L_OUT, AL_MAIN_L_OUT);
        ptr = a_mixer(rdram, ptr, 0, kUnityGain, AL_AUX_R_OUT, AL_MAIN_R_OUT);
    }
    qv::return_u32(ctx, ptr);
}

QV_GUEST_FUNCTION(0x802E2000, alAuxBusPull) {
    const PullArgs p = PullArgs::read(rdram, ctx);
    uint32_t ptr = a_clearbuff(rdram, p.ptr, AL_AUX_L_OUT, p.bytes());
    ptr = a_clearbuff(rdram, ptr, AL_AUX_R_OUT, p.bytes());
    const int32_t count = qv::read_s32(rdram, p.filter + ALAuxBus::sourceCount);
    const uint32_t sources = qv::read_u32(rdram, p.filter + ALAuxBus::sources);
    for (int32_t i = 0; i < count; ++i) {
        ptr = pull_filter(rdram, ctx, qv::read_u32(rdram, sources + 4 * static_cast<uint32_t>(i)), p.outp, p.n,
                          p.offset, ptr);
    }
    qv::return_u32(ctx, ptr);
}
