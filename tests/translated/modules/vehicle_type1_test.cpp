// Vehicle type 1: init, enter, firing, elevation, aim, exit check, turn rate
// and snapshots, with the shared routines recorded and the channels in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/module_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/modules/module_layout.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::modules_vehicle_type1_test {
namespace {

using Type1Instance::kLayout;
constexpr uint32_t kTable = 0x803ED840;
constexpr uint32_t kMotion = 0x803EDB40;

class VehicleType1Test : public test::ModuleTest {
protected:
    VehicleType1Test() {
        seed_floats(0x8030D8A0, {0.5f, 455.0f, 10.0f});  // deflection factor, aim divisor, turn divisor
        write_u32(rdram(), kLayout.model, kModel);
    }
    void control_step() { func_802B07DC(rdram(), ctx()); }
    void set_flag(uint32_t flag, bool held) { write_u8(rdram(), InputState::field(flag), held ? 1 : 0); }
    void set_speed(int16_t speed) { write_s16(rdram(), kMotion + VehicleMotion::kSpeed, speed); }
    uint8_t elevation() { return read_u8(rdram(), Type1Instance::kElevation); }
    std::vector<std::string> sound_plays() {
        std::vector<std::string> plays;
        for (const std::string& e : sounds_->events()) {
            if (e.rfind("play", 0) == 0) plays.push_back(e.substr(0, e.find(')') + 1));
        }
        return plays;
    }
};

TEST_F(VehicleType1Test, InitTakesItsBuffersRegistersAndSettles) {
    uint32_t box_scale = 0, box_type = 99;
    calls_.on("func_8029C354").effect([&](uint8_t*, GuestCpuContext* c) {
        box_scale = c->u32(reg::t3);
        box_type = c->u32(reg::t0);
    });
    uint32_t registered_a1 = 99, registered_type = 99;
    calls_.on("func_802A1388").effect([&](uint8_t*, GuestCpuContext* c) {
        registered_type = c->u32(reg::a0);
        registered_a1 = c->u32(reg::a1);
    });
    uint8_t initialising = 0;
    calls_.on("func_802ABD54").effect([&](uint8_t* ram, GuestCpuContext*) {
        initialising = read_u8(ram, kMotion + VehicleMotion::kModuleByte154);
    });
    ctx()->set_u32(reg::t7, 1000);
    ctx()->set_u32(reg::s3, 2000);
    ctx()->set_u32(reg::s0, 3000);
    ctx()->set_u32(reg::s1, 1024);
    ctx()->set_u32(reg::s2, kModel);
    func_802AFC60(rdram(), ctx());

    EXPECT_EQ(gHeapTop.get(rdram()), kHeap + 4096);
    EXPECT_EQ(read_u32(rdram(), kLayout.buffer1()), kHeap);
    EXPECT_EQ(read_u32(rdram(), kLayout.buffer2()), kHeap + 2048);
    EXPECT_EQ(registered_type, 1u);
    EXPECT_EQ(registered_a1, 0u);
    EXPECT_EQ(box_type, 1u);
    EXPECT_EQ(box_scale, 7000u);
    EXPECT_EQ(lines_with("func_80258230"), (std::vector<std::string>{"func_80258230(1, 0x96, 0x3C, 0x3C)"}));
    EXPECT_EQ(read_u8(rdram(), 0x80364A6D), 1);
    EXPECT_EQ(initialising, 1);  // the one update inside the init
    EXPECT_EQ(read_u8(rdram(), kMotion + VehicleMotion::kModuleByte154), 0);
    EXPECT_EQ(elevation(), 50);
    EXPECT_EQ(read_s32(rdram(), kLayout.y()), 2000);
    EXPECT_EQ(read_u16(rdram(), kMotion + VehicleMotion::kFollowAngle), 1024);
    std::vector<int16_t> offsets;
    for (uint32_t i = 0; i < 12; ++i) offsets.push_back(read_s16(rdram(), kMotion + VehicleMotion::kInnerOffsets + 2 * i));
    EXPECT_EQ(offsets, (std::vector<int16_t>{360, 360, -360, 360, 360, -360, 380, 380, -380, 380, 380, -380}));
    EXPECT_EQ(read_s16(rdram(), kMotion + VehicleMotion::band(4) + VehicleMotion::kBandHigh), 220);
    // The first pose goes into both buffers, then the matrix copy.
    const std::vector<std::string> tail = lines_with("func_802AA838");
    EXPECT_EQ(tail.size(), 1u);
    EXPECT_TRUE(calls_.lines().back() == "func_802AA838()");
}

TEST_F(VehicleType1Test, EnterSetsTheCameraAndStartsTheEngine) {
    func_802AFFD4(rdram(), ctx());
    EXPECT_EQ(gCameraDistance.get(rdram()), 3400);
    EXPECT_EQ(gCameraHeightOffset.get(rdram()), 300);
    EXPECT_EQ(sound_plays(), (std::vector<std::string>{"play(54)"}));
    EXPECT_TRUE(running(kTable, 1) && running(kTable, 2) && running(kTable, 3));
    EXPECT_FALSE(running(kTable, 5));
    EXPECT_EQ(read_u8(rdram(), test::ModuleTest::channel(kTable, 5) + 20), 7);
}

TEST_F(VehicleType1Test, WithoutRoundsTheTriggersDoNothing) {
    set_flag(DrivingInput::kL, true);
    set_flag(DrivingInput::kR, true);
    for (int frame = 0; frame < 3; ++frame) control_step();
    EXPECT_FALSE(running(kTable, 5));
    EXPECT_TRUE(sound_plays().empty());
    EXPECT_EQ(read_s16(rdram(), Type1Instance::kRounds), 0);
}

TEST_F(VehicleType1Test, AShotWaitsForTheActionAndTheCooldown) {
    write_s16(rdram(), Type1Instance::kRounds, 10);
    set_flag(DrivingInput::kL, true);
    control_step();
    EXPECT_EQ(lines_with("start(5"), (std::vector<std::string>{"start(5, 2)"}));
    EXPECT_EQ(read_u8(rdram(), Type1Instance::kCooldown), 10);
    EXPECT_EQ(read_s16(rdram(), Type1Instance::kRounds), 9);
    EXPECT_EQ(sound_plays(), (std::vector<std::string>{"play(55)"}));

    // The action ends at once; the cooldown still holds the next shot for 10 frames.
    set_running(kTable, 5, false);
    for (int frame = 0; frame < 10; ++frame) control_step();
    EXPECT_EQ(read_s16(rdram(), Type1Instance::kRounds), 9);
    // With the action still running the next shot waits too.
    set_running(kTable, 5, true);
    control_step();
    EXPECT_EQ(read_s16(rdram(), Type1Instance::kRounds), 9);
    set_running(kTable, 5, false);
    control_step();
    EXPECT_EQ(read_s16(rdram(), Type1Instance::kRounds), 8);
    EXPECT_EQ(sound_plays(), (std::vector<std::string>{"play(55)", "play(55)"}));
}

TEST_F(VehicleType1Test, ElevationFollowsTheDpadAndRelaxesToFifty) {
    struct Case {
        uint8_t start;
        bool left, right;
        int frames;
        uint8_t end;
    };
    for (const Case& c : {Case{50, true, false, 12, 0}, Case{3, true, false, 1, 0}, Case{50, false, true, 12, 100},
                          Case{98, false, true, 1, 100}, Case{100, false, false, 20, 50}, Case{0, false, false, 20, 50},
                          Case{53, false, false, 1, 50}, Case{47, false, false, 1, 50}, Case{50, true, true, 1, 45}}) {
        write_u8(rdram(), Type1Instance::kElevation, c.start);
        set_flag(InputState::kButtonFlags + 0, c.left);
        set_flag(InputState::kButtonFlags + 1, c.right);
        for (int frame = 0; frame < c.frames; ++frame) control_step();
        EXPECT_EQ(elevation(), c.end) << int{c.start} << " " << c.left << c.right;
    }
    calls_.clear();
    write_u8(rdram(), Type1Instance::kElevation, 70);
    set_flag(InputState::kButtonFlags + 0, false);
    set_flag(InputState::kButtonFlags + 1, false);
    control_step();
    EXPECT_EQ(lines_with("key(3"), (std::vector<std::string>{"key(3, 0, 0.65)"}));
}

TEST_F(VehicleType1Test, TheUpperPartChangesKeyAtEachThirdOfTheAim) {
    struct Case {
        int16_t aim;  // gCameraHeading; a = aim + 2048, less 4095 above 4095
        uint32_t key;
        float phase;  // the remainder over the f32 at 0x8030D8A4 (455 here)
    };
    for (const Case& c : {Case{3411, 0, 1364 / 455.0f}, Case{3412, 1, 0.0f}, Case{681, 1, 1364 / 455.0f},
                          Case{682, 2, 0.0f}, Case{2047, 2, 0.0f}, Case{2048, 0, 1 / 455.0f}}) {
        calls_.clear();
        gCameraHeading.set(rdram(), c.aim);
        control_step();
        EXPECT_EQ(read_u8(rdram(), test::ModuleTest::channel(kTable, 2) + 19), c.key) << c.aim;
        EXPECT_EQ(read_f32(rdram(), test::ModuleTest::channel(kTable, 2) + 4), c.phase) << c.aim;
    }
}

TEST_F(VehicleType1Test, RunningGearAndEnginePitchFollowTheSpeed) {
    gEngineSoundHandle.set(rdram(), test::FakeSoundPlayer::kPool);
    set_speed(-150);
    control_step();
    EXPECT_EQ(read_u8(rdram(), test::ModuleTest::channel(kTable, 1) + 17), 1);
    EXPECT_EQ(read_u8(rdram(), test::ModuleTest::channel(kTable, 1) + 20), 10);
    EXPECT_EQ(gEngineSoundLevel.get(rdram()), 10);
}

TEST_F(VehicleType1Test, ExitIsRefusedWhileFiringOrOffTheGround) {
    struct Case {
        bool firing;
        int airborne_point;  // -1: all on the ground
        uint32_t answer;
    };
    for (const Case& c : {Case{false, -1, 1}, Case{true, -1, 0}, Case{false, 0, 0}, Case{false, 1, 0},
                          Case{false, 2, 0}}) {
        set_running(kTable, 5, c.firing);
        for (uint32_t p = 0; p < 3; ++p) {
            write_u8(rdram(), kMotion + VehicleMotion::kContactState + p, static_cast<int>(p) == c.airborne_point);
        }
        func_802B01DC(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::v0), c.answer) << c.firing << " " << c.airborne_point;
    }
}

