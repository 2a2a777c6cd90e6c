// Vehicle type 3: the boost meter, its speeds, sound and marks, the bounce
// and its throttle lock, the grip, the side part and tilt, the exit that
// stops the boost sound, init and the rider update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ground_vehicle_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kBoostSound = 0x803EE388, kTilt = 0x803EE3A4, kGrip = 0x803EE3A8, kMarkStrength = 0x803EE3AC;
constexpr uint32_t kSidePart = 0x803EE3AF, kMeter = 0x803EE3B1, kBoostStarted = 0x803EE3B3;

class VehicleType3Test : public test::GroundVehicleTest {
protected:
    const test::GroundVehicleType& t_ = test::ground_vehicle_type(3);
    VehicleType3Test() {
        drive_on_fakes();
        place(t_, 0, 0, 0);
        write_u8(rdram(), kMeter, 100);
    }
    void control() { t_.control(rdram(), ctx()); }
    void hold_trigger(bool held) { set_flag(DrivingInput::kL, held); }
    bool boost_part_shown() {
        return !lines_with("kkey(0x802C2314, 1").empty();
    }
};

TEST_F(VehicleType3Test, AFullMeterGivesTwentyFiveBoostFramesAndNoneAtThreeOrLess) {
    hold_trigger(true);
    int boosts = 0;
    for (int frame = 0; frame < 30; ++frame) {
        calls_.clear();
        set_speed(t_, 0);
        control();
        if (!boost_part_shown()) break;
        ++boosts;
    }
    EXPECT_EQ(boosts, 25);
    EXPECT_EQ(read_u8(rdram(), kMeter), 1);  // the frame without boost refilled it by one
    // At 3 or less nothing starts, and the meter refills a frame at a time.
    for (uint8_t meter : {0, 1, 2, 3}) {
        calls_.clear();
        write_u8(rdram(), kMeter, meter);
        set_speed(t_, 100);
        control();
        EXPECT_FALSE(boost_part_shown()) << int{meter};
        EXPECT_EQ(speed(t_), 100);
        EXPECT_EQ(read_u8(rdram(), kMeter), meter + 1);
    }
    write_u8(rdram(), kMeter, 100);
    hold_trigger(false);
    control();
    EXPECT_EQ(read_u8(rdram(), kMeter), 100);  // never above full
}

TEST_F(VehicleType3Test, TheBoostRaisesTheSpeedTo400AndACruiseFallsBackTo250) {
    hold_trigger(true);
    set_speed(t_, 380);
    std::vector<int16_t> speeds;
    for (int frame = 0; frame < 2; ++frame) {
        control();
        speeds.push_back(speed(t_));
    }
    hold_trigger(false);
    set_speed(t_, 300);
    for (int frame = 0; frame < 3; ++frame) {
        control();
        speeds.push_back(speed(t_));
    }
    EXPECT_EQ(speeds, (std::vector<int16_t>{420, 400, 275, 250, 250}));
    // A flame starts every boost frame from its own record.
    EXPECT_EQ(lines_with("func_802A6274").size(), 2u);
}

TEST_F(VehicleType3Test, TheBoostSoundRunsFromTheFirstBoostFrameToTheFirstWithout) {
    hold_trigger(true);
    control();
    control();
    EXPECT_EQ(sound_plays(), std::vector<uint32_t>{141});
    const uint32_t instance = read_u32(rdram(), kBoostSound);
    EXPECT_NE(instance, 0u);
    hold_trigger(false);
    control();
    EXPECT_EQ(sounds_->events().back(), test::call_line("stop", {instance}));
    EXPECT_EQ(read_u32(rdram(), kBoostSound), 0u);
    EXPECT_EQ(read_u8(rdram(), kBoostStarted), 0);
}

