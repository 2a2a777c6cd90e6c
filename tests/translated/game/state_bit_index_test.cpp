#include <gtest/gtest.h>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"

namespace {

class StateBitIndexTest : public qv::test::GuestTest {};

TEST_F(StateBitIndexTest, TheLowestSetBitOfTheStatePair) {
    struct Case {
        uint32_t hi, lo;
        int32_t index;
    };
    for (Case c : {Case{0, 1, 0}, Case{0, 0x2000, 13}, Case{0x80000000, 0, 63}, Case{1, 0x80000000, 31},
                   Case{0x400, 0, 42}, Case{0xFFFFFFFF, 0xFFFFFFFF, 0}}) {
        qv::test::CallRecorder calls;
        calls.on("func_8029A7E4", 4);
        qv::call_guest(rdram(), ctx(), func_8026F92C, c.hi, c.lo);
        EXPECT_EQ(qv::result_s32(ctx()), c.index) << std::hex << c.hi << ":" << c.lo;
        EXPECT_TRUE(calls.lines().empty());
    }
}

TEST_F(StateBitIndexTest, NoStateGivesMinusOneAndOneDebugCheck) {
    qv::test::CallRecorder calls;
    calls.on("func_8029A7E4", 4);
    const uint32_t sp = ctx()->u32(qv::reg::sp);
    qv::call_guest(rdram(), ctx(), func_8026F92C, 0u, 0u);
    EXPECT_EQ(qv::result_s32(ctx()), -1);
    EXPECT_TRUE(qv::test::same_calls(calls.lines(), {"func_8029A7E4(0x8030BE64, 0x8030BE90, 0x8030BE94, 0x8DE)"}));
    EXPECT_EQ(ctx()->u32(qv::reg::sp), sp);
}

}  // namespace
