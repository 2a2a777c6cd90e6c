#include <gtest/gtest.h>

#include <vector>

#include "tests/support/guest_fixture.h"

namespace {

class BlockCopyTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kSource = 0x80200000;
    static constexpr uint32_t kDestination = 0x80200100;

    BlockCopyTest() {
        seed_words(kSource, {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666});
        seed_words(kDestination, {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA});
    }
    void copy(uint32_t destination, uint32_t source, int32_t count) {
        qv::call_guest(rdram(), ctx(), func_8026A5CC, destination, source, count);
    }
};

TEST_F(BlockCopyTest, CopiesWholeDoublewordsAndNothingForZero) {
    struct Case {
        int32_t count;
        std::vector<uint32_t> destination;
    };
    const Case cases[] = {
        {0, {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA}},
        {-8, {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA}},
        {16, {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0xAAAAAAAA, 0xAAAAAAAA}},
        {23, {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0xAAAAAAAA, 0xAAAAAAAA}},
        {24, {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        seed_words(kDestination, {0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA});
        copy(kDestination, kSource, c.count);
        EXPECT_EQ(guest_words(kDestination, 6), c.destination);
    }
}

// Units are copied in ascending order, so a destination one unit above the
// source repeats the first unit.
TEST_F(BlockCopyTest, OverlappingUpwardRepeatsTheFirstUnit) {
    copy(kSource + 8, kSource, 16);
    EXPECT_EQ(guest_words(kSource, 6),
              (std::vector<uint32_t>{0x11111111, 0x22222222, 0x11111111, 0x22222222, 0x11111111, 0x22222222}));
}

}  // namespace