TEST_F(VehicleType3Test, ExitStopsARunningBoostSound) {
    hold_trigger(true);
    control();
    const uint32_t instance = read_u32(rdram(), kBoostSound);
    ASSERT_NE(instance, 0u);
    sounds_->clear();
    t_.exit(rdram(), ctx());
    EXPECT_EQ(sounds_->events(), std::vector<std::string>{test::call_line("stop", {instance})});
    EXPECT_EQ(read_u32(rdram(), kBoostSound), 0u);
    // Boarding again with L held starts the sound anew.
    sounds_->clear();
    control();
    EXPECT_EQ(sound_plays(), std::vector<uint32_t>{141});
    // Without a boost sound the exit stops nothing more.
    hold_trigger(false);
    control();
    sounds_->clear();
    t_.exit(rdram(), ctx());
    EXPECT_TRUE(sounds_->events().empty());
}

TEST_F(VehicleType3Test, BoostMarksFadeByEightAFrameAndSkidMarksAreFull) {
    hold_trigger(true);
    write_s16(rdram(), kMarkStrength, 120);
    for (int frame = 0; frame < 3; ++frame) control();
    const std::vector<std::string> marks = lines_with("func_8027BE7C");
    ASSERT_EQ(marks.size(), 3u);
    const uint32_t m300 = static_cast<uint32_t>(-300), m400 = static_cast<uint32_t>(-400);
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t strength = 112 - 8 * i;
        EXPECT_EQ(marks[i], test::call_line("func_8027BE7C", {2, 0, 400, m300, m400, m300, 0, 0, 0, 4, strength,
                                                              strength, 0}));
    }
    EXPECT_EQ(read_s16(rdram(), kMarkStrength), 96);
    // A cruise frame resets the strength and lays none; a skid lays them at 50.
    calls_.clear();
    hold_trigger(false);
    control();
    EXPECT_EQ(read_s16(rdram(), kMarkStrength), 120);
    EXPECT_TRUE(lines_with("func_8027BE7C").empty());
    write_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch, 1);
    control();
    EXPECT_EQ(lines_with("func_8027BE7C"),
              std::vector<std::string>{test::call_line("func_8027BE7C",
                                                       {2, 0, 400, m300, m400, m300, 0, 0, 0, 4, 50, 50, 0})});
    // The fade stops at 0.
    write_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch, 0);
    write_u8(rdram(), kBoostStarted, 1);
    write_s16(rdram(), kMarkStrength, 5);
    t_.marks(rdram(), ctx());
    EXPECT_EQ(read_s16(rdram(), kMarkStrength), 0);
}

