#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/vehicle_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::WorldFixture;

constexpr uint32_t kSoundPlayer = 0x80123450;
constexpr int32_t kX = 5000, kZ = 7000;
// Point 0 of the first module's inner offsets, (360, 360), at heading 0.
constexpr int32_t kPointX = kX + 360, kPointZ = kZ + 360;

class ContactPointTest : public test::VehicleTest {
protected:
    test::ExactSine sine;
    WorldFixture world{rdram()};

    ContactPointTest() {
        seed_halves(field(VehicleMotion::kInnerOffsets),
                    {360, 360, static_cast<uint16_t>(-360), 360, 360, static_cast<uint16_t>(-360)});
        gGravity.set(rdram(), -4.0f);
        gLandingThreshold.set(rdram(), 40);
        gBounceDivisor.set(rdram(), 3);
        gSfxBank.set(rdram(), kSoundPlayer);
        world.set_terrain(0x100000, 0x100000, 1, 1, {{}});
        using namespace reg;
        ctx()->set_u32(v1, field(VehicleMotion::kInnerOffsets));
        ctx()->set_u32(s4, field(VehicleMotion::kHeading));
        ctx()->set_u32(s7, field(VehicleMotion::kHeightHistory));
        ctx()->set_s32(t0, kX);
        ctx()->set_s32(t1, kZ);
        ctx()->set_u32(a1, field(VehicleMotion::kFallSpeed));
        ctx()->set_u32(a2, field(VehicleMotion::kFallFrame));
        ctx()->set_u32(a3, field(VehicleMotion::kFallStartHeight));
        ctx()->set_u32(t8, 1);
    }

    void history(int32_t newest, int32_t last) {
        write_s32(rdram(), field(VehicleMotion::height_history(0)), newest);
        write_s32(rdram(), field(VehicleMotion::height_history(0)) + 4, last);
    }

    void falling(int32_t speed, int32_t frame, int32_t start) {
        write_s32(rdram(), field(VehicleMotion::kFallSpeed), speed);
        write_s32(rdram(), field(VehicleMotion::kFallFrame), frame);
        write_s32(rdram(), field(VehicleMotion::kFallStartHeight), start);
    }

    void run(GuestFunction* routine) {
        ctx()->set_u32(reg::v0, 0);
        routine(rdram(), ctx());
    }

    int32_t height() { return read_s32(rdram(), gContactHeights.at(0)); }
    uint8_t next_state() { return read_u8(rdram(), gContactStateNext.at(0)); }
    int32_t fall_word(uint32_t offset) { return read_s32(rdram(), field(offset)); }
};

TEST_F(ContactPointTest, TheOffsetTurnsWithTheHeading) {
    write_u16(rdram(), field(VehicleMotion::kHeading), 1024);
    ctx()->set_u32(reg::v0, 1);
    func_802A94A4(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::t4), field(VehicleMotion::kInnerOffsets) + 4);
    EXPECT_EQ(ctx()->s32(reg::t5), 360);  // (-360, 360) a quarter turn on
    EXPECT_EQ(ctx()->s32(reg::t6), 360);
}

