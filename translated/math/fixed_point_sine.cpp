// The game's own sine and cosine of a 12-bit angle (a full turn is 4096):
// single-precision series over constants in guest data, scaled to a 16.16
// fixed-point integer.
//
// isin12 and icos12 keep a register convention of their own that their callers
// rely on: the angle comes in v1, the result goes to register 30 (fp) and, as
// its bit pattern, to f0; v1, a0 and ra survive the call. fsin and fcos take
// f12 and return f0, with a0 left holding their sign flag. None of the four
// has a guest address in the lookup: only direct calls reach them.
#include <cmath>

#include "core/guest/guest_toolkit.h"
#include "translated/math/fixed_point_sine.h"

namespace {

constexpr qv::GuestVar<float> kPeriod{0x80305C70};         // 2 pi
constexpr qv::GuestVar<float> kHalfPeriod{0x80305C74};     // pi
constexpr qv::GuestVar<float> kQuarterPeriod{0x80305C78};  // pi / 2
constexpr qv::GuestVar<float> kCosX2{0x80305C7C};
constexpr qv::GuestVar<float> kSinX3{0x80305C80};
constexpr qv::GuestVar<float> kCosX4{0x80305C84};
constexpr qv::GuestVar<float> kSinX5{0x80305C88};
constexpr qv::GuestVar<float> kCosX6{0x80305C8C};
constexpr qv::GuestVar<float> kSinX7{0x80305C90};
constexpr qv::GuestVar<float> kCosX8{0x80305C94};
constexpr qv::GuestVar<float> kOutputScale{0x80305C9C};
constexpr qv::GuestVar<float> kAngleFactor{0x80305CA0};

// Reduces a non-negative angle by whole periods while it is above one period.
float reduce_by_period(const uint8_t* rdram, float x) {
    float period = kPeriod.get(rdram);
    while (x > period) x -= period;
    return x;
}

// What fsin and fcos leave: the value in f0 and the sign flag in a0.
struct SeriesValue {
    float value;
    uint32_t negate;
};

SeriesValue cosine_series(const uint8_t* rdram, float argument) {
    float x = std::fabs(argument);
    uint32_t negate = 0;
    x = reduce_by_period(rdram, x);
    if (x > kHalfPeriod.get(rdram)) x = kPeriod.get(rdram) - x;
    if (x > kQuarterPeriod.get(rdram)) {
        x = kHalfPeriod.get(rdram) - x;
        negate = 1;
    }
    float s = x * x;
    float q = s * s;
    float result = (((1.0f - s * kCosX2.get(rdram)) + q * kCosX4.get(rdram)) - (q * s) * kCosX6.get(rdram)) +
                   (q * q) * kCosX8.get(rdram);
    if (negate != 0) result = -result;
    return {result, negate};
}

SeriesValue sine_series(const uint8_t* rdram, float argument) {
    float x = argument;
    uint32_t negate = 0;
    if (x < 0.0f) {
        x = std::fabs(x);
        negate = 1;
    }
    x = reduce_by_period(rdram, x);
    if (x > kHalfPeriod.get(rdram)) {
        x = kPeriod.get(rdram) - x;
        negate ^= 1;
    }
    if (x > kQuarterPeriod.get(rdram)) x = kHalfPeriod.get(rdram) - x;
    float s = x * x;
    float q = s * s;
    float result = (((1.0f - s * kSinX3.get(rdram)) + q * kSinX5.get(rdram)) - (q * s) * kSinX7.get(rdram)) * x;
    if (negate != 0) result = -result;
    return {result, negate};
}

// The series argument of a 12-bit angle (f12), and the 16.16 result of the series value.
float series_argument(const uint8_t* rdram, uint32_t angle) {
    return static_cast<float>(angle & 0xFFF) * kAngleFactor.get(rdram);
}
int32_t fixed_result(const uint8_t* rdram, float value) { return qv::cvt_w(value * kOutputScale.get(rdram)); }

// The body shared by isin12 and icos12 around the series routine.
void fixed_point_series(uint8_t* rdram, GuestCpuContext* ctx, GuestFunction* series) {
    qv::KeepRegisters keep(ctx, kFixedSineChanges);
    qv::GuestStackFrame frame(rdram, ctx, kFixedSineFrameSize);
    frame.save_register(qv::reg::ra, 0);
    frame.save_register(qv::reg::v1, 8);
    frame.save_register(qv::reg::a0, 16);

    ctx->set_f32(qv::freg::f12, series_argument(rdram, ctx->u32(qv::reg::v1)));
    series(rdram, ctx);
    int32_t value = fixed_result(rdram, ctx->f32(qv::freg::f0));

    frame.restore_register(qv::reg::ra, 0);
    frame.restore_register(qv::reg::v1, 8);
    frame.restore_register(qv::reg::a0, 16);
    ctx->set_s32(qv::reg::fp, value);
    ctx->set_f32_bits(qv::freg::f0, static_cast<uint32_t>(value));
}

}  // namespace

int32_t fixed_point_series_in_memory(uint8_t* rdram, uint32_t sp, uint64_t ra, uint32_t angle, uint64_t a0,
                                     FixedSeries series) {
    // The frame isin12 opens: checked whole, then ra, v1 and a0 saved (v1
    // sign-extended, as a 32-bit register value is).
    const uint32_t frame = sp - kFixedSineFrameSize;
    qv::guest_offset(frame, kFixedSineFrameSize);
    qv::write_u64(rdram, frame, ra);
    qv::write_u64(rdram, frame + 8, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(angle))));
    qv::write_u64(rdram, frame + 16, a0);
    const float argument = series_argument(rdram, angle);
    const SeriesValue value =
        series == FixedSeries::Sine ? sine_series(rdram, argument) : cosine_series(rdram, argument);
    return fixed_result(rdram, value.value);
}

bool fixed_sine_runs_own_bodies() {
    return QV_RUNS_OWN_BODY(isin12) && QV_RUNS_OWN_BODY(icos12) && QV_RUNS_OWN_BODY(fsin) && QV_RUNS_OWN_BODY(fcos);
}

QV_GUEST_DIRECT_FUNCTION(0x00000000, fcos) {
    const SeriesValue value = cosine_series(rdram, ctx->f32(qv::freg::f12));
    ctx->set_u32(qv::reg::a0, value.negate);
    ctx->set_f32(qv::freg::f0, value.value);
}

QV_GUEST_DIRECT_FUNCTION(0x00000000, fsin) {
    const SeriesValue value = sine_series(rdram, ctx->f32(qv::freg::f12));
    ctx->set_u32(qv::reg::a0, value.negate);
    ctx->set_f32(qv::freg::f0, value.value);
}

QV_GUEST_DIRECT_FUNCTION(0x00000000, isin12) { fixed_point_series(rdram, ctx, fsin); }

QV_GUEST_DIRECT_FUNCTION(0x00000000, icos12) { fixed_point_series(rdram, ctx, fcos); }
