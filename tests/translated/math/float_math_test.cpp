#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/guest_fixture.h"
#include "tests/translated/math/float_math_seed.h"

namespace qv {
namespace {

class FloatMathTest : public test::GuestTest {
protected:
    FloatMathTest() { test::seed_trig_constants(rdram()); }
    float run(GuestFunction* function, float x) {
        call_guest(rdram(), ctx(), function, x);
        EXPECT_EQ(read_u32(rdram(), ctx()->u32(reg::sp)), std::bit_cast<uint32_t>(x));
        return result_f32(ctx());
    }
    float run_sqrt(float x) {
        call_guest(rdram(), ctx(), sqrtf, x);
        return result_f32(ctx());
    }
    uint32_t bits(float x) { return std::bit_cast<uint32_t>(x); }
};

TEST_F(FloatMathTest, SineAndCosineFollowTheLibraryWithinRounding) {
    // The seeded coefficients are the Taylor series to x^9: within 4e-6 over the reduced range.
    for (float x = -100.0f; x <= 100.0f; x += 0.37f) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(run(sinf, x), std::sin(static_cast<double>(x)), 5e-6);
        EXPECT_NEAR(run(cosf, x), std::cos(static_cast<double>(x)), 5e-6);
    }
    // At 1.5 and above the argument is reduced by n = 1 and the kernel negated.
    EXPECT_NEAR(run(sinf, 1.5708f), 1.0f, 5e-6);
    EXPECT_NEAR(run(sinf, 1.4999f), std::sin(1.4999), 5e-6);
}

TEST_F(FloatMathTest, SpecialArguments) {
    EXPECT_EQ(bits(run(sinf, 0.0001f)), bits(0.0001f));
    EXPECT_EQ(bits(run(sinf, -0.0f)), bits(-0.0f));
    EXPECT_EQ(bits(run(cosf, 0.0f)), bits(run(cosf, -0.0f)));
    EXPECT_NEAR(run(cosf, 0.0f), 1.0f, 5e-6);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GuestFunction* const routines[] = {sinf, cosf};
    for (GuestFunction* f : routines) {
        EXPECT_EQ(run(f, 268435456.0f), test::kHugeResult);
        EXPECT_EQ(run(f, -1e30f), test::kHugeResult);
        EXPECT_EQ(run(f, nan), test::kNanResult);
    }
    EXPECT_NE(run(sinf, 268435440.0f), test::kHugeResult);  // just below 2^28
}

TEST_F(FloatMathTest, SquareRoot) {
    EXPECT_EQ(run_sqrt(2.0f), std::sqrt(2.0f));
    EXPECT_EQ(run_sqrt(1e-40f), std::sqrt(1e-40f));
    EXPECT_TRUE(std::isnan(run_sqrt(-1.0f)));
    EXPECT_EQ(bits(run_sqrt(-0.0f)), bits(-0.0f));
}

TEST_F(FloatMathTest, BzeroClearsExactlyTheRange) {
    struct Case {
        uint32_t offset;
        int32_t length;
    };
    for (Case c : {Case{0, 0}, Case{1, -5}, Case{1, 13}, Case{2, 11}, Case{3, 12}, Case{0, 100}, Case{1, 77}}) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.length);
        fill_guest(rdram(), 0x80100000, 0xCC, 128);
        call_guest(rdram(), ctx(), bzero, 0x80100000 + c.offset, c.length);
        std::vector<uint8_t> expected(128, 0xCC);
        for (int32_t i = 0; i < c.length; ++i) expected[c.offset + static_cast<uint32_t>(i)] = 0;
        EXPECT_EQ(guest_bytes(0x80100000, 128), expected);
    }
}

}  // namespace
}  // namespace qv
