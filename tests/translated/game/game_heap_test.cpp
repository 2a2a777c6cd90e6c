#include "translated/game/game_heap.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"

namespace {

class GameHeapTest : public qv::test::GuestTest {
protected:
    uint32_t round_up(uint32_t value, uint32_t n) {
        qv::write_u32(rdram(), 0x80100000, value);
        qv::call_guest(rdram(), ctx(), func_80257490, 0x80100000u, n);
        return qv::read_u32(rdram(), 0x80100000);
    }

    std::string check(uint32_t top) {
        gHeapTop.set(rdram(), top);
        testing::internal::CaptureStderr();
        check_heap_top(rdram());
        return testing::internal::GetCapturedStderr();
    }
};

// The remainder is signed: guest addresses not on a multiple move to the second multiple above.
TEST_F(GameHeapTest, RoundUpWorksOnTheSignedRemainder) {
    struct Case {
        uint32_t value, n, rounded;
    };
    const Case cases[] = {
        {0x8004B400, 16, 0x8004B400},
        {0x80100004, 16, 0x80100020},
        {0x8010000F, 16, 0x80100020},
        {0x80100010, 16, 0x80100010},
        {5, 16, 16},
        {0, 16, 0},
        {0x7FFFFFF9, 8, 0x80000000},
        {33, 16, 48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.value);
        EXPECT_EQ(round_up(c.value, c.n), c.rounded);
    }
}

TEST_F(GameHeapTest, RoundUpByZeroIsTheGuestsDivisionBreak) {
    EXPECT_EXIT(round_up(0x80100004, 0), testing::ExitedWithCode(71), qv::test::fatal_line("mips_break", 0x80257490));
}

// A heap over the limit is reported once per mode; one over the code segment ends the program.
TEST_F(GameHeapTest, AHeapOverTheLimitIsReportedOncePerMode) {
    reset_heap_report();
    EXPECT_EQ(check(0x8021ED00), "");
    EXPECT_EQ(check(0x8021ED10), "{\"event\":\"heap_over_limit\",\"heap_top\":\"0x8021ED10\",\"over\":16}\n");
    EXPECT_EQ(check(0x80230000), "");
    reset_heap_report();
    EXPECT_EQ(check(0x802447C0), "{\"event\":\"heap_over_limit\",\"heap_top\":\"0x802447C0\",\"over\":154304}\n");
    gHeapTop.set(rdram(), 0x802447C4);
    EXPECT_EXIT(check_heap_top(rdram()), testing::ExitedWithCode(71), qv::test::fatal_line("heap_bounds", 0x802447C4));
}

}  // namespace
