#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/code_segment.h"
#include "tests/support/vehicle_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kSoundPlayer = 0x80123450;

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

class SteeringTest : public test::VehicleTest {
protected:
    SteeringTest() {
        write_u8(rdram(), field(VehicleMotion::kSurfaceClass), 1);
        gSfxBank.set(rdram(), kSoundPlayer);
        test::code_segment::seed_skid_factor(rdram());
        test::code_segment::seed_post_hit_rates(rdram(), {});
        gUnpausedFrames.set(rdram(), 1000);  // long after the last hit
    }

    uint16_t half(uint32_t offset) { return read_u16(rdram(), field(offset)); }

    uint16_t steer(int8_t stick_x, uint16_t heading, int32_t rate) {
        set_stick(stick_x, 0);
        write_u16(rdram(), field(VehicleMotion::kHeading), heading);
        ctx()->set_u32(reg::s4, field(VehicleMotion::kHeading));
        ctx()->set_s32(reg::s3, rate);
        func_802A7E70(rdram(), ctx());
        return half(VehicleMotion::kHeading);
    }

    void follow_step(int32_t base_rate, bool sound) {
        ctx()->set_u32(reg::t1, field(VehicleMotion::kFollowAngle));
        ctx()->set_u32(reg::s4, field(VehicleMotion::kHeading));
        ctx()->set_u32(reg::s5, field(VehicleMotion::kTravelDirection));
        ctx()->set_u32(reg::s6, field(VehicleMotion::kSkidLatch));
        ctx()->set_u32(reg::t6, field(VehicleMotion::kSpeed));
        ctx()->set_s32(reg::t5, base_rate);
        ctx()->set_u32(reg::s7, sound ? 1 : 0);
        func_802A7FD8(rdram(), ctx());
    }
};

