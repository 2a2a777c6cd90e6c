#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/vehicle_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

class ThrottleTest : public test::VehicleTest {
protected:
    ThrottleTest() {
        seed_first_module_bands();
        write_u8(rdram(), field(VehicleMotion::kSurfaceClass), 1);
    }

    // The module's set-up of the throttle registers, with traction mode 4 (traction 4).
    void throttle_registers(int32_t brake) {
        ctx()->set_u32(reg::t6, field(VehicleMotion::kSpeed));
        ctx()->set_u32(reg::s1, field(VehicleMotion::kSpeedBands));
        ctx()->set_s32(reg::s2, brake);
        ctx()->set_u32(reg::s0, field(VehicleMotion::kContactState));
        ctx()->set_u32(reg::t7, 4);
    }

    // Newest heights of the three contact points.
    void seed_newest_heights(int32_t h0, int32_t h1, int32_t h2) {
        write_s32(rdram(), field(VehicleMotion::height_history(0)), h0);
        write_s32(rdram(), field(VehicleMotion::height_history(1)), h1);
        write_s32(rdram(), field(VehicleMotion::height_history(2)), h2);
    }

    void slope_step(uint32_t vehicle_type, float spacing) {
        ctx()->set_u32(reg::t6, field(VehicleMotion::kSpeed));
        ctx()->set_u32(reg::t8, 0);
        ctx()->set_u32(reg::s0, field(VehicleMotion::kContactState));
        ctx()->set_u32(reg::s7, field(VehicleMotion::kHeightHistory));
        ctx()->set_u32(reg::t7, vehicle_type);
        ctx()->set_f32(2, spacing);
        func_802A843C(rdram(), ctx());
    }
};

