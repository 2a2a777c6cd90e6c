#include <gtest/gtest.h>

#include "host/system/guest_layout.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

class GuestLayoutTest : public test::GuestTest {};

TEST_F(GuestLayoutTest, SegmentsLandByteWiseAndBootWordsAreWritten) {
    std::vector<uint8_t> code = {0x27, 0xBD, 0xFF, 0xE8, 0xAF};
    std::vector<uint8_t> frontend = {0x01, 0x02, 0x03};
    load_guest_segments(rdram(), code, frontend);
    EXPECT_EQ(read_u32(rdram(), 0x802447C0), 0x27BDFFE8u);
    EXPECT_EQ(read_u8(rdram(), 0x802447C4), 0xAFu);
    EXPECT_EQ(rdram()[0x2447C4 ^ 3], 0xAF);
    EXPECT_EQ(read_u32(rdram(), 0x801E7000), 0x01020300u);
    EXPECT_EQ(read_u32(rdram(), 0x80000300), 1u);
    EXPECT_EQ(read_u32(rdram(), 0x80000308), 0xB0000000u);
    EXPECT_EQ(read_u32(rdram(), 0x80000318), 0x800000u);
    EXPECT_EQ(read_u32(rdram(), 0x803FFFF8), 0x7E3AD0u);
    EXPECT_EQ(read_u32(rdram(), 0x803FFFFC), 0x7F9BDDu);
}

TEST_F(GuestLayoutTest, ACodeSegmentOfExactlyItsLimitEndsAtTheLastConsoleByte) {
    std::vector<uint8_t> code(0x5BB840, 0);
    code.back() = 0x5A;
    load_guest_segments(rdram(), code, {});
    EXPECT_EQ(read_u8(rdram(), 0x807FFFFF), 0x5Au);
}

TEST_F(GuestLayoutTest, TheFrontEndMayNotReachIntoTheCode) {
    std::vector<uint8_t> frontend(0x802447C0 - 0x801E7000, 0x11);
    std::vector<uint8_t> code = {0x22};
    load_guest_segments(rdram(), code, frontend);
    EXPECT_EQ(read_u8(rdram(), 0x802447BF), 0x11u);
    EXPECT_EQ(read_u8(rdram(), 0x802447C0), 0x22u);
}

using GuestLayoutDeathTest = GuestLayoutTest;

TEST_F(GuestLayoutDeathTest, OversizedSegmentsAreLoadBounds) {
    std::vector<uint8_t> code(0x5BB841);
    EXPECT_EXIT(load_guest_segments(rdram(), code, {}), testing::ExitedWithCode(71),
                test::fatal_line("load_bounds", 0));
    std::vector<uint8_t> frontend(0x802447C0 - 0x801E7000 + 1);
    EXPECT_EXIT(load_guest_segments(rdram(), {}, frontend), testing::ExitedWithCode(71),
                test::fatal_line("load_bounds", 0));
}

}  // namespace
}  // namespace qv
