// Vehicle type 4's own steps: drive channels, engine pitch, heading gauge,
// the moving-off sound, the tilt, the hit reaction, enter, grip and turn rate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ground_vehicle_fixture.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kTilt = 0x803EE780;

class VehicleType4Test : public test::GroundVehicleTest {
protected:
    const test::GroundVehicleType& t_ = test::ground_vehicle_type(4);
    void control_step() { func_802B4EF8(rdram(), ctx()); }
    void set_stick_x(int8_t x) { write_s8(rdram(), InputState::field(InputState::kProcessedX), x); }
    std::vector<std::string> keyed(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& line : notes()) {
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        }
        return found;
    }
};

TEST_F(VehicleType4Test, StandingTheStickTurnsTheDriveChannelsAgainstEachOther) {
    struct Case {
        int8_t stick;
        uint32_t direction_a, direction_b;
        uint32_t rate;
    };
    for (const Case& c : {Case{-40, 1, 0, 40}, Case{40, 0, 1, 40}, Case{-80, 1, 0, 80}, Case{0, 0, 1, 0}}) {
        calls_.clear();
        set_speed(t_, 0);
        gEngineSoundLevel.set(rdram(), 0);
        set_stick_x(c.stick);
        control_step();
        EXPECT_EQ(keyed("kdirection"),
                  (std::vector<std::string>{test::call_line("kdirection", {0x802C2190, c.direction_a}),
                                            test::call_line("kdirection", {0x802C21A4, c.direction_b})}))
            << int{c.stick};
        EXPECT_EQ(keyed("kspeed"), (std::vector<std::string>{test::call_line("kspeed", {0x802C2190, c.rate}),
                                                              test::call_line("kspeed", {0x802C21A4, c.rate})}));
        EXPECT_TRUE(keyed("pitch").empty());  // no engine pitch while standing
    }
}

TEST_F(VehicleType4Test, MovingBothDriveChannelsFollowTheSpeedAndThePitch) {
    struct Case {
        int16_t speed;
        uint32_t direction, rate;
        std::string pitch;
    };
    for (const Case& c : {Case{90, 0, 45, "pitch(11)"}, Case{-90, 1, 45, "pitch(11)"}, Case{7, 0, 3, "pitch(0)"},
                          Case{250, 0, 125, "pitch(31)"}}) {
        calls_.clear();
        set_speed(t_, c.speed);
        set_stick_x(-80);  // ignored while moving
        control_step();
        EXPECT_EQ(keyed("kdirection"),
                  (std::vector<std::string>{test::call_line("kdirection", {0x802C2190, c.direction}),
                                            test::call_line("kdirection", {0x802C21A4, c.direction})}))
            << c.speed;
        EXPECT_EQ(keyed("kspeed"), (std::vector<std::string>{test::call_line("kspeed", {0x802C2190, c.rate}),
                                                              test::call_line("kspeed", {0x802C21A4, c.rate})}));
        EXPECT_EQ(keyed("pitch"), std::vector<std::string>{c.pitch});
    }
}

TEST_F(VehicleType4Test, TheHeadingGaugeCoversTheHeadingsFrom853To2218) {
    struct Case {
        uint16_t heading;
        uint32_t position;
    };
    for (const Case& c : {Case{853, 0}, Case{928, 0}, Case{929, 1}, Case{2218, 17}, Case{2142, 16}, Case{0, 0},
                          Case{852, 0}, Case{2219, 0}, Case{4095, 0}}) {
        calls_.clear();
        write_u16(rdram(), t_.motion + VehicleMotion::kHeading, c.heading);
        control_step();
        std::string line = test::call_line("kkey", {0x802C21B8, c.position});
        line.pop_back();
        EXPECT_EQ(keyed("kkey"), std::vector<std::string>{line + ", 0)"}) << c.heading;
    }
}

