// Vehicle type 5: the lean and its bound, the bounce that locks nothing,
// the collision sound, the view frames, the skid screen effect and marks,
// the grip, the stationary pass of play state 64 and the view reference.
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

constexpr uint32_t kLean = 0x803EEB54, kGrip = 0x803EEB58, kViewReference = 0x803EEB5C, kSteer = 0x803EEB5F;

class VehicleType5Test : public test::GroundVehicleTest {
protected:
    const test::GroundVehicleType& t_ = test::ground_vehicle_type(5);
    VehicleType5Test() {
        for (const char* name : {"func_802AC284", "func_802AC2A4", "func_802794A4"}) calls_.on(name);
        calls_.on("func_802794F0").effect([this](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::v0, effect_on_); });
        drive_on_fakes();
        calls_.on("func_8029AA10").effect([this](uint8_t* ram, GuestCpuContext*) {
            write_u8(ram, 0x803A7425, hit_world_ ? 1 : 0);
        });
        place(t_, 0, 0, 0);
    }
    float bound(int16_t speed, uint32_t side) {
        set_speed(t_, speed);
        ctx()->set_u32(reg::s2, side);
        func_802B71DC(rdram(), ctx());
        return ctx()->f32(freg::f0);
    }
    uint32_t view_frame() {
        calls_.clear();
        t_.control(rdram(), ctx());
        const std::vector<std::string> keys = lines_with("kkey(0x802C2208");
        EXPECT_EQ(keys.size(), 1u);
        const std::string& line = keys.front();
        const size_t from = line.find(", ") + 2;
        return static_cast<uint32_t>(std::stoul(line.substr(from, line.rfind(", ") - from), nullptr, 0));
    }
    bool hit_world_ = false;
    uint32_t effect_on_ = 0;
};

TEST_F(VehicleType5Test, TheLeanBoundWidensWithTheSpeed) {
    struct Case {
        int16_t speed;
        float low, high;
    };
    for (const Case& c : {Case{0, 0.5f, 0.5f}, Case{120, 0.25f, 0.75f}, Case{-120, 0.25f, 0.75f}, Case{240, 0.0f, 1.0f},
                          Case{480, -0.5f, 1.5f}}) {
        EXPECT_FLOAT_EQ(bound(c.speed, 0), c.low) << c.speed;
        EXPECT_FLOAT_EQ(bound(c.speed, 1), c.high) << c.speed;
    }
    // At rest the D-pad does not move the lean; at 240 it runs up to 1.0.
    set_speed(t_, 0);
    write_f32(rdram(), kLean, 0.5f);
    set_flag(DrivingInput::kDpadLeft, true);
    t_.control(rdram(), ctx());
    EXPECT_FLOAT_EQ(read_f32(rdram(), kLean), 0.5f);
    set_flag(DrivingInput::kDpadLeft, false);
    set_flag(DrivingInput::kDpadRight, true);
    set_speed(t_, 240);
    write_f32(rdram(), kLean, 0.98f);
    t_.control(rdram(), ctx());
    EXPECT_FLOAT_EQ(read_f32(rdram(), kLean), 1.0f);
    EXPECT_FLOAT_EQ(read_f32(rdram(), test::ModuleTest::channel(t_.channels, 5) + 4), 1.0f);
    // Released, it drifts back toward rest.
    set_flag(DrivingInput::kDpadRight, false);
    t_.control(rdram(), ctx());
    EXPECT_FLOAT_EQ(read_f32(rdram(), kLean), 0.98f);
}

TEST_F(VehicleType5Test, ABuildingHitHalvesAndReversesTheSpeedWithoutLockingTheThrottle) {
    struct Case {
        int16_t before, after;
    };
    for (const Case& c : {Case{30, -40}, Case{-30, 40}, Case{100, -50}, Case{101, -51}, Case{-101, 50}, Case{0, -40}}) {
        write_s32(rdram(), t_.x, 5000);
        set_speed(t_, c.before);
        hit_building_ = true;
        t_.driven(rdram(), ctx());
        EXPECT_EQ(speed(t_), c.after) << c.before;
        EXPECT_EQ(read_s32(rdram(), t_.x), 5000);  // back at the frame's start
        EXPECT_EQ(read_u8(rdram(), t_.deflected), 0);
        hit_building_ = false;
        calls_.clear();
        t_.driven(rdram(), ctx());
        EXPECT_TRUE(called("func_802A7834")) << c.before;  // the drive input step runs at once
    }
    EXPECT_FALSE(called("func_802A785C"));
}

