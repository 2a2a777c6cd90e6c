#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

// The series constants as the game's data holds them, built here.
class FixedPointSineTest : public test::GuestTest {
protected:
    FixedPointSineTest() {
        const float pi = std::numbers::pi_v<float>;
        seed_floats(0x80305C70, {2 * pi, pi, pi / 2, 1.0f / 2, 1.0f / 6, 1.0f / 24, 1.0f / 120, 1.0f / 720, 1.0f / 5040,
                                 1.0f / 40320});
        seed_floats(0x80305C9C, {65536.0f, 2 * pi / 4096});
    }

    // Calls isin12 or icos12 with the angle in v1; returns register 30.
    int32_t call_fixed(GuestFunction* f, uint32_t angle) {
        ctx()->set_u32(reg::v1, angle);
        f(rdram(), ctx());
        EXPECT_EQ(ctx()->f32_bits(0), ctx()->u32(reg::fp));
        return ctx()->s32(reg::fp);
    }

    float call_series(GuestFunction* f, float x) {
        ctx()->set_f32(12, x);
        f(rdram(), ctx());
        return ctx()->f32(0);
    }
};

TEST_F(FixedPointSineTest, ResultsFollowTheSeriesIn16Dot16) {
    EXPECT_EQ(call_fixed(isin12, 0), 0);
    EXPECT_EQ(call_fixed(icos12, 0), 0x10000);
    // A quarter turn: the seeded series stops at x^7, which gives 0.99984 at pi/2.
    const double x = std::numbers::pi / 2;
    const double taylor = x - x * x * x / 6 + std::pow(x, 5) / 120 - std::pow(x, 7) / 5040;
    EXPECT_NEAR(call_fixed(isin12, 1024), 65536 * taylor, 1);
    EXPECT_EQ(call_fixed(isin12, 3072), -call_fixed(isin12, 1024));
    EXPECT_EQ(call_fixed(icos12, 2048), -0x10000);
    EXPECT_EQ(call_fixed(isin12, 4096 + 300), call_fixed(isin12, 300));  // only the low 12 bits
    EXPECT_EQ(call_fixed(isin12, 0xFFFFF000u), 0);
    for (uint32_t angle = 0; angle < 4096; angle += 37) {
        SCOPED_TRACE(angle);
        double radians = angle * 2 * std::numbers::pi / 4096;
        EXPECT_NEAR(call_fixed(isin12, angle), 65536 * std::sin(radians), 40);
        EXPECT_NEAR(call_fixed(icos12, angle), 65536 * std::cos(radians), 40);
    }
}

TEST_F(FixedPointSineTest, KeepsItsRegisterConvention) {
    for (uint64_t i = 0; i < 32; ++i) {
        ctx()->gpr[i] = 0x0123456789ABCDEFull * (i + 1);
        ctx()->fpr[i] = 0x1111111111111111ull * (i % 15 + 1);
    }
    ctx()->set_u32(reg::sp, kStackTop);
    ctx()->set_u32(reg::v1, 700);
    const RegisterSet allowed =
        RegisterSet::gprs({reg::at, reg::fp}) | RegisterSet::fprs({0, 2}) | RegisterSet::fpr_range(4, 16);
    for (GuestFunction* f : {isin12, icos12}) {
        GuestCpuContext before = *ctx();
        f(rdram(), ctx());
        RegisterSet changed = changed_registers(before, *ctx());
        EXPECT_EQ(changed.gpr_mask() & ~allowed.gpr_mask(), 0u);
        EXPECT_EQ(changed.fpr_mask() & ~allowed.fpr_mask(), 0u);
        EXPECT_TRUE(changed.has_gpr(reg::fp));
        // The 24-byte frame below sp holds ra, v1 and a0 as doublewords.
        EXPECT_EQ(read_u64(rdram(), kStackTop - 24), before.gpr[reg::ra]);
        EXPECT_EQ(read_u64(rdram(), kStackTop - 16), before.gpr[reg::v1]);
        EXPECT_EQ(read_u64(rdram(), kStackTop - 8), before.gpr[reg::a0]);
    }
}

TEST_F(FixedPointSineTest, RoundsInTheCurrentMode) {
    // cos 0 is exactly 1, so the scale alone decides the rounding.
    write_f32(rdram(), 0x80305C9C, 1000.75f);
    EXPECT_EQ(call_fixed(icos12, 0), 1001);
    set_fpu_rounding_mode(1);  // toward zero
    EXPECT_EQ(call_fixed(icos12, 0), 1000);
    set_fpu_rounding_mode(0);
}

TEST_F(FixedPointSineTest, SeriesReduceMirrorAndFlagTheSign) {
    const float period = read_f32(rdram(), 0x80305C70);
    // An angle of exactly one period is not reduced and mirrors to 0.
    EXPECT_EQ(call_series(fcos, period), 1.0f);
    float sine_of_period = call_series(fsin, period);
    EXPECT_EQ(sine_of_period, 0.0f);
    EXPECT_TRUE(std::signbit(sine_of_period));
    EXPECT_EQ(ctx()->u32(reg::a0), 1u);

    EXPECT_EQ(call_series(fsin, -1.0f), -call_series(fsin, 1.0f));
    EXPECT_EQ(call_series(fcos, -1.0f), call_series(fcos, 1.0f));
    const float mirrored = call_series(fcos, period / 2 - 3.0f);
    EXPECT_EQ(ctx()->u32(reg::a0), 0u);
    EXPECT_EQ(call_series(fcos, 3.0f), -mirrored);  // past a quarter period the sign flag is set
    EXPECT_EQ(ctx()->u32(reg::a0), 1u);
    EXPECT_NEAR(call_series(fsin, 3 * period + 1.0f), std::sin(1.0), 1e-4);
    EXPECT_NEAR(call_series(fcos, 2.5f), std::cos(2.5), 1e-4);
}

}  // namespace
}  // namespace qv