TEST_F(ContactPointTest, AGroundedPointKeepsToGroundWithin30OfWhereItWouldBe) {
    struct Case {
        std::string what;
        int32_t newest, last, ground;
        uint8_t state;
        int32_t height, fall_speed;
    };
    const Case cases[] = {
        // Gravity -4 and a drop of 20 expect h - 24; ground above h - 54 keeps the point down.
        {"gentle slope, ground at h - 53", 1000, 1020, 947, 0, 947, 0},
        {"gentle slope, ground at h - 54", 1000, 1020, 946, 1, 976, -20},
        {"a rise of 1000 launches at 576", 2000, 1000, 2000, 1, 2572, 576},
        {"a rise of 1000 onto ground above the expected height", 2000, 1000, 2560, 0, 2560, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world = WorldFixture(rdram());
        world.add_placed_flat(kPointX, kPointZ, c.ground, 1);
        history(c.newest, c.last);
        falling(0, 0, 0);
        run(func_802A93B0);
        EXPECT_EQ(next_state(), c.state);
        EXPECT_EQ(height(), c.height);
        EXPECT_EQ(fall_word(VehicleMotion::kFallSpeed), c.fall_speed);
        EXPECT_EQ(fall_word(VehicleMotion::kFallFrame), c.state == 1 ? 2 : 0);
        EXPECT_EQ(fall_word(VehicleMotion::kFallStartHeight), c.state == 1 ? c.newest : 0);
    }
}

TEST_F(ContactPointTest, AFallingPointFollowsItsCurveAndLandsOnTheGround) {
    struct Case {
        std::string what;
        int32_t ground;
        uint8_t state;
        int32_t height;
    };
    // Two frames into a fall from 1000 at -20: 1000 - 40 + round(4 x -4) = 944.
    const Case cases[] = {
        {"off a ledge 200 down", 800, 1, 944},
        {"ground exactly at the curve", 944, 0, 944},
        {"ground above the curve", 950, 0, 950},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world = WorldFixture(rdram());
        world.add_placed_flat(kPointX, kPointZ, c.ground, 1);
        history(976, 1000);
        falling(-20, 2, 1000);
        run(func_802A95A4);
        EXPECT_EQ(next_state(), c.state);
        EXPECT_EQ(height(), c.height);
        EXPECT_EQ(fall_word(VehicleMotion::kFallFrame), 3);
    }
}

TEST_F(ContactPointTest, AType9PointMayPassThroughGroundFarAboveAndStaysAtZero) {
    // -2000 two frames in; the ground at 0 is 2000 above it.
    history(0, 0);
    world.add_placed_flat(kPointX, kPointZ, 0, 1);
    ctx()->set_u32(reg::t8, 9);
    falling(-992, 2, 0);
    run(func_802A95A4);
    // While the module's byte is clear it lands, and bounces: the last frame
    // dropped |-2000 - (-996)| = 1004.
    EXPECT_EQ(fall_word(VehicleMotion::kFallSpeed), 334);
    write_u8(rdram(), 0x803F7C49, 1);
    falling(-992, 2, 0);
    run(func_802A95A4);
    EXPECT_EQ(next_state(), 1);
    EXPECT_EQ(height(), 0);
    EXPECT_EQ(fall_word(VehicleMotion::kFallSpeed), -992);
}

TEST_F(ContactPointTest, ALandingBouncesAboveTheThresholdWithTheSoundWhenAllowed) {
    struct Case {
        std::string what;
        int32_t speed;
        uint8_t sound_on;
        uint8_t state;
        int32_t bounce_speed;
        std::vector<std::string> calls;
    };
    const std::string sound = "func_80260650(0x80123450, 0xC, 0)";
    const Case cases[] = {
        {"drop 40 settles", -40, 1, 0, -40, {}},
        {"drop 41 bounces with a third", -41, 1, 1, 13, {sound}},
        {"drop 41 bounces silently when the sound is off", -41, 0, 1, 13, {}},
    };
    gGravity.set(rdram(), 0.0f);  // the drop over a frame is then the fall speed
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CallRecorder calls;
        calls.on("func_80260650", 3);
        gLandingSoundOn.set(rdram(), c.sound_on);
        world = WorldFixture(rdram());
        world.add_placed_flat(kPointX, kPointZ, 500, 1);
        history(600, 640);
        falling(c.speed, 4, 600);  // four frames in it is at 600 + 4 x speed, below the ground
        run(func_802A95A4);
        EXPECT_EQ(height(), 500);
        EXPECT_EQ(next_state(), c.state);
        EXPECT_EQ(fall_word(VehicleMotion::kFallSpeed), c.bounce_speed);
        EXPECT_EQ(fall_word(VehicleMotion::kFallStartHeight), c.state == 1 ? 500 : 600);
        EXPECT_TRUE(test::same_calls(calls.lines(), c.calls));
    }
}

using ContactPointDeathTest = ContactPointTest;

TEST_F(ContactPointDeathTest, AZeroBounceDivisorReachesTheDivisionTrap) {
    gGravity.set(rdram(), 0.0f);
    gBounceDivisor.set(rdram(), 0);
    world.add_placed_flat(kPointX, kPointZ, 500, 1);
    history(600, 640);
    falling(-100, 4, 700);
    EXPECT_EXIT(run(func_802A95A4), testing::ExitedWithCode(71), test::fatal_line("mips_break", 0x802A9710));
}

}  // namespace
}  // namespace qv
