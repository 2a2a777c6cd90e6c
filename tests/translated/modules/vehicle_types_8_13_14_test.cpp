// Vehicle types 8, 13 and 14: type 13's light frames, the skid puffs of each
// type, the engine pitch, the ground parameters, turn rate and enter.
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

constexpr uint32_t kLightCounter = 0x803F8F45;

class PlainTypesTest : public test::GroundVehicleTest {
protected:
    std::vector<std::string> lines_of(const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& line : notes()) {
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        }
        return found;
    }
};

TEST_F(PlainTypesTest, TypeThirteensLightsCycleWhileLOrRIsHeld) {
    const test::GroundVehicleType& t = test::ground_vehicle_type(13);
    auto frames = [this] {
        std::vector<uint32_t> found;
        for (const std::string& line : lines_of("kkey(0x802C2324, ")) {
            found.push_back(static_cast<uint32_t>(std::stoul(line.substr(17))));
            EXPECT_EQ(line.substr(line.size() - 4), ", 0)");
        }
        return found;
    };
    set_flag(DrivingInput::kL, true);
    for (int frame = 0; frame < 30; ++frame) t.control(rdram(), ctx());
    const std::vector<uint32_t> held = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 1, 1,
                                        2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 1, 1, 2, 2, 3};
    EXPECT_EQ(frames(), held);
    calls_.clear();
    set_flag(DrivingInput::kL, false);
    t.control(rdram(), ctx());
    EXPECT_EQ(frames(), std::vector<uint32_t>{0});
    EXPECT_EQ(read_u8(rdram(), kLightCounter), 0);
    // R counts too, and both keys get the frame.
    calls_.clear();
    set_flag(DrivingInput::kR, true);
    t.control(rdram(), ctx());
    t.control(rdram(), ctx());
    EXPECT_EQ(lines_of("kkey"), (std::vector<std::string>{"kkey(0x802C2324, 0, 0)", "kkey(0x802C2348, 0, 0)",
                                                          "kkey(0x802C2324, 1, 0)", "kkey(0x802C2348, 1, 0)"}));
    // Types 8 and 14 have no lights.
    calls_.clear();
    test::ground_vehicle_type(8).control(rdram(), ctx());
    test::ground_vehicle_type(14).control(rdram(), ctx());
    EXPECT_TRUE(lines_of("kkey").empty());
}

TEST_F(PlainTypesTest, ASkidStepStartsEachTypesPuffsUnlessFifteenSlotsAreUsed) {
    struct Case {
        uint8_t type;
        uint32_t used;
        std::vector<uint32_t> puffs;  // point * 1000000 + size
    };
    const std::vector<uint32_t> four = {1170000, 2170000, 3120000, 4120000};
    const std::vector<uint32_t> two = {1170000, 2170000};
    for (const Case& c : {Case{8, 0, four}, Case{8, 14, four}, Case{8, 15, {}}, Case{13, 0, two}, Case{13, 15, {}},
                          Case{14, 14, two}, Case{14, 16, {}}}) {
        const test::GroundVehicleType& t = test::ground_vehicle_type(c.type);
        std::vector<uint32_t> puffs;
        calls_.on("func_802A6274").effect([&](uint8_t*, GuestCpuContext* ctx) {
            puffs.push_back(ctx->u32(reg::t4) * 1000000 + ctx->u32(reg::t1));
            EXPECT_EQ(ctx->u32(reg::t3), c.type);
            EXPECT_EQ(ctx->u32(reg::t0), 0x802C2954u);
            EXPECT_EQ(ctx->u32(reg::a3) + ctx->u32(reg::t2) + ctx->u32(reg::t5) + ctx->u32(reg::s5), 4u);
        });
        used_slots_ = c.used;
        write_u8(rdram(), t.puff_countdown, 0);
        write_u8(rdram(), t.motion + VehicleMotion::kSkidLatch, 1);
        t.control(rdram(), ctx());
        EXPECT_EQ(puffs, c.puffs) << int{c.type} << " with " << c.used;
        EXPECT_EQ(read_u8(rdram(), t.puff_countdown), 1);
        // The next step only counts down.
        puffs.clear();
        t.control(rdram(), ctx());
        EXPECT_TRUE(puffs.empty());
        EXPECT_EQ(read_u8(rdram(), t.puff_countdown), 0);
        write_u8(rdram(), t.motion + VehicleMotion::kSkidLatch, 0);
    }
}

