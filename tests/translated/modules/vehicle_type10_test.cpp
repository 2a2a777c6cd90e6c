// Vehicle type 10: the building bounce and its latch, the gun and its
// rounds, sides and cooldown, the lift's curve, hold, bounce and end, the
// lean, the turn rate, the collision sound, the exit check and init.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ground_vehicle_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/objects/object_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kLean = 0x803F8B60, kLiftTime = 0x803F8B68, kLiftHold = 0x803F8B70;
constexpr uint32_t kBounceLatch = 0x803F8B7B, kLiftRunning = 0x803F8B7C, kCooldown = 0x803F8B7D, kGunSide = 0x803F8B7E;
constexpr uint32_t kMarkers = 0x80470000;  // marker point k of the group at kMarkers + 16 k

class VehicleType10Test : public test::GroundVehicleTest {
protected:
    const test::GroundVehicleType& t_ = test::ground_vehicle_type(10);
    VehicleType10Test() {
        calls_.on("func_80292288", 9);
        calls_.on("func_802A6F6C");
        // The marker lookup (a recorded callee's result would overwrite v0).
        markers_ = std::make_unique<GuestFake>("func_802ABC88", [](uint8_t*, GuestCpuContext* c) {
            EXPECT_EQ(c->u32(reg::v0), 10u);
            c->set_u32(reg::a0, kMarkers + 16 * c->u32(reg::v1));
        });
        for (uint32_t k = 1; k <= 4; ++k) seed_words(kMarkers + 16 * k, {100 * k, 10 * k, 1000 * k});
        drive_on_fakes();
        calls_.on("func_8029AA10").effect([this](uint8_t* ram, GuestCpuContext*) {
            write_u8(ram, 0x803A7425, hit_world_ ? 1 : 0);
        });
        place(t_, 0, 0, 0);
        write_f32(rdram(), kLean, 0.5f);
    }
    void control() { t_.control(rdram(), ctx()); }
    // The lift channel's phase times the lift scale (200): the height shown.
    float lift_shown() { return read_f32(rdram(), test::ModuleTest::channel(t_.channels, 2) + 4) * 200.0f; }
    void push_drive(int8_t input) { write_s8(rdram(), InputState::field(InputState::kProcessedY), input); }
    bool hit_world_ = false;
    std::unique_ptr<GuestFake> markers_;
};

TEST_F(VehicleType10Test, ABuildingHitTurnsTheSpeedAroundOnceWhileTheLatchHolds) {
    struct Case {
        int16_t before, after;
    };
    for (const Case& c : {Case{0, -65}, Case{100, -100}, Case{200, -130}, Case{-20, 37}, Case{-100, 75},
                          Case{-50, 50}, Case{-30, 37}, Case{140, -130}}) {
        write_u8(rdram(), kBounceLatch, 0);
        write_u8(rdram(), t_.throttle_lock, 0);
        set_speed(t_, c.before);
        hit_building_ = true;
        t_.driven(rdram(), ctx());
        EXPECT_EQ(speed(t_), c.after) << c.before;
        EXPECT_EQ(read_u8(rdram(), t_.throttle_lock), 5);
        EXPECT_EQ(read_u8(rdram(), kBounceLatch), 1);
        // The next hit, latched, changes nothing; the position is never put back.
        write_u8(rdram(), t_.throttle_lock, 0);
        t_.driven(rdram(), ctx());
        EXPECT_EQ(speed(t_), c.after) << c.before;
        EXPECT_EQ(read_u8(rdram(), t_.throttle_lock), 0);
    }
    EXPECT_FALSE(called("func_802A768C"));
    // A frame without a building hit opens the latch.
    hit_building_ = false;
    t_.driven(rdram(), ctx());
    EXPECT_EQ(read_u8(rdram(), kBounceLatch), 0);
    EXPECT_EQ(read_u8(rdram(), t_.deflected), 0);
}

TEST_F(VehicleType10Test, NoRoundsNoShotAndNoSound) {
    set_flag(DrivingInput::kL, true);
    gType10ProjectileCount.set(rdram(), 0);
    for (int frame = 0; frame < 3; ++frame) control();
    EXPECT_TRUE(lines_with("func_80292288").empty());
    EXPECT_TRUE(sound_plays().empty());
    EXPECT_EQ(read_u8(rdram(), kGunSide), 0);
    EXPECT_EQ(read_u8(rdram(), kCooldown), 0);
    // One round: one shot, then the cooldown counts down and nothing fires.
    gType10ProjectileCount.set(rdram(), 1);
    for (int frame = 0; frame < 8; ++frame) control();
    EXPECT_EQ(lines_with("func_80292288").size(), 1u);
    EXPECT_EQ(sound_plays(), std::vector<uint32_t>{3});
    EXPECT_EQ(gType10ProjectileCount.get(rdram()), 0);
    EXPECT_EQ(read_u8(rdram(), kCooldown), 0);
}

