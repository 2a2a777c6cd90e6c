#include <gtest/gtest.h>

#include "tests/support/guest_fixture.h"

namespace qv {
namespace {

constexpr uint32_t kSineTable = 0x803065D0;

class TableSineTest : public test::GuestTest {
protected:
    // Distinct samples, so that every index shows: entry i is 3 * i + 1.
    TableSineTest() {
        for (uint32_t i = 0; i < 1024; ++i) write_s16(rdram(), kSineTable + 2 * i, static_cast<int16_t>(3 * i + 1));
    }
    int16_t entry(uint32_t i) { return read_s16(rdram(), kSineTable + 2 * i); }
    int32_t call(GuestFunction* f, uint32_t angle) {
        call_guest(rdram(), ctx(), f, angle);
        EXPECT_EQ(ctx()->gpr[reg::v0], static_cast<uint64_t>(static_cast<int64_t>(ctx()->s32(reg::v0))));
        return ctx()->s32(reg::v0);
    }
};

TEST_F(TableSineTest, QuartersMirrorAndNegate) {
    EXPECT_EQ(call(sins, 0), entry(0));
    EXPECT_EQ(call(sins, 0x1230), call(sins, 0x123F));  // the low four bits are ignored
    EXPECT_EQ(call(sins, 0x1230), entry(0x123));
    EXPECT_EQ(call(sins, 0x4000), entry(0x3FF));
    EXPECT_EQ(call(sins, 0x4010), entry(0x3FE));
    EXPECT_EQ(call(sins, 0x8000), -entry(0));
    EXPECT_EQ(call(sins, 0xC000), -entry(0x3FF));
    EXPECT_EQ(call(sins, 0xFFF0), -entry(0));
    EXPECT_EQ(call(sins, 0x12345), call(sins, 0x2345));  // only the low 16 bits count
    EXPECT_EQ(call(coss, 0), entry(0x3FF));
    EXPECT_EQ(call(coss, 0xC000), call(sins, 0));
    EXPECT_EQ(call(coss, 0x8000), -entry(0x3FF));
}

}  // namespace
}  // namespace qv
