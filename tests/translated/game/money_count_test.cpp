#include <gtest/gtest.h>

#include "tests/support/guest_fixture.h"

namespace {

constexpr uint32_t kTarget = 0x803649F0;
constexpr uint32_t kShown = 0x803649F4;

class MoneyCountTest : public qv::test::GuestTest {
protected:
    uint32_t step(uint32_t shown, uint32_t target) {
        seed_words(kTarget, {target, shown});
        func_8024ADD8(rdram(), ctx());
        return qv::read_u32(rdram(), kShown);
    }
};

TEST_F(MoneyCountTest, ATenthOfTheGapPlusTenNeverPastTheTarget) {
    struct Case {
        uint32_t shown, target, next;
    };
    const Case cases[] = {{0, 1000, 110},
                          {0, 5, 5},
                          {995, 1000, 1000},
                          {1000, 1000, 1000},
                          {0, 99, 19},
                          {500, 100, 100},
                          {0, 0xFFFFFFFF, 0x1999999A + 9}};
    for (const Case& c : cases) EXPECT_EQ(step(c.shown, c.target), c.next) << c.shown << " " << c.target;
}

TEST_F(MoneyCountTest, TheCountReachesTheTarget) {
    uint32_t shown = 0;
    int frames = 0;
    while (shown != 12345678 && frames < 1000) {
        const uint32_t next = step(shown, 12345678);
        EXPECT_GT(next, shown);
        EXPECT_LE(next, 12345678u);
        shown = next;
        ++frames;
    }
    EXPECT_EQ(shown, 12345678u);
    EXPECT_LT(frames, 200);
}

}  // namespace
