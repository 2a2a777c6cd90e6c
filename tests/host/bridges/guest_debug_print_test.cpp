#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/bridges/guest_debug_print.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

class GuestDebugPrintTest : public test::GuestTest {};

TEST_F(GuestDebugPrintTest, DebugPrintFormatRules) {
    struct Case {
        const char* format;
        std::vector<uint32_t> args;  // a1, a2, a3, then the stack from sp + 16
        const char* expected;
    };
    seed_string(0x80010000, "name");
    const Case cases[] = {
        {"%08x\n", {0x1A}, "1a\n"},
        {"value %5", {1}, "value "},
        {"100%%", {}, "100%"},
        {"%d %i %u", {0xFFFFFFFF, 5, 0xFFFFFFFF}, "-1 5 4294967295"},
        {"%c%s%X", {'!', 0x80010000, 0xBEEF}, "!namebeef"},
        {"%ld|%q|%d", {7, 8, 9}, "7|<format>|9"},
        {"%d %d %d %d %d", {1, 2, 3, 4, 5}, "1 2 3 4 5"},
        {"trailing %", {}, "trailing %"},
        {"%-5d", {3}, "<format>5d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        seed_string(0x80020000, c.format);
        set_guest_args(rdram(), ctx(), 0x80020000u);
        for (size_t i = 0; i < c.args.size(); ++i) {
            uint32_t n = static_cast<uint32_t>(i) + 1;
            if (n < 4) {
                ctx()->set_u32(reg::a0 + static_cast<int>(n), c.args[i]);
            } else {
                write_u32(rdram(), stack_arg_address(n), c.args[i]);
            }
        }
        EXPECT_EQ(format_guest_print(rdram(), ctx()), c.expected);
    }
}

// Each print is one line of its own, so an event printed after it starts a
// line: a text without a line feed gets one, an empty text prints nothing.
TEST_F(GuestDebugPrintTest, DebugPrintBridgeWritesAGuestLine) {
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"level %d\n", "guest: level 12\n"},
        {"level %d", "guest: level 12\n"},
        {"two\nlines", "guest: two\nlines\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        seed_string(0x80020000, c.format);
        set_guest_args(rdram(), ctx(), 0x80020000u, 12u);
        testing::internal::CaptureStderr();
        func_8029A7E4(rdram(), ctx());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
    }
}

}  // namespace
}  // namespace qv