// One frame after another: the speed after each call of the routine.
TEST_F(ThrottleTest, SpeedFrameByFrame) {
    enum class Step { Throttle, Coast, Slope };
    struct Case {
        std::string what;
        Step step;
        int8_t stick_y;
        int32_t start;
        std::vector<int32_t> speeds;
        int32_t slope_difference = 0;  // for Step::Slope: H0 - H2, with H1 - H2 larger in magnitude
    };
    const Case cases[] = {
        // The forward target is (220 y) / 80: 220 for y 80, 110 for y 40; only a speed above it is left alone.
        {"full stick reaches 220", Step::Throttle, 80, 220, {228}},
        {"full stick above 220", Step::Throttle, 80, 221, {221}},
        {"half stick reaches 110", Step::Throttle, 40, 110, {122}},
        {"half stick above 110", Step::Throttle, 40, 111, {111}},
        // From 0 the first row (-180..0) matches first: its step 5 times the traction.
        {"start", Step::Throttle, 80, 0, {20, 40, 60, 80}},
        {"braking into reverse", Step::Throttle, -80, 50, {30, 10, -10, -30}},
        {"reverse target", Step::Throttle, -40, -89, {-109, -109}},
        {"coasting up", Step::Coast, 0, -5, {0}},
        {"coasting down", Step::Coast, 0, 12, {4, 0}},
        {"coasting with the stick held", Step::Coast, 20, 12, {12}},
        // m = round(d / 720 x -4): d -72 gives round(0.4) = 0, d -360 gives 2; then rolling resistance 1.
        {"slope -72", Step::Slope, 0, 100, {99}, -72},
        {"slope -360", Step::Slope, 0, 100, {101}, -360},
        {"slope 360", Step::Slope, 0, 100, {97}, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_stick(0, c.stick_y);
        set_speed(c.start);
        gLastSpeed.set(rdram(), 0);
        seed_newest_heights(c.slope_difference, 1000, 0);
        std::vector<int32_t> speeds;
        for (size_t frame = 0; frame < c.speeds.size(); ++frame) {
            switch (c.step) {
            case Step::Throttle:
                throttle_registers(20);
                func_802A785C(rdram(), ctx());
                EXPECT_EQ(ctx()->s32(reg::t4), speed());
                EXPECT_EQ(gLastSpeed.get(rdram()), speed());
                break;
            case Step::Coast: func_802A77D0(rdram(), ctx()); break;
            case Step::Slope: slope_step(1, 720.0f); break;
            }
            speeds.push_back(speed());
        }
        EXPECT_EQ(speeds, c.speeds);
    }
}

TEST_F(ThrottleTest, HandbrakeSlowZoneAndSurfaceRows) {
    struct Case {
        std::string what;
        int32_t start;
        int16_t last_speed;
        bool z_held;
        bool slow_zone;
        uint8_t surface;
        uint32_t traction_mode;
        uint8_t airborne;  // contact state of all three points
        int32_t expected;
    };
    const Case cases[] = {
        {"handbrake without a last speed", 50, 0, true, false, 1, 4, 0, 50},
        {"handbrake", 5, 5, true, false, 1, 4, 0, 0},
        {"handbrake reversing", -30, -30, true, false, 1, 4, 0, -10},
        // A slow zone halves the limits and drops two rows: 150 becomes 110, no row holds it, 6 off.
        {"slow zone", 150, 0, false, true, 1, 4, 0, 104},
        // Class 3 counts four rows; above the top one (100..180) the speed loses 6.
        {"above the surface's rows", 200, 0, false, false, 3, 4, 0, 194},
        {"traction 3 in the air", 0, 0, false, false, 1, 3, 1, 0},
        {"traction 2 in the air", 0, 0, false, false, 1, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_stick(0, 80);
        set_speed(c.start);
        gLastSpeed.set(rdram(), c.last_speed);
        set_held(DrivingInput::kZ, c.z_held);
        gSlowZone.set(rdram(), c.slow_zone ? 1 : 0);
        write_u8(rdram(), field(VehicleMotion::kSurfaceClass), c.surface);
        fill_guest(rdram(), field(VehicleMotion::kContactState), c.airborne, 3);
        throttle_registers(20);
        ctx()->set_u32(reg::t7, c.traction_mode);
        func_802A785C(rdram(), ctx());
        EXPECT_EQ(speed(), c.expected);
    }
}

TEST_F(ThrottleTest, SlowZoneSparesLevel34AndTheCarrierTypes) {
    gSlowZone.set(rdram(), 1);
    set_stick(0, -80);
    struct Case {
        int32_t level;
        uint8_t vehicle_type;
        bool clamped;
    };
    for (const Case& c : {Case{33, 0, true}, Case{34, 0, false}, Case{33, 11, false}, Case{33, 17, false},
                          Case{33, 18, false}, Case{33, 5, true}}) {
        SCOPED_TRACE(c.level * 100 + c.vehicle_type);
        gCurrentLevel.set(rdram(), c.level);
        gVehicleType.set(rdram(), c.vehicle_type);
        set_speed(-150);  // below half the reverse limit, -90
        throttle_registers(20);
        func_802A785C(rdram(), ctx());
        // Then row 0 (-180..0) accelerates the reverse by its step 5 times 4.
        EXPECT_EQ(speed(), (c.clamped ? -90 : -150) - 4 * 5);
    }
}

TEST_F(ThrottleTest, TriggerThrottleAcceleratesWithTractionFour) {
    set_stick(0, 0);
    set_held(DrivingInput::kL, false);
    set_held(DrivingInput::kR, true);
    set_speed(60);
    throttle_registers(20);
    lookup_guest_function(0x802A7B3C)(rdram(), ctx());
    EXPECT_EQ(speed(), 60 + 4 * 5);  // 60 ends row 1 and starts row 2: the earlier row counts
    EXPECT_EQ(ctx()->s32(reg::t3), 4);
    set_held(DrivingInput::kR, false);
    throttle_registers(20);
    lookup_guest_function(0x802A7B3C)(rdram(), ctx());
    EXPECT_EQ(speed(), 80);
    set_held(DrivingInput::kL, true);
    set_speed(-10);
    throttle_registers(20);
    lookup_guest_function(0x802A7B3C)(rdram(), ctx());
    EXPECT_EQ(speed(), 10);
}

TEST_F(ThrottleTest, TractionModes) {
    struct Case {
        uint32_t mode;
        uint8_t b0, b1, b2;
        int32_t traction;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 4}, {0, 0, 1, 0, 2}, {0, 1, 1, 0, 0}, {1, 1, 1, 0, 4}, {1, 0, 0, 1, 0}, {2, 0, 0, 0, 4},
        {2, 0, 1, 0, 3}, {2, 1, 1, 0, 2}, {2, 0, 1, 1, 1}, {4, 1, 1, 1, 4}, {3, 1, 1, 0, 4}, {3, 1, 1, 1, 0},
        {7, 0, 1, 1, 4},
    };
    for (const Case& c : cases) {
        seed_bytes(field(VehicleMotion::kContactState), {c.b0, c.b1, c.b2});
        ctx()->set_u32(reg::s0, field(VehicleMotion::kContactState));
        ctx()->set_u32(reg::t7, c.mode);
        func_802A7D68(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::t3), c.traction) << "mode " << c.mode << " states " << int{c.b0} << int{c.b1}
                                                    << int{c.b2};
    }
}