TEST_F(SteeringTest, StickTurnsTheHeadingByTheRate) {
    struct Case {
        std::string what;
        int8_t stick_x;
        uint16_t heading;
        int32_t rate;
        uint8_t wide_view, fixed_rate, type9_turn;
        uint16_t expected;
        int16_t rate_used;
    };
    const Case cases[] = {
        {"full right", 80, 1000, 200, 0, 0, 0, 800, 200},
        {"half left", -40, 1000, 200, 0, 0, 0, 1100, 200},
        {"right through 0", 80, 50, 200, 0, 0, 0, 3946, 200},
        {"left through 4096", -80, 4000, 200, 0, 0, 0, 104, 200},
        {"two thirds of the rate", 80, 1000, 200, 1, 0, 0, 1000 - 134, 134},
        {"fixed rate 200", 80, 1000, 7, 1, 1, 0, 800, 200},
        {"fixed rate 100", 80, 1000, 7, 0, 1, 1, 900, 100},
        {"no stick", 0, 1234, 200, 0, 0, 0, 1234, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_u8(rdram(), 0x80367C10, c.wide_view);
        write_u8(rdram(), 0x80370C75, c.fixed_rate);
        set_held(InputState::kHeadingBoost, c.type9_turn != 0);
        EXPECT_EQ(steer(c.stick_x, c.heading, c.rate), c.expected);
        EXPECT_EQ(gVehicleHeading.get(rdram()), c.expected);
        EXPECT_EQ(read_s16(rdram(), 0x80370C72), c.rate_used);
        EXPECT_EQ(ctx()->u32(reg::t4), c.expected);
    }
}

TEST_F(SteeringTest, StickHeadingReplacesTheSteeredOneUnlessBoarding) {
    gStickSnapHeading.set(rdram(), 3000);
    gStickSnap.set(rdram(), 1);
    EXPECT_EQ(steer(80, 1000, 200), 3000);
    gBoardedNow.set(rdram(), 1);
    EXPECT_EQ(steer(80, 1000, 200), 800);
    EXPECT_EQ(gVehicleHeading.get(rdram()), 800);
}

TEST_F(SteeringTest, FollowAngleChasesTheHeadingTheShortWay) {
    struct Case {
        std::string what;
        uint16_t follow, heading;
        int32_t base_rate, speed;
        uint8_t surface;
        uint16_t expected;
        uint8_t latch;  // after the step, from 0
        uint16_t travel;
    };
    const Case cases[] = {
        // 4000 + 300 passes 0 and then the heading 100.
        {"across 0 upwards", 4000, 100, 300, 0, 1, 100, 0, 100},
        {"across 0 downwards", 100, 4000, 300, 0, 1, 4000, 0, 4000},
        {"across 0 short of it", 4000, 100, 50, 0, 1, 4050, 0, 100},
        {"up, stopping at the heading", 1000, 1100, 300, 0, 1, 1100, 0, 1100},
        {"down by the rate", 2000, 1000, 300, 0, 1, 1700, 1, 1700},
        // The rate is base x class / speed, its magnitude: 18000 x 2 / -100 = 360 a frame.
        {"rate falls with the speed", 1000, 2000, 18000, -100, 2, 1360, 1, 1360},
        {"within 342 the travel is the heading", 1000, 1400, 100, 0, 1, 1100, 0, 1400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_u16(rdram(), field(VehicleMotion::kFollowAngle), c.follow);
        write_u16(rdram(), field(VehicleMotion::kHeading), c.heading);
        write_u8(rdram(), field(VehicleMotion::kSkidLatch), 0);
        write_u8(rdram(), field(VehicleMotion::kSurfaceClass), c.surface);
        set_speed(c.speed);
        follow_step(c.base_rate, false);
        EXPECT_EQ(half(VehicleMotion::kFollowAngle), c.expected);
        EXPECT_EQ(read_u8(rdram(), field(VehicleMotion::kSkidLatch)), c.latch);
        EXPECT_EQ(half(VehicleMotion::kTravelDirection), c.travel);
    }
}

TEST_F(SteeringTest, ALatchedSkidSoundsEverySeventhFrameAndClearsWhenCaughtUp) {
    test::CallRecorder calls;
    calls.on("func_80260650", 3).returns(0x77);
    calls.on("func_80260AB8", 3);
    write_u16(rdram(), field(VehicleMotion::kFollowAngle), 0);
    write_u16(rdram(), field(VehicleMotion::kHeading), 1000);
    set_speed(100);  // base rate 5000 gives 50 a frame
    const uint32_t level = std::bit_cast<uint32_t>(100 * test::code_segment::kSkidFactorPlaceholder + 0.5f);
    const std::string skid_start = "func_80260650(0x80123450, 0xA, 0)";
    std::string skid_sound = "func_80260AB8(0x77, 0x10, ";
    skid_sound += hex(level);
    skid_sound += ')';
    std::vector<std::string> golden;
    for (int frame = 1; frame <= 20; ++frame) {
        const std::string note = std::string("frame ").append(std::to_string(frame));
        calls.note(note);
        golden.push_back(note);
        if (frame == 7 || frame == 14) {
            golden.push_back(skid_start);
            golden.push_back(skid_sound);
        }
        ctx()->set_u32(reg::v0, 0x5555);
        ctx()->set_u32(reg::a0, 0x6666);
        follow_step(5000, true);
        EXPECT_EQ(ctx()->u32(reg::v0), 0x5555u) << "registers are kept across the sound";
        EXPECT_EQ(ctx()->u32(reg::a0), 0x6666u);
        const uint16_t angle = half(VehicleMotion::kFollowAngle);
        EXPECT_EQ(angle, std::min(50 * frame, 1000));
        EXPECT_EQ(half(VehicleMotion::kTravelDirection), angle);
        EXPECT_EQ(read_u8(rdram(), field(VehicleMotion::kSkidLatch)), frame < 20 ? 1 : 0);
    }
    EXPECT_TRUE(test::same_calls(calls.lines(), golden));
    EXPECT_EQ(gSkidLevel.get(rdram()), 6.75f);
    EXPECT_EQ(gSkidFrame.get(rdram()), 6);  // not reset when the latch clears

    // The driver on foot passes 0: silent, but the frame counter is not advanced either.
    calls.clear();
    write_u16(rdram(), field(VehicleMotion::kFollowAngle), 0);
    write_u8(rdram(), field(VehicleMotion::kSkidLatch), 1);
    follow_step(5000, false);
    EXPECT_TRUE(calls.lines().empty());
    EXPECT_EQ(gSkidFrame.get(rdram()), 6);
}

TEST_F(SteeringTest, PostHitFollowRateForTenFramesAfterAHit) {
    test::code_segment::seed_post_hit_rates(rdram(), {{5, 1111, 100}, {3, 2222, 4}, {3, 3333, 8}, {3, 4444, 100}});
    write_s32(rdram(), CollisionQuery::kInstance + CollisionQuery::kLastHitFrame, 500);
    struct Case {
        int32_t level;
        uint32_t frame;
        int32_t rate;
    };
    const Case cases[] = {
        {3, 503, 2222},  // within the first row's delay
        {3, 506, 3333},  // the first has run out, the second not
        {3, 510, 4444},
        {3, 511, 18000},  // more than ten frames after the hit
        {5, 505, 1111},
        {7, 505, 18000},  // a level without rows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        gCurrentLevel.set(rdram(), c.level);
        gUnpausedFrames.set(rdram(), c.frame);
        ctx()->set_s32(reg::t5, 18000);
        func_802A8314(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::t5), c.rate);
    }
}

TEST_F(SteeringTest, AdvanceAlongTheTravelDirection) {
    test::ExactSine exact;
    constexpr uint32_t kX = kPosition, kZ = kPosition + 8;
    struct Case {
        uint32_t direction;
        int32_t speed;
        float climb;
        int32_t x, z;
    };
    const Case cases[] = {
        {1024, 100, 0.0f, 1100, 2000},
        {0, 100, 0.0f, 1000, 2100},
        {2048, 100, 0.0f, 1000, 1900},
        {3072, 100, 0.0f, 900, 2000},
        {512, 100, 0.0f, 1000 + 70, 2000 + 70},  // 46341 x 100 >> 16 = 70.7 rounds down
        {1024, 100, 0.5f, 1075, 2000},
        {1024, 100, 2.0f, 1025, 2000},
        {1024, 100, -1.0f, 1050, 2000},
        {1024, -100, 0.5f, 925, 2000},
        {1024, 6, 0.5f, 1005, 2000},  // 6 x 0.75 = 4.5 rounds away from zero
        {1024, -6, 0.5f, 995, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction * 1000 + c.climb * 10);
        seed_words(kPosition, {1000, 0, 2000});
        set_speed(c.speed);
        ctx()->set_u32(reg::t4, c.direction);
        ctx()->set_u32(reg::t6, field(VehicleMotion::kSpeed));
        ctx()->set_f32(12, c.climb);
        ctx()->set_u32(reg::t7, kX);
        ctx()->set_u32(reg::s1, kZ);
        func_802A860C(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::t0), c.x);
        EXPECT_EQ(ctx()->s32(reg::t1), c.z);
        EXPECT_EQ(guest_words(kPosition, 3), (std::vector<uint32_t>{1000, 0, 2000}));  // not stored
    }
}

TEST_F(SteeringTest, DriveInputStepSteersThenAccelerates) {
    test::CallRecorder calls;
    calls.on({{"func_802A7E70"}, {"func_802A785C"}});
    func_802A7834(rdram(), ctx());
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_802A7E70()", "func_802A785C()"}));
}

}  // namespace
}  // namespace qv