TEST_F(VehicleType4Test, SoundTenPlaysOnMovingOffButNotOnTheFirstFrameAfterBoarding) {
    // Moving off after a frame at rest.
    gEngineSoundLevel.set(rdram(), 0);
    set_speed(t_, 12);
    control_step();
    EXPECT_EQ(sound_plays(), std::vector<uint32_t>{10});
    EXPECT_EQ(calls_.on("func_802A6274").calls(), 1);

    // Boarding leaves the level at -1: no sound even when already rolling.
    sounds_->clear();
    t_.enter(rdram(), ctx());
    EXPECT_EQ(gEngineSoundLevel.get(rdram()), -1);
    sounds_->clear();
    func_802B49AC(rdram(), ctx());
    EXPECT_TRUE(sound_plays().empty());
    // The driven update recorded the speed, so the next frame does not play it either.
    EXPECT_EQ(gEngineSoundLevel.get(rdram()), 12);
    func_802B49AC(rdram(), ctx());
    EXPECT_TRUE(sound_plays().empty());
    // Standing still plays nothing.
    gEngineSoundLevel.set(rdram(), 0);
    set_speed(t_, 0);
    control_step();
    EXPECT_TRUE(sound_plays().empty());
}

TEST_F(VehicleType4Test, TheTiltFollowsAAndBOrZAndDriftsToRestNearTheLimit) {
    struct Case {
        float start;
        bool a, b_or_z, near_limit;
        float end;
    };
    for (const Case& c : {Case{0.5f, true, false, false, 0.55f}, Case{0.98f, true, false, false, 1.0f},
                          Case{0.5f, false, true, false, 0.4f}, Case{0.05f, false, true, false, 0.0f},
                          Case{0.5f, true, true, false, 0.4f},  // B or Z beats A
                          Case{0.8f, true, false, true, 0.78f}, Case{0.51f, true, false, true, 0.5f},
                          Case{0.2f, false, true, true, 0.22f}, Case{0.49f, false, false, false, 0.5f},
                          Case{0.7f, false, false, false, 0.68f}, Case{0.5f, false, false, false, 0.5f}}) {
        calls_.clear();
        calls_.on("func_802A7CB0").returns(c.near_limit ? 1 : 0);
        write_f32(rdram(), kTilt, c.start);
        set_flag(InputState::kAFlag, c.a);
        set_flag(InputState::kBOrZ, c.b_or_z);
        control_step();
        EXPECT_FLOAT_EQ(read_f32(rdram(), kTilt), c.end) << c.start << " " << c.a << c.b_or_z << c.near_limit;
        EXPECT_FLOAT_EQ(read_f32(rdram(), test::ModuleTest::channel(t_.channels, 2) + 4), c.end);
    }
}

TEST_F(VehicleType4Test, AContactStartsTheHitReactionOnceWithItsSound) {
    write_u8(rdram(), t_.deflected, 1);
    control_step();
    EXPECT_TRUE(running(t_.channels, 1));
    EXPECT_EQ(read_u8(rdram(), test::ModuleTest::channel(t_.channels, 1) + 20), 9);
    EXPECT_EQ(read_u8(rdram(), test::ModuleTest::channel(t_.channels, 1) + 18), 1);
    EXPECT_EQ(lines_with("start(1"), std::vector<std::string>{"start(1, 2)"});
    EXPECT_EQ(sound_plays(), std::vector<uint32_t>{1});
    // While it runs nothing restarts it.
    control_step();
    EXPECT_EQ(lines_with("start(1"), std::vector<std::string>{"start(1, 2)"});
    EXPECT_EQ(sound_plays(), std::vector<uint32_t>{1});
}

TEST_F(VehicleType4Test, EnterHoldsTheDriveChannelsAndStartsTheEngine) {
    write_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch, 1);
    t_.enter(rdram(), ctx());
    EXPECT_EQ(read_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch), 0);
    std::vector<std::string> golden = {"direction(1, 0)"};
    for (uint32_t key : {0x802C2190u, 0x802C21A4u, 0x802C21B8u}) {
        golden.insert(golden.end(), {test::call_line("kspeed", {key, 0}), test::call_line("kdirection", {key, 0}),
                                     test::call_line("kmode", {key, 0}), test::call_line("kstart", {key, 0xFFFFFFFF})});
    }
    golden.insert(golden.end(), {"speed(2, 0)", "direction(2, 0)", "mode(2, 1)", "start(2, 0xFFFFFFFF)", "pitch(0)"});
    EXPECT_TRUE(test::same_calls(notes(), golden));
    EXPECT_EQ(gCameraDistance.get(rdram()), 3000);
    EXPECT_EQ(gCameraHeightOffset.get(rdram()), 1000);
    EXPECT_EQ(sound_plays(), std::vector<uint32_t>{11});
}

