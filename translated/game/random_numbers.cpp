// The game's two linear congruential generators (identical but for their
// state words) and their seeding. A value lies in low..high inclusive, the
// two ends half as likely as the values between them.
#include "core/guest/guest_toolkit.h"

namespace {

constexpr qv::GuestVar<uint32_t> gRandomSeedA{0x8036B968};
constexpr qv::GuestVar<uint32_t> gRandomSeedB{0x8036B96C};

constexpr uint32_t kSeedB = 637453;
constexpr float kTwoToMinus31 = 4.656612873077392578125e-10f;

// The next value in a0..a1 from the generator's state.
void random_value(uint8_t* rdram, GuestCpuContext* ctx, qv::GuestVar<uint32_t> seed) {
    const int32_t low = ctx->s32(qv::reg::a0);
    const int32_t high = ctx->s32(qv::reg::a1);
    const uint32_t state = seed.get(rdram) * 1103515245u + 12345u;
    seed.set(rdram, state);
    const float fraction = static_cast<float>(static_cast<int32_t>(state & 0x7FFFFFFF)) * kTwoToMinus31;
    const float scaled = fraction * static_cast<float>(qv::sub32(high, low));
    const float value = scaled + static_cast<float>(low);
    ctx->set_s32(qv::reg::v0, qv::trunc_w(0.5 + static_cast<double>(value)));
}

}  // namespace

QV_GUEST_FUNCTION(0x8026A828, func_8026A828) { random_value(rdram, ctx, gRandomSeedA); }

// Generator A starts from the cycle counter.
QV_GUEST_FUNCTION(0x8026A8BC, func_8026A8BC) {
    qv::call_guest(rdram, ctx, osGetCount);
    gRandomSeedA.set(rdram, qv::result_u32(ctx));
}

QV_GUEST_FUNCTION(0x8026A8E0, func_8026A8E0) { random_value(rdram, ctx, gRandomSeedB); }

// Generator B starts from the same value every time, so its sequence repeats.
QV_GUEST_FUNCTION(0x8026A974, func_8026A974) { gRandomSeedB.set(rdram, kSeedB); }
