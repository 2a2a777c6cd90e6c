#include "translated/frontend/level_select_arc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/translated/math/float_math_seed.h"
#include "translated/frontend/frontend_records.h"

namespace frontend_level_select_arc_test {

namespace {

namespace arc = level_select_arc;
using qv::test::call_line;
using qv::test::CallRecorder;
using qv::test::same_calls;

// The guest sine's constants, and a synthetic constant block at the paths' address: the dot product over
// 2.0 and 5.0, a ratio factor of 1000, the turned angle over 16 x 2.0 taken
// from 90 degrees, one wrap into [0, 360), and half a unit per degree.
class LevelSelectArcTest : public qv::test::GuestTest {
protected:
    static constexpr uint32_t kBlock = arc::kPathConstants;

    LevelSelectArcTest() {
        qv::test::seed_trig_constants(rdram());
        const double values[] = {2.0, 5.0, 1000.0, 2.0, 90.0, 360.0, 360.0, 0.0, 360.0, 0.5};
        for (uint32_t k = 0; k < 10; ++k) qv::write_f64(rdram(), kBlock + 8 * k, values[k]);
        calls.on("func_802574F0", 0, true).real().effect([this](uint8_t*, GuestCpuContext* c) {
            sine_arguments.push_back(c->f32(12));
        });
    }

    CallRecorder calls;
    std::vector<float> sine_arguments;
};

TEST_F(LevelSelectArcTest, SegmentCountIsALengthThirdClampedToThreeAndFifteen) {
    struct Case {
        float length;
        int32_t n;
    };
    for (const Case& c : {Case{0.0f, 3}, Case{9.0f, 3}, Case{11.9f, 3}, Case{12.0f, 4}, Case{44.9f, 14},
                          Case{45.0f, 15}, Case{1000.0f, 15}, Case{-30.0f, 3}}) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(arc::segment_count(c.length), c.n);
    }
    EXPECT_EQ(arc::segment_count(std::nanf("")), INT32_MIN);  // the defined conversion, no UB
}

TEST_F(LevelSelectArcTest, PointsLengthAndCosine) {
    const uint32_t menu = LevelMenuRecord::at(7);
    qv::write_f32(rdram(), menu + LevelMenuRecord::kPointX, 3.0f);
    qv::write_f32(rdram(), menu + LevelMenuRecord::kPointY, -4.0f);
    qv::write_f32(rdram(), menu + LevelMenuRecord::kPointZ, 12.0f);
    const arc::Point a = arc::level_point(rdram(), 7);
    EXPECT_EQ(a.x, 3.0f);
    EXPECT_EQ(a.y, -4.0f);
    EXPECT_EQ(a.z, 12.0f);
    EXPECT_EQ(arc::chord_length(rdram(), ctx(), {0.0f, 0.0f, 0.0f}, a), 13.0f);  // the guest's sqrtf
    EXPECT_EQ(arc::chord_length(rdram(), ctx(), a, a), 0.0f);
    // (3 x 1 + -4 x 2 + 12 x 3) / 2 / 5
    EXPECT_FLOAT_EQ(arc::cosine(rdram(), kBlock, a, {1.0f, 2.0f, 3.0f}), 3.1f);
    EXPECT_FLOAT_EQ(arc::cosine(rdram(), kBlock, a, {-1.0f, -2.0f, -3.0f}), -3.1f);
}

TEST_F(LevelSelectArcTest, AngleFromTheLookupSignedByTheCosineAndWrappedOnce) {
    struct Case {
        float cosine;
        uint32_t ratio;   // func_802AD7D4's a0
        uint32_t turned;  // what it returns
        float theta;
    };
    const Case cases[] = {
        {0.5f, 500, 320, 40.0f},      // 90 - 320 / 16 / 2 = 80
        {-0.25f, 250, 6400, 145.0f},  // 90 + 200 = 290
        {-0.25f, 250, 9600, 15.0f},   // 90 + 300 = 390, less 360
        {-0.25f, 250, 8640, 0.0f},    // 90 + 270 = 360 is at the bound
        {0.75f, 750, 3200, 175.0f},   // 90 - 100 = -10, plus 360
        {0.0015f, 1, 0, 45.0f},       // the ratio truncated
        {-0.0f, 0, 0, 45.0f},         // -0.0 counts as positive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cosine);
        calls.clear();
        calls.on("func_802AD7D4", 1).returns(c.turned);
        EXPECT_FLOAT_EQ(arc::angle(rdram(), ctx(), kBlock, c.cosine), c.theta);
        EXPECT_TRUE(same_calls(calls.lines(), {call_line("func_802AD7D4", {c.ratio})}));
    }
}

TEST_F(LevelSelectArcTest, WeightsAreSineRatiosInTheirCallOrder) {
    const arc::Weights w = arc::weights(rdram(), ctx(), 0.25f, 1.0f);
    EXPECT_EQ(sine_arguments, (std::vector<float>{0.75f, 1.0f, 0.25f, 1.0f}));
    EXPECT_NEAR(w.a, std::sin(0.75) / std::sin(1.0), 1e-6);
    EXPECT_NEAR(w.b, std::sin(0.25) / std::sin(1.0), 1e-6);
    // The weights of a point of the arc give a point of the sphere again.
    const arc::Point a{250.0f, 0.0f, 0.0f}, b{250.0f * std::cos(1.0f), 250.0f * std::sin(1.0f), 0.0f};
    const arc::Point q = arc::on_arc(a, b, w, 1.0f);
    EXPECT_NEAR(std::hypot(q.x, q.y, q.z), 250.0f, 0.01f);
    EXPECT_NEAR(std::atan2(q.y, q.x), 0.25f, 1e-5f);
}

// Both ends at one point give theta 0: each weight falls back to 1 - t and t
// and the point stays on the level, where 0 / 0 would make it NaN.
TEST_F(LevelSelectArcTest, ZeroAngleWeightsBlendTheEnds) {
    for (float t : {0.0f, 0.25f, 1.0f}) {
        SCOPED_TRACE(t);
        sine_arguments.clear();
        const arc::Weights w = arc::weights(rdram(), ctx(), t, 0.0f);
        EXPECT_EQ(sine_arguments.size(), 4u);
        EXPECT_EQ(w.a, 1.0f - t);
        EXPECT_EQ(w.b, t);
        const arc::Point p{30.0f, -40.0f, 240.0f};
        const arc::Point q = arc::on_arc(p, p, w, arc::lift(rdram(), ctx(), 3, 0.0f, 2.0));
        EXPECT_EQ(q.x, 30.0f);
        EXPECT_EQ(q.y, -40.0f);
        EXPECT_EQ(q.z, 240.0f);
    }
}

TEST_F(LevelSelectArcTest, LiftIsASineBumpScaledByTheSegmentCount) {
    const double half_turn_factor = 3.14159265358979323846;  // t x it is the sine's argument
    EXPECT_EQ(arc::lift(rdram(), ctx(), 15, 0.0f, half_turn_factor), 1.0f);
    sine_arguments.clear();
    const float mid = arc::lift(rdram(), ctx(), 15, 0.5f, half_turn_factor);
    ASSERT_EQ(sine_arguments.size(), 1u);
    EXPECT_EQ(sine_arguments[0], static_cast<float>(0.5 * half_turn_factor));
    EXPECT_NEAR(mid, 15.0 / 64.0 + 1.0, 1e-5);  // the seeded sine is a short series
    EXPECT_NEAR(arc::lift(rdram(), ctx(), 3, 0.5f, half_turn_factor), 3.0 / 64.0 + 1.0, 1e-5);
}

}  // namespace

}  // namespace frontend_level_select_arc_test