TEST_F(PlainTypesTest, MarksLieAtTheSamePointsForEachType) {
    for (uint8_t type : {8, 13, 14}) {
        const test::GroundVehicleType& t = test::ground_vehicle_type(type);
        calls_.clear();
        write_u8(rdram(), t.motion + VehicleMotion::kSkidLatch, 1);
        write_u32(rdram(), t.motion + 28, 77);
        write_s32(rdram(), t.x, 11);
        write_s32(rdram(), t.x + 8, 22);
        write_u16(rdram(), t.motion + VehicleMotion::kTravelDirection, 33);
        t.control(rdram(), ctx());
        const uint32_t m400 = static_cast<uint32_t>(-400);
        EXPECT_EQ(lines_with("func_8027BE7C"),
                  std::vector<std::string>{test::call_line("func_8027BE7C",
                                                           {3, 77, 250, m400, m400, m400, 11, 22, 33, 3, 50, 50, 0})})
            << int{type};
        write_u8(rdram(), t.motion + VehicleMotion::kSkidLatch, 0);
    }
}

TEST_F(PlainTypesTest, EnginePitchIsTheSpeedOverThirtyTwo) {
    for (uint8_t type : {8, 13, 14}) {
        const test::GroundVehicleType& t = test::ground_vehicle_type(type);
        for (int16_t v : {100, -100}) {
            calls_.clear();
            set_speed(t, v);
            t.control(rdram(), ctx());
            EXPECT_EQ(lines_of("pitch"), std::vector<std::string>{"pitch(3)"}) << int{type} << " " << v;
        }
        calls_.clear();
        set_speed(t, 31);
        t.control(rdram(), ctx());
        EXPECT_EQ(lines_of("pitch"), std::vector<std::string>{"pitch(0)"});
    }
}

TEST_F(PlainTypesTest, GroundParametersOfEachType) {
    struct Case {
        uint8_t type;
        uint8_t step_limit, step_divisor;
    };
    for (const Case& c : {Case{8, 60, 3}, Case{13, 150, 6}, Case{14, 60, 3}, Case{15, 60, 3}}) {
        gLandingThreshold.set(rdram(), 0);
        gBounceDivisor.set(rdram(), 0);
        test::ground_vehicle_type(c.type).ground_parameters(rdram(), ctx());
        EXPECT_EQ(gLandingThreshold.get(rdram()), c.step_limit) << int{c.type};
        EXPECT_EQ(gBounceDivisor.get(rdram()), c.step_divisor) << int{c.type};
        EXPECT_FLOAT_EQ(gGravity.get(rdram()), -10.0f);
    }
}

TEST_F(PlainTypesTest, TheTurnRateFollowsTheSpeedOverTheTypesDivisor) {
    struct Case {
        uint8_t type;
        int16_t speed;
        int airborne;  // -1: on the ground
        int32_t rate;
    };
    // Divisors on the ground: type 8 9.0, type 13 7.0, type 14 8.0, type 15 5.0; off it 11.0.
    for (const Case& c : {Case{8, 90, -1, 10}, Case{8, -90, -1, -10}, Case{8, 40, -1, 4}, Case{8, 110, 0, 10},
                          Case{13, 35, -1, 5}, Case{13, 77, 2, 7}, Case{14, 20, -1, 2}, Case{14, 12, -1, 2},
                          Case{14, 0, 1, 0}, Case{15, 12, -1, 2}, Case{15, 121, 1, 11}, Case{15, -33, 2, -3},
                          Case{15, 55, 1, 5}, Case{8, 99, 1, 9}}) {
        const test::GroundVehicleType& t = test::ground_vehicle_type(c.type);
        for (uint32_t p = 0; p < 3; ++p) set_contact_state(t, p, static_cast<int>(p) == c.airborne ? 1 : 0);
        set_speed(t, c.speed);
        t.turn_rate(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::s3), c.rate) << int{c.type} << " " << c.speed << " " << c.airborne;
    }
}

