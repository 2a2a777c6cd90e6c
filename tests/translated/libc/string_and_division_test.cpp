#include <gtest/gtest.h>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

class StringAndDivisionTest : public test::GuestTest {};

TEST_F(StringAndDivisionTest, MemcpyStrlenAndStrchr) {
    seed_string(0x80100001, "guest text");  // unaligned on purpose
    call_guest(rdram(), ctx(), memcpy, 0x80200003u, 0x80100001u, 11u);
    EXPECT_EQ(result_u32(ctx()), 0x80200003u);
    EXPECT_EQ(guest_string(0x80200003), "guest text");

    call_guest(rdram(), ctx(), strlen, 0x80100001u);
    EXPECT_EQ(result_u32(ctx()), 10u);
    call_guest(rdram(), ctx(), strlen, 0x8010000Bu);
    EXPECT_EQ(result_u32(ctx()), 0u);

    call_guest(rdram(), ctx(), strchr, 0x80100001u, 0x174u);  // only the low byte 't' counts
    EXPECT_EQ(result_u32(ctx()), 0x80100001u + 4);
    call_guest(rdram(), ctx(), strchr, 0x80100001u, uint32_t{'z'});
    EXPECT_EQ(result_u32(ctx()), 0u);
    call_guest(rdram(), ctx(), strchr, 0x80100001u, 0u);  // the terminator itself
    EXPECT_EQ(result_u32(ctx()), 0x80100001u + 10);
}

TEST_F(StringAndDivisionTest, QuotientAndRemainderRecords) {
    constexpr uint32_t kRecord = 0x80300000;
    call_guest(rdram(), ctx(), ldiv, kRecord, -7, 2);
    EXPECT_EQ(result_u32(ctx()), kRecord);
    EXPECT_EQ(read_s32(rdram(), kRecord), -3);
    EXPECT_EQ(read_s32(rdram(), kRecord + 4), -1);

    const uint32_t sp = ctx()->u32(reg::sp);
    call_guest(rdram(), ctx(), lldiv, kRecord, int64_t{123456789012345}, int64_t{-1000});
    EXPECT_EQ(result_u32(ctx()), kRecord);
    EXPECT_EQ(read_s64(rdram(), kRecord), -123456789012);
    EXPECT_EQ(read_s64(rdram(), kRecord + 8), 345);
    EXPECT_EQ(ctx()->u32(reg::sp), sp);
    EXPECT_EQ(read_s64(rdram(), sp + 16), -1000);  // the caller's denominator slots are left alone
}

using StringAndDivisionDeathTest = StringAndDivisionTest;

TEST_F(StringAndDivisionDeathTest, LdivKeepsItsDivisionGuard) {
    EXPECT_EXIT(call_guest(rdram(), ctx(), ldiv, 0x80300000u, 5, 0), testing::ExitedWithCode(71),
                test::fatal_line("mips_break", 0x802E5360));
}

}  // namespace
}  // namespace qv