TEST_F(VehicleType4Test, GroundParametersGripAndTurnRate) {
    for (bool b_or_z : {false, true}) {
        set_flag(InputState::kBOrZ, b_or_z);
        func_802B5814(rdram(), ctx());
        EXPECT_EQ(read_u16(rdram(), 0x803EE784), b_or_z ? 2000 : 9000);
        EXPECT_FLOAT_EQ(gGravity.get(rdram()), -5.0f);
        EXPECT_EQ(gLandingThreshold.get(rdram()), 110);
        EXPECT_EQ(gBounceDivisor.get(rdram()), 4);
    }
    for (int off : {-1, 0, 1, 2}) {
        for (uint32_t p = 0; p < 3; ++p) set_contact_state(t_, p, static_cast<int>(p) == off ? 1 : 0);
        set_speed(t_, 200);
        func_802B57C4(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::s3), off < 0 ? 75 : 22) << off;
    }
    // The driven update hands the grip to the heading follow.
    uint32_t grip = 0;
    calls_.on("func_802A7FD8").effect([&](uint8_t*, GuestCpuContext* ctx) { grip = ctx->u32(reg::t5); });
    set_flag(InputState::kBOrZ, true);
    func_802B49AC(rdram(), ctx());
    EXPECT_EQ(grip, 2000u);
}

TEST_F(VehicleType4Test, ASkidPuffsEverySecondFrameAndLaysMarks) {
    write_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch, 1);
    write_u32(rdram(), t_.motion + 28, 345);
    write_s32(rdram(), t_.x, 1000);
    write_s32(rdram(), t_.x + 8, 2000);
    write_u16(rdram(), t_.motion + VehicleMotion::kTravelDirection, 512);
    std::vector<uint32_t> sizes;
    calls_.on("func_802A6274").effect([&](uint8_t*, GuestCpuContext* ctx) {
        sizes.push_back(ctx->u32(reg::t1));
        EXPECT_EQ(ctx->u32(reg::t4), 1u);
        EXPECT_EQ(ctx->u32(reg::t3), 4u);
        EXPECT_EQ(ctx->u32(reg::t0), 0x802C2954u);
    });
    gEngineSoundLevel.set(rdram(), 5);
    for (int frame = 0; frame < 4; ++frame) control_step();
    EXPECT_EQ(sizes, (std::vector<uint32_t>{200000, 200000}));
    EXPECT_EQ(lines_with("func_8027BE7C").size(), 4u);
    EXPECT_EQ(lines_with("func_8027BE7C")[0],
              test::call_line("func_8027BE7C", {3, 345, 400, static_cast<uint32_t>(-300), static_cast<uint32_t>(-400),
                                                static_cast<uint32_t>(-300), 1000, 2000, 512, 5, 50, 50, 0}));
    // With 14 slots used no puff starts; the marks need contact point 2 on the ground, a low class, no flag.
    calls_.clear();
    sizes.clear();
    used_slots_ = 14;
    set_contact_state(t_, 2, 1);
    for (int frame = 0; frame < 4; ++frame) control_step();
    EXPECT_TRUE(sizes.empty());
    EXPECT_EQ(calls_.on("func_802A5ED0").calls() > 0, true);
    EXPECT_TRUE(lines_with("func_8027BE7C").empty());
    set_contact_state(t_, 2, 0);
    write_u8(rdram(), t_.motion + VehicleMotion::kSurfaceClass, 3);
    control_step();
    write_u8(rdram(), t_.motion + VehicleMotion::kSurfaceClass, 2);
    write_u8(rdram(), t_.motion + VehicleMotion::kPlacedSurface, 1);
    control_step();
    EXPECT_TRUE(lines_with("func_8027BE7C").empty());
}

TEST_F(VehicleType4Test, SnapshotsHold178Bytes) {
    for (uint32_t i = 0; i < VehicleMotion::kSize; ++i) write_u8(rdram(), t_.motion + i, static_cast<uint8_t>(i));
    seed_words(t_.x, {1, 2, 3});
    ctx()->set_u32(reg::a0, 0x80470000);
    func_802B589C(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 178u);
    for (uint32_t i = 0; i < VehicleMotion::kSize; ++i) write_u8(rdram(), t_.motion + i, 0);
    seed_words(t_.x, {0, 0, 0});
    ctx()->set_u32(reg::a0, 0x80470000);
    func_802B58C8(rdram(), ctx());
    EXPECT_EQ(guest_words(t_.x, 3), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(read_u8(rdram(), t_.motion + 165), 165);
}

}  // namespace
}  // namespace qv
