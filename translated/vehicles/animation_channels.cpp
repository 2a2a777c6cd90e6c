// The animation channel accessors and the advance step.
//
// The accessors take their arguments in v0 (channel index or key), v1 (value
// or, for stop, rewind and the state read, the block), a0 (the block) and f0
// (a phase or tension), and keep every register except the results they
// name. Index routines address channel v0 of a 32-channel block; key routines
// find the channel of the keyed table whose descriptor word equals v0.
// Stored bytes take the low 8 bits of a register, stored halves the low 16.
#include "core/guest/guest_toolkit.h"
#include "translated/vehicles/vehicle_records.h"

namespace {

using qv::reg::a0;
using qv::reg::a1;
using qv::reg::a2;
using qv::reg::a3;
using qv::reg::t0;
using qv::reg::t1;
using qv::reg::t2;
using qv::reg::t6;
using qv::reg::v0;
using qv::reg::v1;

constexpr uint32_t kKeyedTableEnd = AnimChannel::kKeyedTable + 13 * AnimChannel::kSize;  // its room
constexpr uint32_t kKeyEnd = 0xFFFFFFFF;
constexpr uint32_t kAdvanceAddress = 0x8029F1BC;  // the trap of an end mode other than 0 or 1

uint32_t indexed_channel(const GuestCpuContext* ctx, int block_register) {
    return ctx->u32(block_register) + ctx->u32(v0) * AnimChannel::kSize;
}

// The channel whose descriptor word is `key`. The walk stops at the table's
// end word and at the end of its room; a key that is not there cannot be
// animated, so the game cannot go on.
uint32_t keyed_channel(const uint8_t* rdram, uint32_t key) {
    for (uint32_t channel = AnimChannel::kKeyedTable; channel < kKeyedTableEnd; channel += AnimChannel::kSize) {
        const uint32_t word = qv::read_u32(rdram, channel + AnimChannel::kDescriptor);
        if (word == key) return channel;
        if (word == kKeyEnd) break;
    }
    qv::fatal_event("anim_key_missing", key);
}

void start(uint8_t* rdram, uint32_t channel, uint32_t limit) {
    qv::write_u8(rdram, channel + AnimChannel::kRunning, 1);
    qv::write_u16(rdram, channel + AnimChannel::kPassLimit, static_cast<uint16_t>(limit));
    qv::write_u16(rdram, channel + AnimChannel::kPassCount, 0);
}

void rewind(uint8_t* rdram, GuestCpuContext* ctx, uint32_t channel) {
    qv::write_u8(rdram, channel + AnimChannel::kKeyPosition, 0);
    qv::write_f32(rdram, channel + AnimChannel::kPhase, 0.0f);
    ctx->set_f32(qv::freg::f0, 0.0f);
}

void set_position(uint8_t* rdram, const GuestCpuContext* ctx, uint32_t channel) {
    qv::write_u8(rdram, channel + AnimChannel::kKeyPosition, static_cast<uint8_t>(ctx->u32(v1)));
    qv::write_f32(rdram, channel + AnimChannel::kPhase, ctx->f32(qv::freg::f0));
}

void set_byte(uint8_t* rdram, const GuestCpuContext* ctx, uint32_t channel, uint32_t field) {
    qv::write_u8(rdram, channel + field, static_cast<uint8_t>(ctx->u32(v1)));
}

void reset_passes(uint8_t* rdram, const GuestCpuContext* ctx, uint32_t channel) {
    qv::write_u16(rdram, channel + AnimChannel::kPassCount, 0);
    qv::write_u16(rdram, channel + AnimChannel::kPassLimit, static_cast<uint16_t>(ctx->u32(v1)));
}

// v1 running, a0 direction, a1 end mode (signed bytes), a2 speed (unsigned),
// a3 pass count, t0 pass limit (unsigned halves), t1 key position (signed), f0 phase.
void read_state(const uint8_t* rdram, GuestCpuContext* ctx, uint32_t channel) {
    ctx->set_s32(v1, qv::read_s8(rdram, channel + AnimChannel::kRunning));
    ctx->set_s32(a0, qv::read_s8(rdram, channel + AnimChannel::kDirection));
    ctx->set_s32(a1, qv::read_s8(rdram, channel + AnimChannel::kEndMode));
    ctx->set_u32(a2, qv::read_u8(rdram, channel + AnimChannel::kSpeed));
    ctx->set_u32(a3, qv::read_u16(rdram, channel + AnimChannel::kPassCount));
    ctx->set_u32(t0, qv::read_u16(rdram, channel + AnimChannel::kPassLimit));
    ctx->set_s32(t1, qv::read_s8(rdram, channel + AnimChannel::kKeyPosition));
    ctx->set_f32(qv::freg::f0, qv::read_f32(rdram, channel + AnimChannel::kPhase));
}

// One evaluation's move of a channel along its keys.
class ChannelAdvance {
public:
    ChannelAdvance(uint8_t* rdram, GuestCpuContext* ctx)
        : rdram_(rdram),
          ctx_(ctx),
          channel_(ctx->u32(t0)),
          keys_(ctx->s32(t6)),
          key_(ctx->s32(t2)),
          phase_(ctx->f32(qv::freg::f30)),
          direction_(read_s8(AnimChannel::kDirection)) {}