TEST_F(VehicleType10Test, ShotsAlternateBetweenThePairsAtMostEverySixthFrame) {
    set_flag(DrivingInput::kR, true);
    gType10ProjectileCount.set(rdram(), 10);
    std::vector<int> fired;
    for (int frame = 0; frame < 13; ++frame) {
        const size_t before = lines_with("func_80292288").size();
        control();
        if (lines_with("func_80292288").size() != before) fired.push_back(frame);
    }
    EXPECT_EQ(fired, (std::vector<int>{0, 6, 12}));
    const std::vector<std::string> shots = lines_with("func_80292288");
    const uint32_t zero = 0;
    // The first from points 3 and 4 (the second point in a1..a3), then points 1 and 2.
    EXPECT_EQ(shots[0], test::call_line("func_80292288", {640, 400, 40, 4000, 300, 30, 3000, zero, 420}));
    EXPECT_EQ(shots[1], test::call_line("func_80292288", {640, 200, 20, 2000, 100, 10, 1000, zero, 420}));
    EXPECT_EQ(shots[2], shots[0]);
    EXPECT_EQ(lines_with("start(4"), (std::vector<std::string>{"start(4, 1)", "start(4, 1)"}));
    EXPECT_EQ(lines_with("start(5"), (std::vector<std::string>{"start(5, 1)"}));
    EXPECT_EQ(gType10ProjectileCount.get(rdram()), 7);
    EXPECT_EQ(sound_plays(), (std::vector<uint32_t>{3, 3, 3}));
}

TEST_F(VehicleType10Test, TheShotSpeedGrowsWithTheSpeed) {
    struct Case {
        int16_t speed;
        uint32_t launch;
    };
    std::vector<uint32_t> launches;
    calls_.on("func_80292288").effect([&](uint8_t*, GuestCpuContext* c) { launches.push_back(c->u32(reg::a0)); });
    set_flag(DrivingInput::kL, true);
    for (const Case& c : {Case{0, 640}, Case{100, 763}, Case{-100, 763}, Case{260, 960}, Case{1, 641}}) {
        launches.clear();
        gType10ProjectileCount.set(rdram(), 1);
        write_u8(rdram(), kCooldown, 0);
        set_speed(t_, c.speed);
        control();
        EXPECT_EQ(launches, std::vector<uint32_t>{c.launch}) << c.speed;
    }
    calls_.on("func_80292288").effect({});
}

TEST_F(VehicleType10Test, TheLiftRisesOnItsCurveWhileHeldAndRunsFreeAfterTwentyThreeFrames) {
    push_drive(60);
    control();
    EXPECT_EQ(read_u8(rdram(), kLiftRunning), 1);
    EXPECT_FLOAT_EQ(lift_shown(), 44.0f);
    control();
    EXPECT_FLOAT_EQ(lift_shown(), 103.0f);
    for (int frame = 0; frame < 30; ++frame) control();
    EXPECT_EQ(read_u16(rdram(), kLiftHold), 23);
    // Released it flies on and comes down; no bounce with a wheel in the air.
    push_drive(0);
    set_contact_state(t_, 0, 1);
    int frames = 0;
    while (read_u8(rdram(), kLiftRunning) != 0 && frames < 200) {
        control();
        ++frames;
    }
    EXPECT_LT(frames, 200);
    EXPECT_FLOAT_EQ(lift_shown(), 0.0f);
}

TEST_F(VehicleType10Test, TheLiftBouncesOnLandingFasterThanSixty) {
    // A launch at 60 lands after four frames: h(3) = 36, h(4) = -16, a fall of 52: no bounce.
    push_drive(60);
    control();
    push_drive(0);
    int frames = 1;
    while (read_u8(rdram(), kLiftRunning) != 0 && frames < 50) {
        control();
        ++frames;
    }
    EXPECT_EQ(frames, 4);
    // Held a few frames the curve lands faster: the landing bounces at half the fall.
    push_drive(80);
    for (int frame = 0; frame < 4; ++frame) control();
    push_drive(0);
    std::vector<int32_t> times;
    bool bounced = false;
    for (int frame = 0; frame < 60 && read_u8(rdram(), kLiftRunning) != 0; ++frame) {
        const int32_t before = read_s32(rdram(), kLiftTime);
        control();
        if (read_s32(rdram(), kLiftTime) == 2 && before > 2) bounced = true;
    }
    EXPECT_TRUE(bounced);
    EXPECT_EQ(read_u8(rdram(), kLiftRunning), 0);
    // Near the band limit the drive input starts nothing.
    calls_.on("func_802A7CB0").returns(1);
    push_drive(80);
    control();
    EXPECT_EQ(read_u8(rdram(), kLiftRunning), 0);
}

TEST_F(VehicleType10Test, TheExitIsRefusedWhileTheLiftRuns) {
    t_.exit_check(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 1u);
    write_u8(rdram(), kLiftRunning, 1);
    t_.exit_check(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 0u);
    write_u8(rdram(), kLiftRunning, 0);
    set_contact_state(t_, 2, 1);
    t_.exit_check(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::v0), 0u);
}