TEST_F(VehicleType5Test, AWorldHitPlaysSoundTwelveAtTheFramesEndAndABuildingHitNothing) {
    hit_world_ = true;
    t_.driven(rdram(), ctx());
    EXPECT_EQ(sound_plays(), std::vector<uint32_t>{12});
    const std::vector<std::string> lines = calls_.lines();
    EXPECT_EQ(lines.back(), "func_802AC2A4()");
    EXPECT_EQ(read_u8(rdram(), t_.deflected), 1);
    sounds_->clear();
    hit_world_ = false;
    hit_building_ = true;
    t_.driven(rdram(), ctx());
    hit_building_ = false;
    t_.driven(rdram(), ctx());
    EXPECT_TRUE(sound_plays().empty());
}

TEST_F(VehicleType5Test, ViewFramesFollowTheAngleToTheCamera) {
    gCameraYaw.set(rdram(), 0.0f);
    write_u16(rdram(), kViewReference, 1000);
    struct Case {
        uint16_t heading;
        uint32_t frame;
    };
    for (const Case& c : {Case{1000, 0}, Case{1084, 0}, Case{1085, 1}, Case{3047, 24}, Case{3048, 0}, Case{999, 24},
                          Case{3100, 0}}) {
        write_u16(rdram(), t_.motion + VehicleMotion::kHeading, c.heading);
        EXPECT_EQ(view_frame(), c.frame) << c.heading;
    }
    // A quarter turn of the camera counts like a quarter turn of the heading.
    gCameraYaw.set(rdram(), 90.0f);
    write_u16(rdram(), t_.motion + VehicleMotion::kHeading, 1000 - 1024 + 4096 - 1);
    EXPECT_EQ(view_frame(), 0u);
    write_u16(rdram(), t_.motion + VehicleMotion::kHeading, 1000 - 1024 + 85);
    EXPECT_EQ(view_frame(), 1u);
}

TEST_F(VehicleType5Test, InitTakesTheViewReferenceFromTheHeadingAndTheCamera) {
    struct Case {
        float yaw;
        uint16_t heading, reference;
    };
    uint32_t registered_a1 = 0;
    calls_.on("func_802A1388").effect([&](uint8_t*, GuestCpuContext* ctx) { registered_a1 = ctx->u32(reg::a1); });
    for (const Case& c : {Case{0.0f, 1024, 1024}, Case{90.0f, 1024, 2048}, Case{90.0f, 3500, 429},
                          Case{45.1f, 0, 513}}) {
        gCameraYaw.set(rdram(), c.yaw);
        ctx()->set_u32(reg::s1, c.heading);
        ctx()->set_u32(reg::s2, kModel);
        registered_a1 = 0;
        t_.init(rdram(), ctx());
        EXPECT_EQ(read_u16(rdram(), kViewReference), c.reference) << c.yaw << " " << c.heading;
        EXPECT_EQ(registered_a1, 1u);
        EXPECT_EQ(read_u8(rdram(), kSteer), 50);
        EXPECT_FLOAT_EQ(read_f32(rdram(), kLean), 0.5f);
    }
}

TEST_F(VehicleType5Test, TheSkidScreenEffectStartsAndEndsWithTheSkidLatch) {
    write_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch, 1);
    effect_on_ = 0;
    t_.driven(rdram(), ctx());
    EXPECT_EQ(lines_with("func_80278EB0"), std::vector<std::string>{"func_80278EB0(6, 0x3E800000, 0x64)"});
    EXPECT_FALSE(called("func_802794A4"));
    calls_.clear();
    effect_on_ = 1;  // already running: not started again
    t_.driven(rdram(), ctx());
    EXPECT_TRUE(lines_with("func_80278EB0").empty());
    write_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch, 0);
    t_.driven(rdram(), ctx());
    EXPECT_TRUE(called("func_802794A4"));
    EXPECT_TRUE(lines_with("func_80278EB0").empty());
}