TEST_F(VehicleType3Test, ABounceReversesAtHalfTheSpeedAndLocksTheThrottleAndTheBoost) {
    struct Case {
        int16_t before, after;
    };
    for (const Case& c : {Case{30, -40}, Case{-30, 40}, Case{200, -100}, Case{0, -40}, Case{-200, 100}}) {
        write_u8(rdram(), t_.throttle_lock, 0);
        set_speed(t_, c.before);
        hit_building_ = true;
        t_.driven(rdram(), ctx());
        EXPECT_EQ(speed(t_), c.after) << c.before;
        EXPECT_EQ(read_u8(rdram(), t_.throttle_lock), 5);
    }
    // Locked frames: the control step and the update each count down, so the
    // throttle is skipped twice, runs in the third; the boost waits three frames.
    hit_building_ = false;
    hold_trigger(true);
    std::vector<bool> throttled, boosted;
    for (int frame = 0; frame < 4; ++frame) {
        calls_.clear();
        t_.driven(rdram(), ctx());
        throttled.push_back(called("func_802A785C"));
        boosted.push_back(boost_part_shown());
    }
    EXPECT_EQ(throttled, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(boosted, (std::vector<bool>{false, false, false, true}));
}

TEST_F(VehicleType3Test, TheGripLoosensWithAAtRestOrReversingAndWithBOrZMovingForward) {
    struct Case {
        int16_t speed;
        bool a, b_or_z;
        uint16_t grip;
    };
    for (const Case& c : {Case{0, true, false, 2000}, Case{-50, true, false, 2000}, Case{1, true, false, 15000},
                          Case{0, false, true, 15000}, Case{1, false, true, 2000}, Case{90, true, true, 2000},
                          Case{-1, false, true, 15000}, Case{0, false, false, 15000}}) {
        set_speed(t_, c.speed);
        set_flag(InputState::kAFlag, c.a);
        set_flag(InputState::kBOrZ, c.b_or_z);
        t_.ground_parameters(rdram(), ctx());
        EXPECT_EQ(read_u16(rdram(), kGrip), c.grip) << c.speed << c.a << c.b_or_z;
    }
    EXPECT_FLOAT_EQ(gGravity.get(rdram()), -10.0f);
    EXPECT_EQ(gLandingThreshold.get(rdram()), 60);
    EXPECT_EQ(gBounceDivisor.get(rdram()), 3);
}

TEST_F(VehicleType3Test, TheTurnRateIsTheSpeedOverTwoAndAHalfOrElevenInTheAir) {
    struct Case {
        int16_t speed;
        bool airborne;
        int32_t rate;
    };
    for (const Case& c : {Case{250, false, 100}, Case{-250, false, -100}, Case{5, false, 2}, Case{15, false, 6},
                          Case{220, true, 20}, Case{-121, true, -11}, Case{0, false, 0}}) {
        set_speed(t_, c.speed);
        set_contact_state(t_, 1, c.airborne ? 1 : 0);
        t_.turn_rate(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::s3), c.rate) << c.speed;
    }
}

TEST_F(VehicleType3Test, TheSidePartFollowsTheDpadAndReturnsToFiftyInFiveFrames) {
    write_u8(rdram(), kSidePart, 0);
    std::vector<int> sides;
    for (int frame = 0; frame < 6; ++frame) {
        control();
        sides.push_back(read_u8(rdram(), kSidePart));
    }
    EXPECT_EQ(sides, (std::vector<int>{10, 20, 30, 40, 50, 50}));
    EXPECT_FLOAT_EQ(read_f32(rdram(), test::ModuleTest::channel(t_.channels, 2) + 4), 0.5f);
    set_flag(DrivingInput::kDpadLeft, true);
    write_u8(rdram(), kSidePart, 3);
    control();
    EXPECT_EQ(read_u8(rdram(), kSidePart), 0);
    set_flag(DrivingInput::kDpadLeft, false);
    set_flag(DrivingInput::kDpadRight, true);
    write_u8(rdram(), kSidePart, 97);
    control();
    EXPECT_EQ(read_u8(rdram(), kSidePart), 100);
    EXPECT_FLOAT_EQ(read_f32(rdram(), test::ModuleTest::channel(t_.channels, 2) + 4), 1.0f);
}

TEST_F(VehicleType3Test, TheTiltReturnsToRestNearTheBandLimitWhateverIsHeld) {
    struct Case {
        float start;
        bool a, b_or_z, near_limit;
        float end;
    };
    for (const Case& c : {Case{0.5f, true, false, false, 0.55f}, Case{0.5f, false, true, false, 0.4f},
                          Case{0.5f, true, true, false, 0.4f}, Case{0.6f, true, false, true, 0.58f},
                          Case{0.4f, false, true, true, 0.42f}, Case{0.97f, true, false, false, 1.0f}}) {
        calls_.on("func_802A7CB0").returns(c.near_limit ? 1 : 0);
        write_f32(rdram(), kTilt, c.start);
        set_flag(InputState::kAFlag, c.a);
        set_flag(InputState::kBOrZ, c.b_or_z);
        control();
        EXPECT_FLOAT_EQ(read_f32(rdram(), kTilt), c.end) << c.start;
        EXPECT_FLOAT_EQ(read_f32(rdram(), test::ModuleTest::channel(t_.channels, 3) + 4), c.end);
    }
}

