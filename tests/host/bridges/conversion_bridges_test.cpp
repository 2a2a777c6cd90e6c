#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

class ConversionBridgeTest : public test::GuestTest {};

TEST_F(ConversionBridgeTest, FloatToIntegerBridges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        GuestFunction* bridge;
        bool single;
        double input;
        uint64_t expected;
    };
    const Case cases[] = {
        {__d_to_ll, false, -1.5, 0xFFFFFFFFFFFFFFFFull},
        {__d_to_ll, false, 9223372036854775808.0, 0x8000000000000000ull},
        {__d_to_ll, false, nan, 0x8000000000000000ull},
        {__d_to_ll, false, -inf, 0x8000000000000000ull},
        {__d_to_ll, false, 4294967296.75, 0x100000000ull},
        {__f_to_ll, true, -3.75, static_cast<uint64_t>(-3)},
        {__f_to_ll, true, inf, 0x8000000000000000ull},
        {__d_to_ull, false, -0.5, 0xFFFFFFFFFFFFFFFFull},
        {__d_to_ull, false, 9223372036854775808.0, 0x8000000000000000ull},
        {__d_to_ull, false, 18446744073709551616.0, 0xFFFFFFFFFFFFFFFFull},
        {__d_to_ull, false, nan, 0xFFFFFFFFFFFFFFFFull},
        {__f_to_ull, true, 16777216.0, 16777216ull},
        {__f_to_ull, true, -1.0, 0xFFFFFFFFFFFFFFFFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        if (c.single) {
            ctx()->set_f32(12, static_cast<float>(c.input));
        } else {
            ctx()->set_f64(12, c.input);
        }
        c.bridge(rdram(), ctx());
        EXPECT_EQ(ctx()->pair_u64(reg::v0), c.expected);
        // Each half is sign-extended in its slot.
        EXPECT_EQ(ctx()->gpr[reg::v0],
                  static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(c.expected >> 32))));
        EXPECT_EQ(ctx()->gpr[reg::v1], static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(c.expected))));
    }
}

TEST_F(ConversionBridgeTest, IntegerToFloatBridges) {
    ctx()->set_pair_u64(reg::a0, static_cast<uint64_t>(-5ll));
    __ll_to_d(rdram(), ctx());
    EXPECT_EQ(ctx()->f64(0), -5.0);
    __ll_to_f(rdram(), ctx());
    EXPECT_EQ(ctx()->f32(0), -5.0f);
    __ull_to_d(rdram(), ctx());
    EXPECT_EQ(ctx()->f64(0), 18446744073709551611.0);
    ctx()->set_pair_u64(reg::a0, 0xFFFFFFFFFFFFFFFFull);
    __ull_to_f(rdram(), ctx());
    EXPECT_EQ(ctx()->f32(0), 18446744073709551616.0f);
    // 2^53 + 1 rounds to nearest even by the host's mode.
    ctx()->set_pair_u64(reg::a0, (1ull << 53) + 1);
    __ll_to_d(rdram(), ctx());
    EXPECT_EQ(ctx()->f64(0), 9007199254740992.0);
}

}  // namespace
}  // namespace qv