// Surface classes outside 1..6 stay within the five rows: the scan takes at
// most five and at least none, the limit test reads rows 0..4.
TEST_F(ThrottleTest, SurfaceClassesOutsideTheTableStayInsideIt) {
    // What follows the table, read as a sixth row, would hold every speed with step 9.
    seed_halves(field(VehicleMotion::kContactState), {static_cast<uint16_t>(-1000), 1000, 9});
    struct StepCase {
        uint8_t surface;
        int32_t speed;
        int32_t step;
        uint32_t rows_examined;
    };
    for (const StepCase& c : {StepCase{0, 230, 0, 5}, StepCase{0, 200, 2, 5}, StepCase{7, 50, 0, 0},
                              StepCase{8, 50, 0, 0}, StepCase{255, 50, 0, 0}, StepCase{5, 50, 5, 2}}) {
        SCOPED_TRACE(int{c.surface});
        write_u8(rdram(), field(VehicleMotion::kSurfaceClass), c.surface);
        ctx()->set_u32(reg::s1, field(VehicleMotion::kSpeedBands));
        ctx()->set_s32(reg::t2, c.speed);
        func_802A7C28(rdram(), ctx());
        EXPECT_EQ(ctx()->s32(reg::t4), c.step);
        EXPECT_EQ(ctx()->u32(reg::s1), field(VehicleMotion::kSpeedBands) + 6 * c.rows_examined);
    }

    struct LimitCase {
        uint8_t surface;
        int32_t speed;
        uint32_t near;
    };
    // The tolerance is 10: class 0 tests against row 4 (220), class 7 and up against row 0 (0).
    for (const LimitCase& c : {LimitCase{0, 215, 1}, LimitCase{1, 215, 1}, LimitCase{4, 95, 1}, LimitCase{7, 5, 1},
                               LimitCase{200, 5, 1}, LimitCase{7, 215, 0}, LimitCase{1, -175, 1}}) {
        SCOPED_TRACE(int{c.surface});
        write_u8(rdram(), field(VehicleMotion::kSurfaceClass), c.surface);
        set_speed(c.speed);
        ctx()->set_u32(reg::v1, 10);
        func_802A7CB0(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::v0), c.near);
    }
}

TEST_F(ThrottleTest, ClimbRatioAndTheClampOfTheSpeed) {
    seed_newest_heights(130, 0, 0);
    write_s32(rdram(), field(VehicleMotion::height_history(0)) + 4, 100);
    auto climb = [&] {
        ctx()->set_u32(reg::s0, field(VehicleMotion::kContactState));
        ctx()->set_u32(reg::s7, field(VehicleMotion::kHeightHistory));
        ctx()->set_u32(reg::t6, field(VehicleMotion::kSpeed));
        ctx()->set_u32(reg::t8, field(VehicleMotion::kClimbRatio));
        func_802A83B8(rdram(), ctx());
        return ctx()->f32(12);
    };
    set_speed(-60);
    EXPECT_EQ(climb(), -0.5f);
    EXPECT_EQ(read_f32(rdram(), field(VehicleMotion::kClimbRatio)), -0.5f);
    set_speed(0);  // no speed: the stored ratio stays
    EXPECT_EQ(climb(), -0.5f);
    set_speed(10);
    write_u8(rdram(), field(VehicleMotion::kContactState) + 2, 1);  // a point in the air
    EXPECT_EQ(climb(), -0.5f);

    // The clamp keeps the speed within one and a half times its band limit,
    // also in the air, where nothing else happens.
    struct Case {
        int32_t start;
        uint8_t airborne;
        int32_t expected;
    };
    seed_newest_heights(0, 0, 0);
    for (const Case& c : {Case{400, 0, 329}, Case{-300, 0, -269}, Case{400, 1, 330}, Case{100, 1, 100}}) {
        SCOPED_TRACE(c.start);
        set_speed(c.start);
        fill_guest(rdram(), field(VehicleMotion::kContactState), c.airborne, 3);
        ctx()->set_u32(reg::t6, field(VehicleMotion::kSpeed));
        ctx()->set_u32(reg::t8, 1);
        ctx()->set_u32(reg::s0, field(VehicleMotion::kContactState));
        ctx()->set_u32(reg::s7, field(VehicleMotion::kHeightHistory));
        ctx()->set_u32(reg::t7, 1);
        ctx()->set_f32(2, 720.0f);
        func_802A843C(rdram(), ctx());
        EXPECT_EQ(speed(), c.expected);
    }
    EXPECT_EQ(ctx()->s32(reg::t8), 110);  // half the forward limit

    // Z held at speed 0: nothing at all. All three points back on the ground.
    fill_guest(rdram(), field(VehicleMotion::kContactState), 0, 3);
    set_held(DrivingInput::kZ, true);
    set_speed(0);
    seed_newest_heights(-3600, -4000, 0);
    slope_step(0, 720.0f);
    EXPECT_EQ(speed(), 0);
    set_held(DrivingInput::kZ, false);
    slope_step(0, 720.0f);
    EXPECT_EQ(speed(), 20 - 3);
}

}  // namespace
}  // namespace qv