TEST_F(VehicleType1Test, TurnRateIsTheSpeedOverTheDivisorAndZeroWhenStopped) {
    struct Case {
        int16_t speed;
        int airborne;
        int32_t rate;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{0, 1, 0}, Case{100, 0, 10}, Case{-100, 0, -10}, Case{25, 0, 2},
                          Case{35, 0, 4}, Case{100, 1, 17}, Case{9, 1, 2}}) {
        set_speed(c.speed);
        write_u8(rdram(), kMotion + VehicleMotion::kContactState + 1, static_cast<uint8_t>(c.airborne));
        func_802B0C74(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::s3), c.rate) << c.speed << " " << c.airborne;
    }
}

TEST_F(VehicleType1Test, AStrikingShotRunsBackAndShakesTheCamera) {
    set_running(kTable, 5, true);
    GuestFake in_first_list("func_802BCD80", [](uint8_t*, GuestCpuContext* c) {
        c->set_u32(reg::v1, c->u32(reg::v0) == 5 ? 1 : 0);
    });
    func_802B0AAC(rdram(), ctx());
    EXPECT_EQ(read_u8(rdram(), test::ModuleTest::channel(kTable, 5) + 17), 1);
    EXPECT_EQ(lines_with("start(5"), (std::vector<std::string>{"start(5, 1)"}));
    EXPECT_EQ(gCameraShakeFrames.get(rdram()), 10);
    EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 600);
}