TEST_F(VehicleType3Test, TheTravelChannelAndPitchFollowTheSpeedOverThirty) {
    set_speed(t_, -95);
    control();
    EXPECT_EQ(read_u8(rdram(), test::ModuleTest::channel(t_.channels, 1) + 17), 1);
    EXPECT_EQ(read_u8(rdram(), test::ModuleTest::channel(t_.channels, 1) + 20), 3);
    EXPECT_EQ(lines_with("pitch"), std::vector<std::string>{"pitch(3)"});
}

TEST_F(VehicleType3Test, InitFillsTheMeterAndAsksForOverlayModelA) {
    ctx()->set_u32(reg::s2, kModel);
    write_u8(rdram(), kMeter, 7);
    t_.init(rdram(), ctx());
    EXPECT_EQ(read_u8(rdram(), kMeter), 100);
    EXPECT_EQ(read_u8(rdram(), kSidePart), 50);
    EXPECT_FLOAT_EQ(read_f32(rdram(), kTilt), 0.5f);
    EXPECT_EQ(gByte_80364A69.get(rdram()), 1);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 4096);
    std::vector<int16_t> bands;
    for (uint32_t i = 0; i < 15; ++i) bands.push_back(read_s16(rdram(), t_.motion + 120 + 2 * i));
    EXPECT_EQ(bands, (std::vector<int16_t>{-180, 5, 2, 0, 120, 4, 120, 160, 5, 160, 220, 2, 220, 250, 2}));
    EXPECT_TRUE(called("func_802A6F00"));
    EXPECT_EQ(lines_with("func_80258230"), std::vector<std::string>{test::call_line("func_80258230", {3, 80, 31, 31})});
}

TEST_F(VehicleType3Test, EnterHoldsItsChannelsAndTheRiderUpdateLeavesTheDrivenByte) {
    t_.enter(rdram(), ctx());
    std::vector<std::string> golden = {"speed(1, 0)", "direction(1, 0)", "mode(1, 0)", "start(1, 0xFFFFFFFF)",
                                       "speed(2, 0)", "direction(2, 0)", "mode(2, 1)", "start(2, 0xFFFFFFFF)",
                                       "speed(3, 0)", "direction(3, 0)", "mode(3, 1)", "start(3, 0xFFFFFFFF)",
                                       "kspeed(0x802C2314, 0)", "kdirection(0x802C2314, 0)", "kmode(0x802C2314, 0)",
                                       "kstart(0x802C2314, 0xFFFFFFFF)", "pitch(0)"};
    EXPECT_TRUE(test::same_calls(notes(), golden));
    EXPECT_EQ(sound_plays(), std::vector<uint32_t>{140});
    EXPECT_EQ(gCameraDistance.get(rdram()), 3400);
    EXPECT_EQ(gCameraHeightOffset.get(rdram()), 1000);

    gLandingSoundOn.set(rdram(), 0);
    t_.rider_update(rdram(), ctx());
    EXPECT_EQ(gLandingSoundOn.get(rdram()), 0);
    t_.driven(rdram(), ctx());
    EXPECT_EQ(gLandingSoundOn.get(rdram()), 1);
}

TEST_F(VehicleType3Test, SnapshotsHoldTheMotionRecordAndThePosition) {
    for (uint32_t i = 0; i < VehicleMotion::kSize; ++i) write_u8(rdram(), t_.motion + i, static_cast<uint8_t>(i));
    seed_words(t_.x, {4, 5, 6});
    ctx()->set_u32(reg::a0, 0x80470000);
    func_802B40A8(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 178u);
    seed_words(t_.x, {0, 0, 0});
    ctx()->set_u32(reg::a0, 0x80470000);
    func_802B40D4(rdram(), ctx());
    EXPECT_EQ(guest_words(t_.x, 3), (std::vector<uint32_t>{4, 5, 6}));
}

}  // namespace
}  // namespace qv
