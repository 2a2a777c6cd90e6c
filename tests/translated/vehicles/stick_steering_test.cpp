// Stick steering: the direct steering over a pad's stick bytes, the turn
// decision's thresholds and 16-bit wrapping, the bearing, and the two
// stick-to-button mappers. The constants are seeded so that a full turn is
// 360 degrees and the camera yaw 0 adds nothing; the arcsine table lookup is
// an exact arcsine.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "tests/support/code_segment.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/register_contract.h"
#include "translated/game/game_globals.h"
#include "translated/vehicles/vehicle_globals.h"

namespace qv {
namespace {

constexpr uint32_t kPadX = 0x80370BDA, kPadY = 0x80370BDB;
constexpr uint32_t kButtons = 0x80470000;

// The arcsine table lookup, exact: a0 = the 0.16 ratio, v0 = the angle in 1/65536 of a turn.
void exact_arcsine(uint8_t*, GuestCpuContext* ctx) {
    const double ratio = ctx->s32(reg::a0) / 65536.0;
    ctx->set_s32(reg::v0, static_cast<int32_t>(std::lround(std::asin(ratio) / (2.0 * std::numbers::pi) * 65536.0)));
}

class StickSteeringTest : public test::GuestTest {
protected:
    StickSteeringTest() : arcsine_("func_802AD7D4", exact_arcsine) { test::code_segment::seed_stick_constants(rdram()); }

    // One direct steering call with the stick (x, y) and the vehicle's heading.
    void steer(int8_t x, int8_t y, uint16_t heading, uint32_t type = 2) {
        write_s8(rdram(), kPadX, x);
        write_s8(rdram(), kPadY, y);
        gVehicleHeading.set(rdram(), heading);
        gStickSnap.set(rdram(), 0);  // the controller step clears it before the call
        call_guest(rdram(), ctx(), func_8028B734, kPadX, kPadY, type);
    }
    int8_t steering() { return read_s8(rdram(), kPadX); }
    uint8_t drive() { return read_u8(rdram(), kPadY); }
    uint32_t decide(int16_t current, int16_t desired) {
        call_guest(rdram(), ctx(), func_8028BA1C, static_cast<uint32_t>(current), static_cast<uint32_t>(desired),
                   gStickReverse.address, 2u);
        return result_u32(ctx());
    }
    float bearing(int32_t x1, int32_t y1) {
        call_guest(rdram(), ctx(), func_8028BBF4, 0u, 0u, static_cast<uint32_t>(x1), static_cast<uint32_t>(y1));
        return result_f32(ctx());
    }

