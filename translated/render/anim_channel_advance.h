// The advance of an animation channel between two keys, shared by the part
// transforms and the texture animations: the rate at the channel's phase,
// interpolated between the rates of its key and the next and taken over 300,
// handed to the channel step func_8029F1BC in the registers it takes (t0 the
// channel, f30 the phase, f6 the rate, t6 the key count, t2 the key). The
// step leaves the key in t2 and the phase in f30.
#pragma once

#include <cstdint>

#include "core/guest/guest_toolkit.h"

inline void advance_anim_channel(uint8_t* rdram, GuestCpuContext* ctx, uint32_t channel, uint32_t key_count,
                                 uint32_t key, float phase, int32_t key_rate, int32_t next_key_rate) {
    const float rate = (static_cast<float>(next_key_rate - key_rate) * phase + static_cast<float>(key_rate)) / 300.0f;
    ctx->set_u32(qv::reg::t0, channel);
    ctx->set_f32(qv::freg::f30, phase);
    ctx->set_f32(qv::freg::f6, rate);
    ctx->set_u32(qv::reg::t6, key_count);
    ctx->set_u32(qv::reg::t2, key);
    func_8029F1BC(rdram, ctx);
}