    void run() {
        // With fewer than two keys there is no segment to play (the wrap
        // would divide by N - 1): the channel stops where it is.
        if (keys_ < 2) {
            qv::write_u8(rdram_, channel_ + AnimChannel::kRunning, 0);
            return;
        }
        const float step =
            static_cast<float>(qv::read_u8(rdram_, channel_ + AnimChannel::kSpeed)) * ctx_->f32(qv::freg::f6);
        if (direction_ != 1) {
            forward(step);
        } else {
            backward(step);
        }
        qv::write_s8(rdram_, channel_ + AnimChannel::kDirection, direction_);
        qv::write_u8(rdram_, channel_ + AnimChannel::kKeyPosition, static_cast<uint8_t>(key_));
        qv::write_f32(rdram_, channel_ + AnimChannel::kPhase, phase_);
        ctx_->set_f32(qv::freg::f30, phase_);
        ctx_->set_s32(t2, key_);
    }

private:
    int8_t read_s8(uint32_t field) const { return qv::read_s8(rdram_, channel_ + field); }
    uint8_t end_mode() const { return qv::read_u8(rdram_, channel_ + AnimChannel::kEndMode); }
    uint32_t segments() const { return static_cast<uint32_t>(keys_ - 1); }

    // Adds the passes to the count (stored as 16 bits) and says whether the
    // channel plays on: the full sum below the limit, or no limit.
    bool count_passes(uint32_t passes) {
        const int32_t count =
            qv::add32(qv::read_s16(rdram_, channel_ + AnimChannel::kPassCount), static_cast<int32_t>(passes));
        qv::write_u16(rdram_, channel_ + AnimChannel::kPassCount, static_cast<uint16_t>(count));
        const int32_t limit = qv::read_s16(rdram_, channel_ + AnimChannel::kPassLimit);
        return count < limit || limit == -1;
    }

    void stop() { qv::write_u8(rdram_, channel_ + AnimChannel::kRunning, 0); }

    void forward(float step) {
        const float s = phase_ + step;
        const int32_t whole = qv::trunc_w(s);
        key_ = qv::add32(key_, whole);
        phase_ = s - static_cast<float>(whole);
        if (key_ < keys_ - 1) return;
        const uint32_t passes = qv::divu32(static_cast<uint32_t>(key_), segments(), kAdvanceAddress).quotient;
        if (count_passes(passes)) {
            switch (end_mode()) {
                case 0:
                    key_ = static_cast<int32_t>(
                        qv::divu32(static_cast<uint32_t>(key_), segments(), kAdvanceAddress).remainder);
                    return;
                case 1:
                    phase_ = 1.0f;
                    direction_ = 1;
                    key_ = keys_ - 2;
                    return;
                default:
                    qv::mips_break(kAdvanceAddress);
            }
        }
        phase_ = 1.0f;
        key_ = keys_ - 2;
        if (end_mode() == 1) direction_ = 1;
        stop();
    }

    void backward(float step) {
        const float s = phase_ - step;
        if (s <= 0.0f) {
            const float whole = static_cast<float>(qv::trunc_w(s)) - 1.0f;
            phase_ = s - whole;
            key_ = qv::add32(key_, qv::cvt_w(whole));
        } else {
            phase_ = s;
        }
        if (key_ >= 0) return;
        const uint32_t behind = static_cast<uint32_t>(qv::neg32(key_));
        const uint32_t passes = qv::divu32(behind, static_cast<uint32_t>(keys_), kAdvanceAddress).quotient + 1;
        if (count_passes(passes)) {
            switch (end_mode()) {
                case 0: {
                    const uint32_t k = qv::divu32(behind, segments(), kAdvanceAddress).remainder;
                    key_ = k != 0 ? static_cast<int32_t>(segments() - k) : 0;
                    return;
                }
                case 1:
                    phase_ = 0.0f;
                    direction_ = 0;
                    key_ = 0;
                    return;
                default:
                    qv::mips_break(kAdvanceAddress);
            }
        }
        phase_ = 0.0f;
        key_ = 0;
        if (end_mode() == 1) direction_ = 0;
        stop();
    }