    GuestFake arcsine_;
};

TEST_F(StickSteeringTest, TheStickBearsZeroUpNinetyRightAndSoOnAround) {
    // The direct steering asks for (x, -y): stick y is positive upward.
    EXPECT_FLOAT_EQ(bearing(0, -80), 0.0f);    // up
    EXPECT_FLOAT_EQ(bearing(80, 0), 90.0f);    // right
    EXPECT_FLOAT_EQ(bearing(0, 80), 180.0f);   // down
    EXPECT_FLOAT_EQ(bearing(-80, 0), 270.0f);  // left
    EXPECT_FLOAT_EQ(bearing(0, 0), 90.0f);     // no stick: the first case with an arcsine of 0
    EXPECT_NEAR(bearing(60, -60), 45.0f, 0.01f);
    EXPECT_NEAR(bearing(-60, 60), 225.0f, 0.01f);
    // Only the low 16 bits of each coordinate count.
    call_guest(rdram(), ctx(), func_8028BBF4, 0x12340000u, 0xFFFF0000u, 0x00010050u, 0u);
    EXPECT_FLOAT_EQ(result_f32(ctx()), 90.0f);
}

TEST_F(StickSteeringTest, ASmallStickMakesNoDecisionAndANearHeadingSnaps) {
    gVehicleTurnRate.set(rdram(), 10);  // one frame's turn: 160
    gStickHeadingError.set(rdram(), 1234);
    steer(6, 8, 0);  // magnitude 10
    EXPECT_EQ(steering(), 0);
    EXPECT_EQ(drive(), 10);
    EXPECT_EQ(gStickHeadingError.get(rdram()), 1234);  // no turn decision ran
    EXPECT_EQ(gStickSnap.get(rdram()), 0);

    // Stick up while heading 0: 16 apart, within one frame's turn.
    steer(0, 80, 0);
    EXPECT_EQ(gStickHeadingError.get(rdram()), 16);
    EXPECT_EQ(gStickSnap.get(rdram()), 1);
    EXPECT_EQ(gStickSnapHeading.get(rdram()), 4095);
    EXPECT_EQ(steering(), 0);
    EXPECT_EQ(drive(), 80);

    // Stick right while heading 0: a quarter turn away, steered (+80 lowers the heading).
    steer(80, 0, 0);
    EXPECT_EQ(gStickSnap.get(rdram()), 0);
    EXPECT_EQ(steering(), 80);
    steer(-80, 0, 0);
    EXPECT_EQ(steering(), -80);
}

TEST_F(StickSteeringTest, AtStandstillAReversalCommitsATurnUntilAligned) {
    gVehicleTurnRate.set(rdram(), 10);
    gPlayerSpeed.set(rdram(), 0);
    steer(0, -80, 0);  // stick down, heading 0: half a turn away
    EXPECT_EQ(steering(), 0);  // the first frame only commits
    EXPECT_EQ(gStickTurnLatch.get(rdram()), 1);
    EXPECT_EQ(gStickTurnTarget.get(rdram()), 0);
    EXPECT_EQ(gStickReverse.get(rdram()), -1);  // lives until the next call clears it

    steer(0, -80, 500);
    EXPECT_EQ(steering(), -80);
    EXPECT_EQ(gStickTurnLatch.get(rdram()), 1);
    // Heading 2047 is angle 0: the turn ends, this frame still steers.
    steer(0, -80, 2047);
    EXPECT_EQ(steering(), -80);
    EXPECT_EQ(gStickTurnLatch.get(rdram()), 0);
    steer(0, -80, 2047);
    EXPECT_EQ(steering(), 0);
    EXPECT_EQ(gStickSnap.get(rdram()), 1);

    // At speed 40 the same stick only steers.
    gStickTurnLatch.set(rdram(), 0);
    gPlayerSpeed.set(rdram(), 40);
    steer(0, -80, 0);
    EXPECT_EQ(steering(), -80);
    EXPECT_EQ(gStickTurnLatch.get(rdram()), 0);
}

TEST_F(StickSteeringTest, TheReversalThresholdWidensWithSpeedAndAnglesWrapAsS16) {
    struct Case {
        int16_t driven_speed;
        int16_t difference;
        bool toggles;
    };
    gVehicleTurnRate.set(rdram(), 1);
    gPlayerSpeed.set(rdram(), 0);
    for (const Case& c : {Case{0, 21846, false}, Case{0, 21847, true}, Case{-100, 23210, false},
                          Case{200, 24576, false}, Case{200, 24577, true}, Case{-300, -24577, true}}) {
        gLastSpeed.set(rdram(), c.driven_speed);
        gStickReverse.set(rdram(), 0);
        const uint32_t code = decide(0, c.difference);
        EXPECT_EQ(gStickReverse.get(rdram()), c.toggles ? -1 : 0) << c.driven_speed << " " << c.difference;
        EXPECT_EQ(code, c.toggles ? 0u : 0x100u * (c.difference > 0 ? 1 : 2)) << c.difference;
    }
    gLastSpeed.set(rdram(), 0);
    gStickReverse.set(rdram(), 0);
    EXPECT_EQ(decide(0x7FFF, static_cast<int16_t>(0x8001)), 0x100u);
    EXPECT_EQ(gStickHeadingError.get(rdram()), 2);
    // A reversing vehicle is judged facing the other way; a negative turn rate mirrors the answer.
    gStickReverse.set(rdram(), -1);
    gStickSnap.set(rdram(), 0);
    EXPECT_EQ(decide(0, static_cast<int16_t>(0x8010)), 0x100u);
    EXPECT_EQ(gStickHeadingError.get(rdram()), 16);
    EXPECT_EQ(gStickSnap.get(rdram()), 1);
    gVehicleTurnRate.set(rdram(), -1);
    gStickReverse.set(rdram(), 0);
    EXPECT_EQ(decide(0, 100), 0x200u);
}

TEST_F(StickSteeringTest, AFullDiagonalGivesANegativeDriveByteAndNoDecision) {
    gStickHeadingError.set(rdram(), 777);
    steer(78, 104, 0);  // magnitude 130
    EXPECT_EQ(read_s8(rdram(), kPadY), -126);
    EXPECT_EQ(steering(), 0);
    EXPECT_EQ(gStickHeadingError.get(rdram()), 777);
}

TEST_F(StickSteeringTest, TheMappersSetButtonBitsByTheirRules) {
    struct Case {
        const char* what;
        GuestFunction* mapper;
        uint16_t before;
        uint32_t x, y, type;
        int8_t reverse;
        uint16_t after;
        int8_t reverse_after;
    };
    const uint32_t minus51 = 0xFFFFFFCD;
    // Heading 0: stick up lies 8208 away for the by-direction mapper, which steers +80.
    for (const Case& c : {
             Case{"left", func_8028BE70, 0, minus51, 0, 0, 0, 0x0200, 0},
             Case{"right", func_8028BE70, 0, 51, 0, 0, 0, 0x0100, 0},
             Case{"up is A", func_8028BE70, 0, 0, minus51, 0, 0, 0x8000, 0},
             Case{"down is B", func_8028BE70, 0, 0, 0x133, 0, 0, 0x4000, 0},  // low byte 51
             Case{"50 is no press", func_8028BE70, 0, 50, 0xCE, 0, 0, 0, 0},
             Case{"Z adds L and R", func_8028BE70, 0x2000, 0, 0, 0, 0, 0x2030, 0},
             Case{"type 2 steers and drives", func_8028BF34, 0, 0, 20, 2, 0, 0x4100, 0},
             Case{"type 1 only steers at 20", func_8028BF34, 0, 0, 20, 1, 0, 0x0100, 0},
             Case{"type 1 drives from 46", func_8028BF34, 0, 0, 46, 0x101, 0, 0x4100, 0},
             Case{"reversing drives with A", func_8028BF34, 0x0100, 0, 50, 1, -1, 0x8100, -1},
             Case{"a held D-pad keeps its turn", func_8028BF34, 0x0200, 0, 20, 16, 0, 0x4200, 0},
             Case{"a held A keeps the drive", func_8028BF34, 0x8000, 0, 20, 0, 0, 0x8100, 0},
             Case{"release clears the reversal", func_8028BF34, 0x2000, 3, 4, 2, -1, 0x2030, 0},
         }) {
        gVehicleHeading.set(rdram(), 0);
        gVehicleTurnRate.set(rdram(), 1);
        gStickReverse.set(rdram(), c.reverse);
        write_u16(rdram(), kButtons, c.before);
        call_guest(rdram(), ctx(), c.mapper, kButtons, c.x, c.y, c.type);
        EXPECT_EQ(read_u16(rdram(), kButtons), c.after) << c.what;
        EXPECT_EQ(gStickReverse.get(rdram()), c.reverse_after) << c.what;
    }
}

// Every routine changes only its result.
void steering_world(uint8_t* rdram, GuestCpuContext* ctx) {
    test::code_segment::seed_stick_constants(rdram);
    write_s8(rdram, kPadX, 40);
    write_s8(rdram, kPadY, 40);
    ctx->set_u32(reg::a0, kPadX);
    ctx->set_u32(reg::a1, kPadY);
    ctx->set_u32(reg::a2, 2);
    ctx->set_u32(reg::a3, 30);
    ctx->set_f32(12, 3.0f);
    ctx->set_f32(14, 4.0f);
}
void mapper_world(uint8_t* rdram, GuestCpuContext* ctx) {
    steering_world(rdram, ctx);
    ctx->set_u32(reg::a0, kButtons);
    ctx->set_u32(reg::a1, 60);
    ctx->set_u32(reg::a2, 60);
    ctx->set_u32(reg::a3, 2);
}

using Rs = RegisterSet;
const test::RegisterContract kStickSteeringContracts[] = {
    {"func_8028B734", 0x8028B734, {}, steering_world},
    {"func_8028BA1C", 0x8028BA1C, Rs::gprs({reg::v0}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         steering_world(rdram, ctx);
         ctx->set_u32(reg::a0, 0);
         ctx->set_u32(reg::a1, 100);
         ctx->set_u32(reg::a2, gStickReverse.address);
     }},
    {"func_8028BBF4", 0x8028BBF4, Rs::fprs({0}), steering_world},
    {"func_8028BD88", 0x8028BD88, Rs::fprs({0}), steering_world},
    {"func_8028BE70", 0x8028BE70, {}, mapper_world},
    {"func_8028BF34", 0x8028BF34, {}, mapper_world},
};

class StickSteeringContract : public test::GuestTest, public ::testing::WithParamInterface<test::RegisterContract> {};

TEST_P(StickSteeringContract, ChangesExactlyTheDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(StickSteering, StickSteeringContract, ::testing::ValuesIn(kStickSteeringContracts),
                         test::contract_name);

}  // namespace
}  // namespace qv
