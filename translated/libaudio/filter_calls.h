// Calls of a filter's two routines through the addresses its header holds.
#pragma once

#include <cstdint>

#include "core/guest/guest_toolkit.h"
#include "translated/libaudio/audio_records.h"

namespace qv::al {

// A pull routine's arguments, as it receives them.
struct PullArgs {
    uint32_t filter;  // the filter pulled
    uint32_t outp;    // address of the 16-bit DMEM output position
    int32_t n;        // samples
    int32_t offset;   // the chunk's start time, passed on unchanged
    uint32_t ptr;     // where its commands go

    static PullArgs read(const uint8_t* rdram, const GuestCpuContext* ctx) {
        return {ctx->u32(reg::a0), ctx->u32(reg::a1), ctx->s32(reg::a2), ctx->s32(reg::a3), guest_arg_u32(rdram, ctx, 4)};
    }
    uint32_t bytes() const { return 2 * static_cast<uint32_t>(n); }
};

// The filter's pull routine: (filter, output position pointer, samples, sample
// offset, command pointer) -> the command pointer after its commands.
inline uint32_t pull_filter(uint8_t* rdram, GuestCpuContext* ctx, uint32_t filter, uint32_t outp, int32_t n,
                            int32_t offset, uint32_t ptr) {
    call_guest_indirect(rdram, ctx, read_u32(rdram, filter + ALFilter::handler), filter, outp, n, offset, ptr);
    return result_u32(ctx);
}

// The filter's parameter routine: (filter, parameter number, word).
inline void set_filter_param(uint8_t* rdram, GuestCpuContext* ctx, uint32_t filter, int32_t param, uint32_t word) {
    call_guest_indirect(rdram, ctx, read_u32(rdram, filter + ALFilter::setParam), filter, param, word);
}

}  // namespace qv::al