TEST_F(VehicleType1Test, DrivenUpdateRunsTheFrameInOrder) {
    set_speed(60);
    func_802B03F4(rdram(), ctx());
    const std::vector<std::string> golden = {
        "func_802ABD54()", "direction(1, 0)", "speed(1, 4)",
        "func_802A7834()", "func_802A7FD8()", "func_802A83B8()", "func_802A843C()", "func_802A860C()",
        "func_802A8768()", "func_8029E558()", "func_802AA764()", "func_8029C454()", "func_802ABBEC()",
        "func_8029A800()", "func_8029C52C()", "func_8029AA10()", "func_802BE77C()", "func_802A133C()",
    };
    std::vector<std::string> recorded;
    for (const std::string& line : calls_.lines()) {
        if (line.rfind("key(", 0) != 0) recorded.push_back(line);  // the aim and elevation keys, checked apart
    }
    EXPECT_TRUE(test::same_calls(recorded, golden));
    EXPECT_EQ(gHitListOwner.get(rdram()), kTable);
    EXPECT_EQ(gPlayerSpeed.get(rdram()), 60);
}

TEST_F(VehicleType1Test, AHitDeflectsAndKeepsTheNewHeading) {
    calls_.on("func_802BE77C").effect([](uint8_t* ram, GuestCpuContext*) { write_u8(ram, 0x803A7425, 1); });
    float factor = 0;
    calls_.on("func_802A71DC").effect([&](uint8_t*, GuestCpuContext* c) {
        factor = c->f32(freg::f0);
        c->set_u32(reg::a0, 777);
    });
    func_802B03F4(rdram(), ctx());
    EXPECT_EQ(factor, 0.5f);
    EXPECT_EQ(read_u8(rdram(), Type1Instance::kDeflected), 1);
    EXPECT_EQ(read_u16(rdram(), Type1Instance::kDeflectionHeading), 777);
    EXPECT_EQ(read_u16(rdram(), kMotion + VehicleMotion::kTravelDirection), 777);
    EXPECT_EQ(read_u16(rdram(), kMotion + VehicleMotion::kFollowAngle), 777);
    EXPECT_EQ(gPlayerHeading.get(rdram()), 777);
}

}  // namespace
}  // namespace qv::modules_vehicle_type1_test