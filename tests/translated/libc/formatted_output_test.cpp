#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/print_engine_data.h"

namespace qv {
namespace {

constexpr uint32_t kFormat = 0x80100000;
constexpr uint32_t kDestination = 0x80200000;
constexpr uint32_t kStringArgument = 0x80180000;

using Arg = std::variant<int32_t, uint32_t, int64_t, uint64_t, double>;

// The format engine's guest tables, as the game's data segment holds them.
class FormattedOutputTest : public test::GuestTest {
protected:
    FormattedOutputTest() {
        test::write_print_engine_data(rdram());
    }


    // Calls sprintf with the arguments laid out as a guest caller does.
    int32_t call_sprintf(std::string_view format, const std::vector<Arg>& args) {
        seed_string(kFormat, format);
        fill_guest(rdram(), kDestination, 0xEE, 256);
        detail::GuestArgumentWriter writer{rdram(), ctx()};
        writer.add(kDestination);
        writer.add(kFormat);
        for (const Arg& arg : args) std::visit([&](auto value) { writer.add(value); }, arg);
        sprintf(rdram(), ctx());
        return result_s32(ctx());
    }

    std::string format(std::string_view text, const std::vector<Arg>& args = {}) {
        int32_t written = call_sprintf(text, args);
        std::string output = guest_string(kDestination);
        EXPECT_EQ(written, static_cast<int32_t>(output.size())) << text;
        return output;
    }
};

TEST_F(FormattedOutputTest, WorkedCases) {
    struct Case {
        const char* format;
        std::vector<Arg> args;
        const char* expected;
    };
    const double subnormal = std::numeric_limits<double>::denorm_min();
    const Case cases[] = {
        {"%5.3d", {7}, "  007"},
        {"%-5d|", {7}, "7    |"},
        {"%05d", {-42}, "-0042"},
        {"%05.2d", {7}, "   07"},
        {"%.0d", {0}, ""},
        {"%#o", {8}, "010"},
        {"%#x", {255}, "0xff"},
        {"%#X", {255}, "0XFF"},
        {"%hd", {65535}, "-1"},
        {"%hu", {-1}, "65535"},
        {"%lu", {-1}, "4294967295"},
        {"%llu", {UINT64_MAX}, "18446744073709551615"},
        {"%lld", {INT64_MIN}, "-9223372036854775808"},
        {"%llx", {uint64_t{0x123456789ABCDEF0}}, "123456789abcdef0"},
        {"%*d|", {-6, 5}, "5     |"},
        {"%+d % d %d", {5, 5, -5}, "+5  5 -5"},
        {"%+ d", {5}, "+5"},
        {"%-05d|", {7}, "7    |"},
        {"%.2f", {9.996}, "10.00"},
        {"%f", {0.0}, "0.000000"},
        {"%e", {0.0}, "0.000000e+00"},
        {"%e", {1e100}, "1.000000e+100"},
        {"%E", {-2.5e-7}, "-2.500000E-07"},
        {"%g", {100000.0}, "100000"},
        {"%g", {1000000.0}, "1e+06"},
        {"%g", {0.0001}, "0.0001"},
        {"%g", {0.00001}, "1e-05"},
        {"%G", {1e-5}, "1E-05"},
        {"%#g", {1.5}, "1.50000"},
        {"%#.3g", {1e-10}, "1.00e-10"},
        {"%f", {-0.0}, "-0.000000"},
        {"%.3f", {3.14159}, "3.142"},
        {"%08.2f", {-3.5}, "-0003.50"},
        {"%.0f", {2.5}, "3"},  // digits round half up
        {"%#.0f", {2.0}, "2."},
        {"%.1f", {0.05}, "0.0"},  // no kept digit: the guest rounds only kept digits
        {"%.1f", {0.25}, "0.3"},
        {"%.0f", {0.6}, "0"},  // the same: nothing is kept, so nothing rounds
        {"%.1f", {0.96}, "1.0"},
        {"%.2e", {9.996}, "1.00e+01"},
        {"%f", {123456789.0}, "123456789.000000"},
        {"%f", {subnormal}, "0.000000"},
        {"%c", {0x41}, "A"},
        {"%%", {}, "%"},
        {"%F", {}, "F"},
        {"%d%%", {50}, "50%"},
        {"%p", {uint32_t{0x80001234}}, "ffffffff80001234"},
        {"%#p", {uint32_t{0x1234}}, "1234"},
        {"plain text", {}, "plain text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(format(c.format, c.args), c.expected);
    }
}

TEST_F(FormattedOutputTest, NotANumberAndInfinityTakeSignsAndSpacePaddingButNoZeros) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(format("%f", {inf}), "Inf");
    EXPECT_EQ(format("%+e", {inf}), "+Inf");
    EXPECT_EQ(format("%6f", {-inf}), "  -Inf");
    EXPECT_EQ(format("%06f", {-inf}), "  -Inf");
    EXPECT_EQ(format("%g", {nan}), "NaN");
    EXPECT_EQ(format("% f", {-nan}), "-NaN");
}

TEST_F(FormattedOutputTest, StringsAndWidths) {
    seed_string(kStringArgument, "abcdef");
    EXPECT_EQ(format("%.3s", {kStringArgument}), "abc");
    EXPECT_EQ(format("%8s|%-8s|", {kStringArgument, kStringArgument}), "  abcdef|abcdef  |");
    EXPECT_EQ(format("[%.*s]", {2, kStringArgument}), "[ab]");
    EXPECT_EQ(format("[%.*s]", {-1, kStringArgument}), "[abcdef]");

    // A width of four digits is taken up to 9989; once it reaches 999 no digit is added.
    EXPECT_EQ(call_sprintf("%9989d", {1}), 9989);
    EXPECT_EQ(read_u8(rdram(), kDestination + 9988), '1');
    EXPECT_EQ(read_u8(rdram(), kDestination + 9989), 0);
    EXPECT_EQ(call_sprintf("%9999d", {1}), 999);
    EXPECT_EQ(call_sprintf("%99999d", {1}), 999);

    // A field wider than the 32-byte runs is padded in pieces; the count includes them all.
    std::string wide = format("%70d|%-40c|%045d", {7, 'x', -3});
    std::string expected(69, ' ');
    expected.append("7|x").append(39, ' ').append("|-").append(43, '0').append("3");
    EXPECT_EQ(wide, expected);
}

TEST_F(FormattedOutputTest, CountConversionStoresTheCharactersSoFar) {
    constexpr uint32_t kCount = 0x80190000;
    write_u64(rdram(), kCount + 8, ~0ull);
    format("abc%n|%hn|%lln", {kCount, kCount + 4, kCount + 8});
    EXPECT_EQ(read_u32(rdram(), kCount), 3u);
    EXPECT_EQ(read_u16(rdram(), kCount + 4), 4u);
    EXPECT_EQ(read_u16(rdram(), kCount + 6), 0u);  // the halfword store leaves the rest
    EXPECT_EQ(read_u64(rdram(), kCount + 8), 5u);
}

TEST_F(FormattedOutputTest, AFormatCutShortByTheTerminatorStopsThere) {
    // The bytes after the terminator must never be read as format.
    seed_bytes(kFormat, {'a', '%', '-', '5', 0, '%', 'd', 'X', 0});
    detail::GuestArgumentWriter writer{rdram(), ctx()};
    writer.add(kDestination);
    writer.add(kFormat);
    writer.add(42);
    sprintf(rdram(), ctx());
    EXPECT_EQ(result_s32(ctx()), 1);
    EXPECT_EQ(guest_string(kDestination), "a");
}

TEST_F(FormattedOutputTest, AFailingOutputRoutineEndsTheCallWithTheCountSoFar) {
    int calls = 0;
    const GuestFake* self = nullptr;
    GuestFake failing("proutSprintf", [&](uint8_t* ram, GuestCpuContext* c) {
        if (++calls == 3) {
            return_u32(c, 0);
            return;
        }
        self->call_real(ram, c);
    });
    self = &failing;
    EXPECT_EQ(call_sprintf("ab%dcd%s", {12, kStringArgument}), 4);  // "ab", "12" emitted; "cd" fails
    EXPECT_EQ(guest_string(kDestination), "ab12");
}

TEST_F(FormattedOutputTest, SprintfKeepsTheStackPointerAndPlacesTheListAtTheHomeSlots) {
    const uint32_t sp = ctx()->u32(reg::sp);
    EXPECT_EQ(format("%d %d %d %d", {1, 2, 3, 4}), "1 2 3 4");
    EXPECT_EQ(ctx()->u32(reg::sp), sp);
    EXPECT_EQ(guest_words(sp + 8, 4), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(FormattedOutputTest, LdunscaleClassifiesAndRewritesTheRecordsValue) {
    constexpr uint32_t kField = 0x80190000, kExponent = 0x80190040;
    struct Case {
        double value;
        int32_t result;
        int16_t exponent;
        uint64_t rewritten;
    };
    const Case cases[] = {
        {1.0, -1, 1, 0x3FF0000000000000},
        {-6.0, -1, 3, 0xBFF8000000000000},  // sign and fraction stay, the exponent becomes 0x3FF
        {0.0, 0, 0, 0},
        {std::numeric_limits<double>::denorm_min(), 0, 0, 1},
        {std::numeric_limits<double>::infinity(), 1, 0, 0x7FF0000000000000},
        {std::numeric_limits<double>::quiet_NaN(), 2, 0, 0x7FF8000000000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        write_f64(rdram(), kField, c.value);
        write_s16(rdram(), kExponent, 0x5555);
        call_guest(rdram(), ctx(), _Ldunscale, kExponent, kField);
        EXPECT_EQ(result_s32(ctx()), c.result);
        EXPECT_EQ(read_s16(rdram(), kExponent), c.exponent);
        EXPECT_EQ(read_u64(rdram(), kField), c.rewritten);
    }
}

}  // namespace
}  // namespace qv