TEST_F(VehicleType5Test, SkidMarksAreStrongerOnTheLeaningSide) {
    struct Case {
        float lean;
        uint32_t p, q;
    };
    const uint32_t m400 = static_cast<uint32_t>(-400);
    write_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch, 1);
    for (const Case& c : {Case{0.5f, 40, 40}, Case{0.0f, 20, 60}, Case{1.0f, 60, 20}, Case{0.75f, 50, 30},
                          Case{0.4f, 36, 44}}) {
        calls_.clear();
        write_f32(rdram(), kLean, c.lean);
        t_.marks(rdram(), ctx());
        EXPECT_EQ(lines_with("func_8027BE7C"),
                  std::vector<std::string>{test::call_line("func_8027BE7C", {3, 0, 400, m400, m400, m400, 0, 0, 0, 5,
                                                                             c.p, c.q, 0})})
            << c.lean;
    }
    write_u8(rdram(), t_.motion + VehicleMotion::kSkidLatch, 0);
    calls_.clear();
    t_.marks(rdram(), ctx());
    EXPECT_TRUE(lines_with("func_8027BE7C").empty());
}

TEST_F(VehicleType5Test, InPlayStateSixtyFourBuildingsGoThroughTheStationaryPassOnly) {
    gLevelKind.set(rdram(), 64);
    for (bool world : {false, true}) {
        calls_.clear();
        hit_world_ = world;
        t_.driven(rdram(), ctx());
        EXPECT_FALSE(called("func_802BE77C")) << world;
        EXPECT_TRUE(called("func_802AC2A4"));
    }
    gLevelKind.set(rdram(), 0);
    calls_.clear();
    hit_world_ = false;
    uint32_t owner = 0, ignore = 0, type = 0;
    calls_.on("func_802AC2A4").effect([&](uint8_t* ram, GuestCpuContext* c) {
        owner = gHitListOwner.get(ram);
        ignore = c->u32(reg::a1);
        type = c->u32(reg::t8);
    });
    t_.driven(rdram(), ctx());
    EXPECT_TRUE(called("func_802BE77C"));
    EXPECT_EQ(owner, t_.channels);
    EXPECT_EQ(ignore, 0x80305D20u);
    EXPECT_EQ(type, 5u);
}

TEST_F(VehicleType5Test, TheDrivenFrameRunsInOrder) {
    set_speed(t_, 28);
    write_f32(rdram(), kLean, 0.5f);
    write_f32(rdram(), 0x803EEB50, 0.5f);
    write_u8(rdram(), kSteer, 50);
    t_.driven(rdram(), ctx());
    const std::vector<std::string> golden = {
        "func_802ABD54()", "func_802A75DC()",
        "kkey(0x802C2208, 0, 0)", "kkey(0x802C226C, 0, 0)", "key(5, 0, 0.5)", "func_802A7CB0()", "key(4, 0, 0.5)",
        "direction(1, 0)", "speed(1, 2)", "pitch(2)", "key(2, 0, 0.5)",
        "func_802A7834()", "func_802A7FD8()", "func_802A83B8()", "func_802A843C()", "func_802A860C()",
        "func_802A8768()", "func_8029E558()", "func_802794A4()", "func_802AC284()", "func_802AA764()",
        "func_8029C454()", "func_802ABBEC()", "func_8029A800()", "func_8029C52C()", "func_8029AA10()",
        "func_802BE77C()", "func_802A133C()", "func_802AC2A4()",
    };
    EXPECT_TRUE(test::same_calls(recorded(), golden));
    EXPECT_EQ(read_u8(rdram(), kSteer), 50);
}

TEST_F(VehicleType5Test, GripTurnRateAndGroundParameters) {
    for (bool trigger : {false, true}) {
        set_flag(DrivingInput::kR, trigger);
        t_.ground_parameters(rdram(), ctx());
        EXPECT_EQ(read_u16(rdram(), kGrip), trigger ? 3200 : 9000);
    }
    EXPECT_FLOAT_EQ(gGravity.get(rdram()), -5.0f);
    EXPECT_EQ(gLandingThreshold.get(rdram()), 60);
    EXPECT_EQ(gBounceDivisor.get(rdram()), 2);
    set_speed(t_, -90);
    t_.turn_rate(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::s3), -22);  // -90 / 4.0 rounds to even
    set_contact_state(t_, 0, 1);
    t_.turn_rate(rdram(), ctx());
    EXPECT_EQ(ctx()->s32(reg::s3), -15);
}

}  // namespace
}  // namespace qv
