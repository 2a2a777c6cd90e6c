#include <gtest/gtest.h>

#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"

namespace {

constexpr uint32_t kSeedA = 0x8036B968;
constexpr uint32_t kSeedB = 0x8036B96C;

class RandomNumbersTest : public qv::test::GuestTest {
protected:
    int32_t random_a(int32_t low, int32_t high) {
        qv::call_guest(rdram(), ctx(), func_8026A828, low, high);
        return qv::result_s32(ctx());
    }
    int32_t random_b(int32_t low, int32_t high) {
        qv::call_guest(rdram(), ctx(), func_8026A8E0, low, high);
        return qv::result_s32(ctx());
    }
    std::vector<int32_t> six_from_b() {
        std::vector<int32_t> values;
        for (int i = 0; i < 6; ++i) values.push_back(random_b(0, 100));
        return values;
    }
};

TEST_F(RandomNumbersTest, ValuesByCase) {
    struct Case {
        uint32_t seed;
        int32_t low, high;
        uint32_t next_seed;
        int32_t value;
    };
    const Case cases[] = {
        {0x90D8F033, 0, 10, 0x7FFFFFF0, 10},  // the top of the range is reachable
        {0xE8165CD3, 0, 10, 0x00000010, 0},  {0xDEADBEEF, 5, 5, 0x1C014DFC, 5}, {0, 5, 5, 12345, 5},
        {0x90D8F033, 10, 0, 0x7FFFFFF0, 0},  // the range the other way round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        qv::write_u32(rdram(), kSeedA, c.seed);
        EXPECT_EQ(random_a(c.low, c.high), c.value);
        EXPECT_EQ(qv::read_u32(rdram(), kSeedA), c.next_seed);
        qv::write_u32(rdram(), kSeedB, c.seed);
        EXPECT_EQ(random_b(c.low, c.high), c.value);
        EXPECT_EQ(qv::read_u32(rdram(), kSeedB), c.next_seed);
    }
}

TEST_F(RandomNumbersTest, GeneratorBRepeatsAfterEachReseed) {
    const std::vector<int32_t> first = {36, 56, 33, 22, 48, 41};
    for (int run = 0; run < 2; ++run) {
        func_8026A974(rdram(), ctx());
        EXPECT_EQ(qv::read_u32(rdram(), kSeedB), 637453u);
        EXPECT_EQ(six_from_b(), first);
    }
    EXPECT_EQ(qv::read_u32(rdram(), kSeedA), 0u);  // generator A untouched
}

TEST_F(RandomNumbersTest, GeneratorAIsSeededFromTheCycleCounter) {
    qv::test::CallRecorder calls;
    calls.on("osGetCount").returns(0x12345678);
    func_8026A8BC(rdram(), ctx());
    EXPECT_TRUE(qv::test::same_calls(calls.lines(), {"osGetCount()"}));
    EXPECT_EQ(qv::read_u32(rdram(), kSeedA), 0x12345678u);
}

}  // namespace
