#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"

namespace {

using qv::test::CallRecorder;
using qv::test::same_calls;

class DistancesTest : public qv::test::GuestTest {
protected:
    int32_t distance_2d(int32_t x1, int32_t z1, int32_t x2, int32_t z2) {
        qv::call_guest(rdram(), ctx(), func_8026A610, x1, z1, x2, z2);
        return qv::result_s32(ctx());
    }
    int32_t distance_3d(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2) {
        qv::call_guest(rdram(), ctx(), func_8026A6F0, x1, y1, z1, x2, y2, z2);
        return qv::result_s32(ctx());
    }
};

TEST_F(DistancesTest, SquaresGoThroughTheGuestHelpersInOrder) {
    CallRecorder calls;
    calls.on("__ll_mul", 4).real();
    calls.on("__ll_to_f", 2).real();
    calls.on("sqrtf", 0, true).real();
    EXPECT_EQ(distance_3d(1, 10, 100, 4, 6, 100), 5);
    EXPECT_TRUE(
        same_calls(calls.lines(), {"__ll_mul(0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF, 0xFFFFFFFD)", "__ll_mul(0, 4, 0, 4)",
                                   "__ll_mul(0, 0, 0, 0)", "__ll_to_f(0, 0x19)", "sqrtf(f12=25.0)"}));
    EXPECT_EQ(ctx()->f32(0), 5.0f);
    EXPECT_EQ(ctx()->u32(qv::reg::sp), kStackTop);  // the frame is gone again
}

TEST_F(DistancesTest, ResultsByCase) {
    struct Case {
        int32_t x1, z1, x2, z2;
        int32_t distance;
        float root;
    };
    const Case cases[] = {
        {0, 0, 3, 4, 5, 5.0f},
        {-3, 0, 0, 4, 5, 5.0f},
        {0, 0, 1, 1, 1, std::sqrt(2.0f)},
        {10, 10, 10, 10, 0, 0.0f},
        // The difference wraps in 32 bits: INT32_MIN - INT32_MAX is 1.
        {INT32_MIN, 7, INT32_MAX, 7, 1, 1.0f},
        {0, 0, 46341, 0, 46341, 46341.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x1);
        EXPECT_EQ(distance_2d(c.x1, c.z1, c.x2, c.z2), c.distance);
        EXPECT_EQ(ctx()->f32(0), c.root);
    }
}

// Three differences of -2^31 give a sum of squares of 3 x 2^62, which wraps
// past the sign in 64 bits: its root is NaN, and the integer the indefinite value.
TEST_F(DistancesTest, TheSumOfSquaresWrapsInSixtyFourBits) {
    EXPECT_EQ(distance_3d(INT32_MIN, INT32_MIN, INT32_MIN, 0, 0, 0), INT32_MIN);
    EXPECT_TRUE(std::isnan(ctx()->f32(0)));
    // Two of them make 2^63, the most negative 64-bit value.
    EXPECT_EQ(distance_2d(INT32_MIN, INT32_MIN, 0, 0), INT32_MIN);
    EXPECT_TRUE(std::isnan(ctx()->f32(0)));
}

}  // namespace