TEST_F(PlainTypesTest, AZeroDivisorGivesTheDefinedConversion) {
    const test::GroundVehicleType& t = test::ground_vehicle_type(8);
    write_f32(rdram(), t.ground_divisor, 0.0f);
    for (int16_t v : {0, 5, -5}) {
        set_speed(t, v);
        t.turn_rate(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::s3), qv::round_w(static_cast<float>(v) / 0.0f)) << v;
    }
}

TEST_F(PlainTypesTest, EnterStartsEachTypesEngineAndOnlyTypeThirteensLights) {
    struct Case {
        uint8_t type;
        uint32_t sound;
        bool lights;
    };
    for (const Case& c : {Case{8, 206, false}, Case{13, 206, true}, Case{14, 123, false}}) {
        calls_.clear();
        sounds_->clear();
        const test::GroundVehicleType& t = test::ground_vehicle_type(c.type);
        write_u8(rdram(), t.motion + VehicleMotion::kSkidLatch, 1);
        t.enter(rdram(), ctx());
        EXPECT_EQ(read_u8(rdram(), t.motion + VehicleMotion::kSkidLatch), 0);
        std::vector<std::string> golden;
        if (c.lights) {
            for (uint32_t key : {0x802C2324u, 0x802C2348u}) {
                golden.insert(golden.end(),
                              {test::call_line("kspeed", {key, 0}), test::call_line("kdirection", {key, 0}),
                               test::call_line("kmode", {key, 0}), test::call_line("kstart", {key, 0xFFFFFFFF})});
            }
        }
        golden.push_back("pitch(0)");
        EXPECT_TRUE(test::same_calls(notes(), golden)) << int{c.type};
        EXPECT_EQ(sound_plays(), std::vector<uint32_t>{c.sound});
        EXPECT_EQ(gCameraDistance.get(rdram()), 3000);
        EXPECT_EQ(gCameraHeightOffset.get(rdram()), 1000);
    }
}

TEST_F(PlainTypesTest, TheDrivenUpdateUsesEachTypesGripBrakeAndDrag) {
    struct Case {
        uint8_t type;
        uint32_t grip;
        int32_t brake;
        float drag;
    };
    for (const Case& c : {Case{8, 6000, 16, 700.0f}, Case{13, 12000, 20, 700.0f}, Case{14, 20000, 25, 800.0f},
                          Case{15, 8000, 16, 500.0f}}) {
        const test::GroundVehicleType& t = test::ground_vehicle_type(c.type);
        uint32_t grip = 0, drag_type = 0;
        int32_t brake = 0;
        float drag = 0;
        calls_.on("func_802A7FD8").effect([&](uint8_t*, GuestCpuContext* ctx) { grip = ctx->u32(reg::t5); });
        calls_.on("func_802A7E70").effect([&](uint8_t*, GuestCpuContext* ctx) { brake = ctx->s32(reg::s2); });
        calls_.on("func_802A843C").effect([&](uint8_t*, GuestCpuContext* ctx) {
            drag = ctx->f32(freg::f2);
            drag_type = ctx->u32(reg::t7);
        });
        t.driven(rdram(), ctx());
        EXPECT_EQ(grip, c.grip) << int{c.type};
        EXPECT_EQ(brake, c.brake) << int{c.type};
        EXPECT_EQ(drag, c.drag) << int{c.type};
        EXPECT_EQ(drag_type, c.type);
    }
}

}  // namespace
}  // namespace qv
