#include <gtest/gtest.h>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

class Int64HelpersTest : public test::GuestTest {
protected:
    uint64_t call(GuestFunction* helper, uint64_t first, uint64_t second) {
        call_guest(rdram(), ctx(), helper, first, second);
        return result_u64(ctx());
    }
};

TEST_F(Int64HelpersTest, Results) {
    struct Case {
        const char* name;
        GuestFunction* helper;
        uint64_t first, second, expected;
    };
    const uint64_t top = 0x8000000000000000ull;
    const auto s = [](int64_t v) { return static_cast<uint64_t>(v); };
    const Case cases[] = {
        {"ull_rshift 63", __ull_rshift, top, 63, 1},
        {"ull_rshift 64", __ull_rshift, top, 64, top},
        {"ll_rshift 63", __ll_rshift, top, 63, s(-1)},
        {"ll_rshift 64", __ll_rshift, top, 64, top},
        {"ll_lshift", __ll_lshift, 0x123456789ull, 36, 0x3456789000000000ull},
        {"ll_lshift 65", __ll_lshift, 3, 65, 6},
        {"ll_div", __ll_div, s(-7), 2, s(-3)},
        {"ll_div min", __ll_div, top, 2, s(INT64_MIN / 2)},
        {"ll_mod -7 2", __ll_mod, s(-7), 2, 1},
        {"ll_mod -7 3", __ll_mod, s(-7), 3, 2},
        {"ll_mod 7 -3", __ll_mod, 7, s(-3), s(-2)},
        {"ll_mod -6 3", __ll_mod, s(-6), 3, 0},
        {"ull_rem", __ull_rem, 7, 2, 1},
        {"ll_rem unsigned", __ll_rem, s(-1), 10, 5},
        {"ull_div", __ull_div, UINT64_MAX, 10, 1844674407370955161ull},
        {"ll_mul", __ll_mul, 1ull << 32, 1ull << 32, 0},
        {"ll_mul signed", __ll_mul, s(-3), 7, s(-21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(c.helper, c.first, c.second), c.expected);
    }
}

TEST_F(Int64HelpersTest, ResultHalvesAreSignExtendedAndOperandsStayInTheHomeWords) {
    const uint32_t sp = ctx()->u32(reg::sp);
    call(__ll_mul, 0x189ABCDEFull, 1);
    EXPECT_EQ(ctx()->gpr[reg::v0], 1u);
    EXPECT_EQ(ctx()->gpr[reg::v1], 0xFFFFFFFF89ABCDEFull);
    EXPECT_EQ(guest_words(sp, 4), (std::vector<uint32_t>{0x1, 0x89ABCDEF, 0, 1}));
}

TEST_F(Int64HelpersTest, DivremiTakesASignedHalfwordDivisorAsUnsigned) {
    constexpr uint32_t kQuotient = 0x80300000, kRemainder = 0x80300008;
    write_u32(rdram(), stack_arg_address(4), 0xABCD0007);  // only the low half 7 counts
    call_guest(rdram(), ctx(), __ull_divremi, kQuotient, kRemainder, uint64_t{100});
    EXPECT_EQ(read_u64(rdram(), kQuotient), 14u);
    EXPECT_EQ(read_u64(rdram(), kRemainder), 2u);

    write_u32(rdram(), stack_arg_address(4), 0x0000FFFF);  // -1 widened: 2^64 - 1
    call_guest(rdram(), ctx(), __ull_divremi, kQuotient, kRemainder, uint64_t{100});
    EXPECT_EQ(read_u64(rdram(), kQuotient), 0u);
    EXPECT_EQ(read_u64(rdram(), kRemainder), 100u);
}

TEST_F(Int64HelpersTest, UncheckedZeroDivisorsDoNotFault) {
    EXPECT_EQ(call(__ull_div, 5, 0), UINT64_MAX);
    EXPECT_EQ(call(__ull_rem, 5, 0), 5u);
}

using Int64HelpersDeathTest = Int64HelpersTest;

TEST_F(Int64HelpersDeathTest, SignedDivisionsBreakAtTheirGuards) {
    const uint64_t min = 0x8000000000000000ull;
    const uint64_t minus_one = ~0ull;
    EXPECT_EXIT(call(__ll_div, 1, 0), testing::ExitedWithCode(71), test::fatal_line("mips_break", 0x802D4C84));
    EXPECT_EXIT(call(__ll_div, min, minus_one), testing::ExitedWithCode(71),
                test::fatal_line("mips_break", 0x802D4CA0));
    EXPECT_EXIT(call(__ll_mod, 1, 0), testing::ExitedWithCode(71), test::fatal_line("mips_break", 0x802D4D74));
    EXPECT_EXIT(call(__ll_mod, min, minus_one), testing::ExitedWithCode(71),
                test::fatal_line("mips_break", 0x802D4D90));
}

}  // namespace
}  // namespace qv