TEST_F(VehicleType10Test, TheLeanStaysAtRestStandingAndWidensWithSpeed) {
    for (bool left : {true, false}) {
        set_flag(DrivingInput::kDpadLeft, left);
        set_flag(DrivingInput::kDpadRight, !left);
        set_speed(t_, 0);
        control();
        EXPECT_FLOAT_EQ(read_f32(rdram(), kLean), 0.5f) << left;
    }
    set_speed(t_, 280);
    set_flag(DrivingInput::kDpadLeft, true);  // left wins over right
    control();
    EXPECT_FLOAT_EQ(read_f32(rdram(), kLean), 0.4f);
    EXPECT_FLOAT_EQ(read_f32(rdram(), test::ModuleTest::channel(t_.channels, 3) + 4), 0.4f);
    for (uint32_t side : {0u, 1u}) {
        set_speed(t_, 140);
        ctx()->set_u32(reg::s2, side);
        func_802CB3C8(rdram(), ctx());
        EXPECT_FLOAT_EQ(ctx()->f32(freg::f0), side == 0 ? 0.25f : 0.75f);
    }
}

TEST_F(VehicleType10Test, TheTurnRateFollowsTheSpeedAndSixWithAWheelOff) {
    set_speed(t_, 200);
    t_.turn_rate(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::s3), 67);  // 200 / 3.0
    set_contact_state(t_, 1, 1);
    t_.turn_rate(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::s3), 33);
    set_speed(t_, -200);
    t_.turn_rate(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::s3), -33);
}

TEST_F(VehicleType10Test, EveryHitFramePlaysSoundTwelveAndRunsTheBisector) {
    hit_world_ = true;
    for (int frame = 0; frame < 3; ++frame) t_.driven(rdram(), ctx());
    EXPECT_EQ(sound_plays(), (std::vector<uint32_t>{12, 12, 12}));
    EXPECT_EQ(read_u8(rdram(), t_.deflected), 1);
    const std::vector<std::string> lines = recorded();
    const auto at = [&](const std::string& name) { return std::find(lines.begin(), lines.end(), name) - lines.begin(); };
    EXPECT_LT(at("func_8029A914()"), at("func_802A6F6C()"));
    EXPECT_LT(at("func_802A6F6C()"), at("func_802A70D8()"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "func_802BE77C()"), 3);
    sounds_->clear();
    hit_world_ = false;
    t_.driven(rdram(), ctx());
    EXPECT_TRUE(sound_plays().empty());
}

TEST_F(VehicleType10Test, InitClearsTheGunAndLiftAndSetsTheLevelStartByte) {
    gType10ProjectileCount.set(rdram(), 9);
    write_u8(rdram(), kLiftRunning, 1);
    write_f32(rdram(), kLean, 0.0f);
    ctx()->set_u32(reg::s2, kModel);
    t_.init(rdram(), ctx());
    EXPECT_EQ(gType10ProjectileCount.get(rdram()), 0);
    EXPECT_EQ(read_u8(rdram(), kLiftRunning), 0);
    EXPECT_FLOAT_EQ(read_f32(rdram(), kLean), 0.5f);
    EXPECT_EQ(read_u8(rdram(), 0x803F8B77), 50);
    EXPECT_EQ(gByte_80364A6B.get(rdram()), 1);
    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 3584);
    EXPECT_FALSE(called("func_802A6F00"));
    EXPECT_EQ(lines_with("func_80258230"), std::vector<std::string>{test::call_line("func_80258230", {10, 100, 45, 45})});
}

TEST_F(VehicleType10Test, EnterStartsTheEngineBeforeItsChannels) {
    t_.enter(rdram(), ctx());
    const std::vector<std::string> golden = {
        "pitch(0)",
        "speed(1, 0)", "direction(1, 0)", "mode(1, 0)", "start(1, 0xFFFFFFFF)",
        "speed(2, 0)", "direction(2, 0)", "mode(2, 1)", "start(2, 0xFFFFFFFF)",
        "speed(3, 0)", "direction(3, 0)", "mode(3, 1)", "start(3, 0xFFFFFFFF)",
        "speed(4, 8)", "direction(4, 0)", "mode(4, 0)", "sub_part(4, 1, 1)",
        "speed(5, 8)", "direction(5, 0)", "mode(5, 0)", "sub_part(5, 1, 1)",
    };
    EXPECT_TRUE(test::same_calls(notes(), golden));
    EXPECT_EQ(sound_plays(), std::vector<uint32_t>{148});
}

TEST_F(VehicleType10Test, TheSkidMarkIsOneLineBehind) {
    write_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch, 1);
    t_.marks(rdram(), ctx());
    const uint32_t m800 = static_cast<uint32_t>(-800);
    EXPECT_EQ(lines_with("func_8027BE7C"),
              std::vector<std::string>{test::call_line("func_8027BE7C", {3, 0, 0, m800, 0, m800, 0, 0, 0, 5, 40, 0, 1})});
}

}  // namespace
}  // namespace qv