    uint8_t* rdram_;
    GuestCpuContext* ctx_;
    uint32_t channel_;
    int32_t keys_;
    int32_t key_;
    float phase_;
    int8_t direction_;
};

}  // namespace

// Index accessors: start, stop, rewind, position, speed, direction, end mode,
// passes, interpolation and the state read.
QV_GUEST_FUNCTION(0x802A0290, func_802A0290) { start(rdram, indexed_channel(ctx, a0), ctx->u32(v1)); }
QV_GUEST_FUNCTION(0x802A02E4, func_802A02E4) {
    qv::write_u8(rdram, indexed_channel(ctx, v1) + AnimChannel::kRunning, 0);
}
QV_GUEST_FUNCTION(0x802A0320, func_802A0320) { rewind(rdram, ctx, indexed_channel(ctx, v1)); }
QV_GUEST_FUNCTION(0x802A0360, func_802A0360) { set_position(rdram, ctx, indexed_channel(ctx, a0)); }
QV_GUEST_FUNCTION(0x802A039C, func_802A039C) { set_byte(rdram, ctx, indexed_channel(ctx, a0), AnimChannel::kSpeed); }
QV_GUEST_FUNCTION(0x802A03D4, func_802A03D4) {
    set_byte(rdram, ctx, indexed_channel(ctx, a0), AnimChannel::kDirection);
}
QV_GUEST_FUNCTION(0x802A040C, func_802A040C) { set_byte(rdram, ctx, indexed_channel(ctx, a0), AnimChannel::kEndMode); }
QV_GUEST_FUNCTION(0x802A0444, func_802A0444) { reset_passes(rdram, ctx, indexed_channel(ctx, a0)); }
QV_GUEST_FUNCTION(0x802A0480, func_802A0480) {
    const uint32_t channel = indexed_channel(ctx, a0);
    set_byte(rdram, ctx, channel, AnimChannel::kInterpolation);
    qv::write_f32(rdram, channel + AnimChannel::kTension, ctx->f32(qv::freg::f0));
}
QV_GUEST_FUNCTION(0x802A04BC, func_802A04BC) { read_state(rdram, ctx, indexed_channel(ctx, v1)); }

// Key accessors on the keyed table.
QV_GUEST_FUNCTION(0x802A0508, func_802A0508) { start(rdram, keyed_channel(rdram, ctx->u32(v0)), ctx->u32(v1)); }
QV_GUEST_FUNCTION(0x802A0540, func_802A0540) {
    qv::write_u8(rdram, keyed_channel(rdram, ctx->u32(v0)) + AnimChannel::kRunning, 0);
}
QV_GUEST_FUNCTION(0x802A0570, func_802A0570) { rewind(rdram, ctx, keyed_channel(rdram, ctx->u32(v0))); }
QV_GUEST_FUNCTION(0x802A05A4, func_802A05A4) { set_position(rdram, ctx, keyed_channel(rdram, ctx->u32(v0))); }
QV_GUEST_FUNCTION(0x802A05D0, func_802A05D0) {
    set_byte(rdram, ctx, keyed_channel(rdram, ctx->u32(v0)), AnimChannel::kSpeed);
}
QV_GUEST_FUNCTION(0x802A05F8, func_802A05F8) {
    set_byte(rdram, ctx, keyed_channel(rdram, ctx->u32(v0)), AnimChannel::kDirection);
}
QV_GUEST_FUNCTION(0x802A0620, func_802A0620) {
    set_byte(rdram, ctx, keyed_channel(rdram, ctx->u32(v0)), AnimChannel::kEndMode);
}
QV_GUEST_FUNCTION(0x802A0648, func_802A0648) { reset_passes(rdram, ctx, keyed_channel(rdram, ctx->u32(v0))); }
QV_GUEST_FUNCTION(0x802A0674, func_802A0674) { read_state(rdram, ctx, keyed_channel(rdram, ctx->u32(v0))); }
QV_GUEST_FUNCTION(0x802A06B4, func_802A06B4) { ctx->set_u32(v0, keyed_channel(rdram, ctx->u32(v0))); }

// The advance: t0 = channel, f30 = its phase, f6 = the key rate at that
// phase over 300, t6 = key count N, t2 = key position. Writes the phase,
// direction and key position (and the pass count and running byte at an
// end) and leaves the new phase in f30 and key position in t2.
QV_GUEST_FUNCTION(0x8029F1BC, func_8029F1BC) { ChannelAdvance(rdram, ctx).run(); }
