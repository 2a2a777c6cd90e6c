#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(GuestNumericsTest, FloatToWordConversions) {
    struct Case {
        double input;
        int32_t trunc, round, floor, ceil, away;
    };
    const Case cases[] = {
        {2.5, 2, 2, 2, 3, 3},
        {3.5, 3, 4, 3, 4, 4},
        {-2.5, -2, -2, -3, -2, -3},
        {-0.75, 0, -1, -1, 0, -1},
        {0.4999999, 0, 0, 0, 1, 0},
        {2147483647.0, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {2147483647.5, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN},
        {2147483648.0, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {-2147483648.5, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {-2147483649.0, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {kNaN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {kInf, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
        {-kInf, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(trunc_w(c.input), c.trunc);
        EXPECT_EQ(round_w(c.input), c.round);
        EXPECT_EQ(floor_w(c.input), c.floor);
        EXPECT_EQ(ceil_w(c.input), c.ceil);
        EXPECT_EQ(round_half_away_w(c.input), c.away);
    }
    // Halves go away from zero whatever the rounding mode.
    set_fpu_rounding_mode(3);
    EXPECT_EQ(round_half_away_w(4.5), 5);
    EXPECT_EQ(round_half_away_w(-4.5), -5);
    set_fpu_rounding_mode(0);
}

// The conversions are the library's rounding followed by the range rule
// (NaN and integers outside 32 bits give INT32_MIN), in every rounding mode,
// at the halves, their neighbours and the ends of the range.
TEST(GuestNumericsTest, WordConversionsMatchTheRangeRuleInEveryRoundingMode) {
    auto in_range = [](double integral) {
        return integral >= -2147483648.0 && integral < 2147483648.0 ? static_cast<int32_t>(integral) : INT32_MIN;
    };
    auto ties_to_even = [](double v) {
        return std::fabs(v - std::trunc(v)) == 0.5 ? 2.0 * std::round(v / 2.0) : std::round(v);
    };
    std::vector<double> inputs = {0.0, -0.0, kNaN, kInf, -kInf, 1e300, -1e300, 4.9e-324, -4.9e-324, 0x1p52, -0x1p52};
    for (double centre : {0.0, 1.0, 2.0, 3.0, 1000.0, 12345678.0, 2147483646.0, 2147483647.0, 2147483648.0,
                          -2147483647.0, -2147483648.0, -2147483649.0}) {
        for (double sign : {1.0, -1.0}) {
            for (double offset : {0.0, 0.25, 0.5, 0.75, 1.0, 1.5}) {
                const double v = sign * centre + offset;
                inputs.insert(inputs.end(), {v, std::nextafter(v, kInf), std::nextafter(v, -kInf)});
            }
        }
    }
    for (uint32_t mode : {0u, 1u, 2u, 3u}) {
        set_fpu_rounding_mode(mode);
        for (double v : inputs) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " input " << std::hexfloat << v);
            EXPECT_EQ(trunc_w(v), in_range(std::trunc(v)));
            EXPECT_EQ(round_w(v), in_range(ties_to_even(v)));
            EXPECT_EQ(round_half_away_w(v), in_range(std::round(v)));
            EXPECT_EQ(floor_w(v), in_range(std::floor(v)));
            EXPECT_EQ(ceil_w(v), in_range(std::ceil(v)));
            EXPECT_EQ(cvt_w(v), in_range(std::nearbyint(v)));
        }
    }
    set_fpu_rounding_mode(0);
}

// Every conversion with an operand the optimiser can see: the results are the
// same whatever it folds, in the Release build as in the sanitized one. Each
// row is expanded into its own calls with constant operands.
struct ConstantCase {
    double input;
    int32_t trunc, round, away, floor, ceil, cvt;  // cvt to nearest
    uint32_t trunc_uw, trunc_uw_ones;
    int64_t trunc_l, round_l;
    uint64_t trunc_ul;
};
constexpr int32_t kMin = INT32_MIN;
constexpr int64_t kMin64 = INT64_MIN;
constexpr uint64_t kOnes64 = UINT64_MAX;
// clang-format off
constexpr ConstantCase kConstantCases[] = {
    {kNaN,  kMin, kMin, kMin, kMin, kMin, kMin, 0x80000000, 0xFFFFFFFF, kMin64, kMin64, kOnes64},
    {-kNaN, kMin, kMin, kMin, kMin, kMin, kMin, 0x80000000, 0xFFFFFFFF, kMin64, kMin64, kOnes64},
    {kInf,  kMin, kMin, kMin, kMin, kMin, kMin, 0x80000000, 0xFFFFFFFF, kMin64, kMin64, kOnes64},
    {-kInf, kMin, kMin, kMin, kMin, kMin, kMin, 0x80000000, 0xFFFFFFFF, kMin64, kMin64, kOnes64},
    {1e300, kMin, kMin, kMin, kMin, kMin, kMin, 0x80000000, 0xFFFFFFFF, kMin64, kMin64, kOnes64},
    {3e9,   kMin, kMin, kMin, kMin, kMin, kMin, 0xB2D05E00, 0xB2D05E00, 3000000000, 3000000000, 3000000000},
    {-3e9,  kMin, kMin, kMin, kMin, kMin, kMin, 0x80000000, 0xFFFFFFFF, -3000000000, -3000000000, kOnes64},
    {2147483648.0, kMin, kMin, kMin, kMin, kMin, kMin, 0x80000000, 0x80000000, 2147483648, 2147483648, 2147483648},
    {-2147483649.0, kMin, kMin, kMin, kMin, kMin, kMin, 0x80000000, 0xFFFFFFFF, -2147483649, -2147483649, kOnes64},
    {2147483647.75, INT32_MAX, kMin, kMin, INT32_MAX, kMin, kMin, 0x7FFFFFFF, 0x7FFFFFFF, 2147483647, 2147483648,
     2147483647},
    {-2147483647.75, -2147483647, kMin, kMin, kMin, -2147483647, kMin, 0x80000001, 0xFFFFFFFF, -2147483647,
     -2147483648, kOnes64},
    {4294967295.5, kMin, kMin, kMin, kMin, kMin, kMin, 0xFFFFFFFF, 0xFFFFFFFF, 4294967295, 4294967296, 4294967295},
    {0x1p63,  kMin, kMin, kMin, kMin, kMin, kMin, 0x80000000, 0xFFFFFFFF, kMin64, kMin64, 0x8000000000000000},
    {-0x1p63, kMin, kMin, kMin, kMin, kMin, kMin, 0x80000000, 0xFFFFFFFF, kMin64, kMin64, kOnes64},
    {0x1p64,  kMin, kMin, kMin, kMin, kMin, kMin, 0x80000000, 0xFFFFFFFF, kMin64, kMin64, kOnes64},
    {-0.5, 0, 0, -1, -1, 0, 0, 0, 0xFFFFFFFF, 0, 0, kOnes64},
    {-1.5, -1, -2, -2, -2, -1, -2, 0xFFFFFFFF, 0xFFFFFFFF, -1, -2, kOnes64},
    {2.5, 2, 2, 3, 2, 3, 2, 2, 2, 2, 2, 2},
};
// clang-format on

constexpr bool held_by_single(double value) {
    if (value != value || value == kInf || value == -kInf) return true;
    return value > -0x1p127 && value < 0x1p127 && static_cast<double>(static_cast<float>(value)) == value;
}

template <size_t I>
void expect_constant_case() {
    constexpr ConstantCase c = kConstantCases[I];
    constexpr double input = c.input;
    SCOPED_TRACE(testing::Message() << "row " << I << " input " << std::hexfloat << input);
    EXPECT_EQ(trunc_w(input), c.trunc);
    EXPECT_EQ(round_w(input), c.round);
    EXPECT_EQ(round_half_away_w(input), c.away);
    EXPECT_EQ(floor_w(input), c.floor);
    EXPECT_EQ(ceil_w(input), c.ceil);
    EXPECT_EQ(cvt_w(input), c.cvt);
    EXPECT_EQ(trunc_uw(input), c.trunc_uw);
    EXPECT_EQ(trunc_uw_ones(input), c.trunc_uw_ones);
    EXPECT_EQ(trunc_l(input), c.trunc_l);
    EXPECT_EQ(round_l(input), c.round_l);
    EXPECT_EQ(trunc_ul(input), c.trunc_ul);
    // The single-precision forms, for the inputs a float holds exactly.
    if constexpr (held_by_single(input)) {
        constexpr float single = static_cast<float>(input);
        EXPECT_EQ(trunc_w(single), c.trunc);
        EXPECT_EQ(cvt_w(single), c.cvt);
        EXPECT_EQ(trunc_uw(single), c.trunc_uw);
        EXPECT_EQ(trunc_l(single), c.trunc_l);
        EXPECT_EQ(trunc_ul(single), c.trunc_ul);
    }
}

template <size_t... I>
void expect_constant_cases(std::index_sequence<I...>) {
    (expect_constant_case<I>(), ...);
}

TEST(GuestNumericsTest, ConversionsOfConstantOperands) {
    ASSERT_EQ(std::fegetround(), FE_TONEAREST);
    expect_constant_cases(std::make_index_sequence<std::size(kConstantCases)>());
}

TEST(GuestNumericsTest, UnsignedWordTruncation) {
    struct Case {
        double input;
        uint32_t expected;
    };
    const Case cases[] = {
        {2.75, 2},
        {2147483647.5, 0x7FFFFFFF},
        {2147483648.0, 0x80000000},
        {4294967295.9, 0xFFFFFFFF},
        {4294967296.0, 0x80000000},
        {-0.5, 0},
        {-1.5, 0xFFFFFFFF},
        {kNaN, 0x80000000},
        {kInf, 0x80000000},
        {-kInf, 0x80000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(trunc_uw(c.input), c.expected);
    }
}

TEST(GuestNumericsTest, UnsignedWordTruncationSaturatesToAllOnes) {
    struct Case {
        double input;
        uint32_t expected;
    };
    const Case cases[] = {
        {2.75, 2},          {0.0, 0},           {-0.5, 0xFFFFFFFF},        {-1.0, 0xFFFFFFFF},
        {4294967295.9, 0xFFFFFFFF}, {4294967296.0, 0xFFFFFFFF}, {2147483648.5, 0x80000000},
        {kNaN, 0xFFFFFFFF}, {kInf, 0xFFFFFFFF}, {-kInf, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(trunc_uw_ones(c.input), c.expected);
    }
}

TEST(GuestNumericsTest, DoublewordRoundingTiesToEven) {
    struct Case {
        double input;
        int64_t expected;
    };
    const Case cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-0.75, -1},
        {4294967296.5, 4294967296},
        {4294967297.5, 4294967298},
        {9007199254740993.0, 9007199254740992},  // the nearest double, already whole
        {-9223372036854775808.0, INT64_MIN},
        {9223372036854775808.0, INT64_MIN},
        {kNaN, INT64_MIN},
        {kInf, INT64_MIN},
        {-kInf, INT64_MIN},
    };
    // The rounding mode does not matter.
    for (uint32_t mode : {0u, 1u, 3u}) {
        set_fpu_rounding_mode(mode);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.input);
            EXPECT_EQ(round_l(c.input), c.expected);
        }
    }
    set_fpu_rounding_mode(0);
}

TEST(GuestNumericsTest, CvtFollowsTheRoundingMode) {
    EXPECT_EQ(cvt_w(2.5), 2);
    EXPECT_EQ(cvt_w(-1.5f), -2);
    set_fpu_rounding_mode(1);
    EXPECT_EQ(cvt_w(-1.5), -1);
    set_fpu_rounding_mode(2);
    EXPECT_EQ(cvt_w(1.25), 2);
    set_fpu_rounding_mode(3);
    EXPECT_EQ(cvt_w(1.75), 1);
    set_fpu_rounding_mode(0);
    EXPECT_EQ(cvt_w(kNaN), INT32_MIN);
}

TEST(GuestNumericsTest, RoundingModesRoundTripAndOnlyTheLowBitsCount) {
    for (uint32_t mode : {0u, 1u, 2u, 3u, 6u}) {
        set_fpu_rounding_mode(mode);
        EXPECT_EQ(get_fpu_rounding_mode(), mode & 3);
    }
    set_fpu_rounding_mode(0);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST(GuestNumericsTest, WrappingArithmeticAndShifts) {
    EXPECT_EQ(add32(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(sub32(INT32_MIN, 1), INT32_MAX);
    EXPECT_EQ(neg32(INT32_MIN), INT32_MIN);
    EXPECT_EQ(mul32(0x10000, 0x10000), 0);
    HiLo p = mult(-2, 0x40000000);
    EXPECT_EQ(p.hi, -1);
    EXPECT_EQ(p.lo, INT32_MIN);
    HiLo u = multu(0xFFFFFFFFu, 2);
    EXPECT_EQ(u.hi, 1);
    EXPECT_EQ(static_cast<uint32_t>(u.lo), 0xFFFFFFFEu);
    EXPECT_EQ(shift_left(1, 33), 2);
    EXPECT_EQ(shift_right_logical(-16, 2), 0x3FFFFFFC);
    EXPECT_EQ(shift_right_arith(-16, 34), -4);
    EXPECT_EQ(trunc_l(-1.5), -1);
    EXPECT_EQ(trunc_ul(-0.5), UINT64_MAX);
}

TEST(GuestNumericsTest, GuardedDivisionAndTheProcessorsUnguardedResults) {
    QuotientRemainder q = div32(-7, 2, 0x80250000);
    EXPECT_EQ(q.quotient, -3);
    EXPECT_EQ(q.remainder, -1);
    EXPECT_EQ(divu32(7, 2, 0).quotient, 3u);
    EXPECT_EQ(div32_unguarded(5, 0).quotient, -1);
    EXPECT_EQ(div32_unguarded(-5, 0).quotient, 1);
    EXPECT_EQ(div32_unguarded(-5, 0).remainder, -5);
    EXPECT_EQ(div32_unguarded(INT32_MIN, -1).quotient, INT32_MIN);
    EXPECT_EQ(div32_unguarded(INT32_MIN, -1).remainder, 0);
    EXPECT_EQ(divu32_unguarded(9, 0).quotient, 0xFFFFFFFFu);
}

TEST(GuestNumericsDeathTest, DivisionGuardsBreak) {
    EXPECT_EXIT(div32(1, 0, 0x80251234), testing::ExitedWithCode(71), test::fatal_line("mips_break", 0x80251234));
    EXPECT_EXIT(div32(INT32_MIN, -1, 0x80251240), testing::ExitedWithCode(71),
                test::fatal_line("mips_break", 0x80251240));
    EXPECT_EXIT(divu32(1, 0, 0x80251250), testing::ExitedWithCode(71), test::fatal_line("mips_break", 0x80251250));
}

TEST(GuestTrapsDeathTest, SyscallAndJumpTableFaults) {
    EXPECT_EXIT(mips_syscall(nullptr, nullptr, 0x80260010), testing::ExitedWithCode(71),
                test::fatal_line("mips_syscall", 0x80260010));
    EXPECT_EXIT(jump_table_error("func_802507C8", 0x80250900, 0x802F0000), testing::ExitedWithCode(71),
                test::fatal_line("func_802507C8", 0x80250900));
}

TEST(GuestCpuContextTest, FreshContextAndStatus) {
    GuestCpuContext ctx = GuestCpuContext::fresh(0x801E6FF0);
    EXPECT_EQ(ctx.gpr[reg::sp], 0xFFFFFFFF801E6FF0ull);
    EXPECT_EQ(ctx.status, 0x2000FF01u);
    EXPECT_EQ(cop0_status_read(&ctx), 0x2000FF01ull);
    ctx.status = 0x8000FF01;
    EXPECT_EQ(cop0_status_read(&ctx), 0xFFFFFFFF8000FF01ull);
    EXPECT_EQ(ctx.odd_fpr_base, reinterpret_cast<uint32_t*>(&ctx.fpr[0]) + 1);
    // Odd singles are the high halves of the even slots; a double spans the pair.
    ctx.set_f64(2, 1.0);
    EXPECT_EQ(ctx.f32_bits(3), 0x3FF00000u);
    EXPECT_EQ(ctx.f32_bits(2), 0u);
    ctx.set_f32(5, 2.0f);
    EXPECT_EQ(ctx.odd_fpr_base[4 * 2], 0x40000000u);
    ctx.set_u32(reg::zero, 5);
    EXPECT_EQ(ctx.gpr[0], 0u);
}

}  // namespace
}  // namespace qv
