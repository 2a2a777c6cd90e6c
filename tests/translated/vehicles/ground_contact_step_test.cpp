#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/call_recorder.h"
#include "tests/support/code_segment.h"
#include "tests/support/exact_line.h"
#include "tests/support/vehicle_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::WorldFixture;

constexpr int32_t kX = 5000, kZ = 7000;
// The first module's inner points at heading 0.
constexpr int32_t kPointX[] = {kX + 360, kX - 360, kX + 360};
constexpr int32_t kPointZ[] = {kZ + 360, kZ + 360, kZ - 360};

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, value < 10 ? "%u" : "0x%X", value);
    return text;
}

class GroundContactStepTest : public test::VehicleTest {
protected:
    test::ExactSine sine;
    WorldFixture world{rdram()};
    test::CallRecorder calls;

    GroundContactStepTest() {
        test::code_segment::seed_arctan_table(rdram());
        inner_offsets({360, 360, static_cast<uint16_t>(-360), 360, 360, static_cast<uint16_t>(-360)});
        gGravity.set(rdram(), -4.0f);
        gLandingThreshold.set(rdram(), 40);
        gBounceDivisor.set(rdram(), 3);
        gLevelKind.set(rdram(), 1);
        fill_guest(rdram(), gSupportList.address, 0xFF, SupportLink::kEntries * SupportLink::kSize);
        world.set_terrain(0x100000, 0x100000, 1, 1, {{}});
        world.set_bounds(-1000, 1000, -1000, 1000);
        calls.on("func_802AC6FC", 5);
        calls.on("func_80277EDC", 4);
        calls.on("func_802582C4", 8);
    }

    void inner_offsets(std::initializer_list<uint16_t> halves) {
        seed_halves(field(VehicleMotion::kInnerOffsets), halves);
    }

    // Point i on the ground at height h, with its history there too.
    void ground(uint32_t point, int32_t h, uint8_t surface_class = 1) {
        world.add_placed_flat(kPointX[point], kPointZ[point], h, surface_class);
        for (uint32_t k = 0; k < 3; ++k) write_s32(rdram(), field(VehicleMotion::height_history(point)) + 4 * k, h);
    }

    void step(int32_t x, int32_t z, uint32_t type = 1) {
        using namespace reg;
        ctx()->set_s32(t0, x);
        ctx()->set_s32(t1, z);
        ctx()->set_u32(t7, kPosition);
        ctx()->set_u32(s2, kPosition + 4);
        ctx()->set_u32(s1, kPosition + 8);
        ctx()->set_u32(s0, field(VehicleMotion::kContactState));
        ctx()->set_u32(s4, field(VehicleMotion::kHeading));
        ctx()->set_u32(s7, field(VehicleMotion::kHeightHistory));
        ctx()->set_u32(v1, field(VehicleMotion::kInnerOffsets));
        ctx()->set_u32(t3, field(VehicleMotion::kOuterOffsets));
        ctx()->set_u32(a1, field(VehicleMotion::kFallSpeed));
        ctx()->set_u32(a3, field(VehicleMotion::kFallStartHeight));
        ctx()->set_u32(a2, field(VehicleMotion::kFallFrame));
        ctx()->set_u32(t8, type);
        ctx()->set_u32(t9, 720);
        ctx()->set_u32(fp, 720);
        func_802A8768(rdram(), ctx());
    }

    int32_t history(uint32_t point, uint32_t k) {
        return read_s32(rdram(), field(VehicleMotion::height_history(point)) + 4 * k);
    }
    int32_t position(uint32_t axis) { return read_s32(rdram(), kPosition + 4 * axis); }

    static std::string object_update(uint32_t type, int32_t x, int32_t ground, int32_t z, int32_t body, int32_t pitch,
                                     int32_t roll, int32_t heading) {
        std::string line = "func_802582C4(";
        const int32_t words[] = {static_cast<int32_t>(type), x, ground, z, body, pitch, roll, heading};
        for (int k = 0; k < 8; ++k) {
            if (k > 0) line += ", ";
            line += hex(static_cast<uint32_t>(words[k]));
        }
        return line + ')';
    }
};

TEST_F(GroundContactStepTest, AVehicleOnTheGreatestXStaysAndOneUnitBeyondRespawns) {
    world.set_respawn_points({{2, 1, 1, 1}, {1, 10, 20, 30}});
    for (uint32_t point = 0; point < 3; ++point) {
        for (uint32_t k = 0; k < 3; ++k) write_s32(rdram(), field(VehicleMotion::height_history(point)) + 4 * k, 300);
    }
    // On the bound: the ground step runs on where it is (nothing under it keeps its height).
    step(1000 * 32 + 31, 0);
    EXPECT_EQ(position(0), 1000 * 32 + 31);
    EXPECT_EQ(read_u8(rdram(), 0x80364412), 0);
    EXPECT_TRUE(test::same_calls(calls.lines(), {object_update(1, 1000 * 32 + 31, 300, 0, 300, 0, 0, 0)}));

    calls.clear();
    for (uint32_t k = 0; k < 9; ++k) write_s32(rdram(), field(VehicleMotion::kFallSpeed) + 4 * k, 5);
    write_u8(rdram(), field(VehicleMotion::kContactState), 1);
    step(1001 * 32, 0);
    EXPECT_EQ(position(0), 320);
    EXPECT_EQ(position(1), 640);
    EXPECT_EQ(position(2), 960);
    EXPECT_EQ(read_u8(rdram(), 0x80364412), 1);
    for (uint32_t point = 0; point < 3; ++point) {
        for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(history(point, k), 640);
        EXPECT_EQ(read_u8(rdram(), field(VehicleMotion::kContactState) + point), 0);
    }
    for (uint32_t k = 0; k < 9; ++k) EXPECT_EQ(read_s32(rdram(), field(VehicleMotion::kFallSpeed) + 4 * k), 0);
    EXPECT_TRUE(test::same_calls(calls.lines(),
                                 {"func_802AC6FC(0x140, 0x280, 0x3C0, 0x13, 0xF4240)", "func_80277EDC(1, 1, 4, 0x6C)",
                                  object_update(1, 320, 640, 960, 640, 0, 0, 0)}));
}

TEST_F(GroundContactStepTest, TheRespawnKeyIsType1UnlessTheLevelKindIs1Or128) {
    world.set_respawn_points({{1, 10, 20, 30}, {4, 40, 50, 60}});
    gLevelKind.set(rdram(), 0x20);
    step(-1001 * 32, 0, 4);
    EXPECT_EQ(position(0), 320);
    gLevelKind.set(rdram(), 128);
    step(0, 1001 * 32, 4);
    EXPECT_EQ(position(0), 40 * 32);
}

TEST_F(GroundContactStepTest, ContactHeightsGiveTheBodyItsRollPitchAndHeight) {
    ground(0, 1000, 1);
    ground(1, 280, 1);
    ground(2, 1000, 4);
    write_u16(rdram(), field(VehicleMotion::kHeading), 0);
    step(kX, kZ);
    const int16_t roll = static_cast<int16_t>(test::code_segment::arctan_entry(256) >> 4);
    EXPECT_EQ(gBodyRoll.get(rdram()), roll);
    EXPECT_GT(roll, 0);
    EXPECT_EQ(gBodyPitch.get(rdram()), 0);
    EXPECT_EQ(position(1), (280 + 1000) / 2);
    EXPECT_EQ(history(1, 0), 280);
    EXPECT_EQ(history(1, 1), 280);
    EXPECT_EQ(read_u8(rdram(), field(VehicleMotion::kSurfaceClass)), 2);
    EXPECT_EQ(read_u8(rdram(), field(VehicleMotion::kTopSurfaceClass)), 4);
    EXPECT_TRUE(test::same_calls(calls.lines(), {object_update(1, kX, 640, kZ, 640, 0, roll, 0)}));
}

TEST_F(GroundContactStepTest, ADriverOnFootProbesPointZeroOnly) {
    inner_offsets({0, 0, 0, 0, 0, 0});
    world.add_placed_flat(kX, kZ, 500, 4);
    for (uint32_t point = 0; point < 3; ++point) {
        for (uint32_t k = 0; k < 3; ++k) {
            write_s32(rdram(), field(VehicleMotion::height_history(point)) + 4 * k, point == 0 ? 500 : 9000);
        }
    }
    write_s32(rdram(), field(VehicleMotion::kFallFrame), 7);
    step(kX, kZ);
    EXPECT_EQ(gSinglePointContact.get(rdram()), 1);
    for (uint32_t point = 0; point < 3; ++point) {
        SCOPED_TRACE(point);
        EXPECT_EQ(history(point, 0), 500);
        EXPECT_EQ(read_u8(rdram(), gContactClass.at(point)), 4);
        EXPECT_EQ(read_s32(rdram(), gGroundHeights.at(point)), 500);
        EXPECT_EQ(read_s32(rdram(), field(VehicleMotion::kFallFrame) + 4 * point), 7);
    }
    EXPECT_EQ(position(1), 500);
}

TEST_F(GroundContactStepTest, SurfaceClassesAndTheHazardFlag) {
    struct Case {
        std::string what;
        uint8_t classes[3];
        uint32_t type;
        uint8_t front_state;
        uint8_t surface, top, stop;
    };
    const Case cases[] = {
        {"classes 1 1 4", {1, 1, 4}, 1, 0, 2, 4, 0},
        {"classes 1 100 100", {1, 100, 100}, 1, 0, 1, 100, 1},
        {"type 9 never minds class 100", {1, 100, 100}, 9, 0, 1, 100, 0},
        {"nor type 18", {100, 1, 1}, 18, 0, 1, 100, 0},
        {"class 100 with the front point in the air", {1, 100, 100}, 1, 1, 1, 100, 0},
        {"class 102 stops every type", {102, 1, 1}, 9, 0, 1, 102, 1},
        {"all 0", {0, 0, 0}, 1, 0, 0, 0, 0},
    };
    gPlayFrames.set(rdram(), 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (uint32_t point = 0; point < 3; ++point) write_u8(rdram(), gContactClass.at(point), c.classes[point]);
        write_u8(rdram(), field(VehicleMotion::kContactState), c.front_state);
        gCollisionStop.set(rdram(), 0);
        ctx()->set_u32(reg::s0, field(VehicleMotion::kContactState));
        ctx()->set_u32(reg::t8, c.type);
        func_802A9164(rdram(), ctx());
        EXPECT_EQ(read_u8(rdram(), field(VehicleMotion::kSurfaceClass)), c.surface);
        EXPECT_EQ(read_u8(rdram(), field(VehicleMotion::kTopSurfaceClass)), c.top);
        EXPECT_EQ(gTopSurfaceClass.get(rdram()), c.top);
        EXPECT_EQ(gCollisionStop.get(rdram()), c.stop);
    }
    // Before play begins class 100 does not stop.
    gPlayFrames.set(rdram(), 0);
    for (uint32_t point = 0; point < 3; ++point) write_u8(rdram(), gContactClass.at(point), 100);
    write_u8(rdram(), field(VehicleMotion::kContactState), 0);
    gCollisionStop.set(rdram(), 0);
    ctx()->set_u32(reg::t8, 1);
    func_802A9164(rdram(), ctx());
    EXPECT_EQ(gCollisionStop.get(rdram()), 0);
}

TEST_F(GroundContactStepTest, TheRiderPassTriplesGravityAndLeavesTheSupportListAlone) {
    gSupportRefreshOn.set(rdram(), 1);
    gRiderUpdate.set(rdram(), 1);
    step(kX, kZ, 3);
    EXPECT_EQ(gGravity.get(rdram()), -12.0f);
    EXPECT_EQ(read_u32(rdram(), gSupportList.at(0)), 0xFFFFFFFFu);

    gRiderUpdate.set(rdram(), 0);
    step(kX, kZ, 255);
    EXPECT_EQ(read_u32(rdram(), gSupportList.at(0)), 0xFFFFFFFFu) << "an object is not registered";
    step(kX, kZ, 3);
    EXPECT_EQ(read_u8(rdram(), gSupportList.at(0)), 3);
}

TEST_F(GroundContactStepTest, Level12SoftSurfacesTakeAnEighthOfTheBounce) {
    write_u8(rdram(), field(VehicleMotion::kTopSurfaceClass), 103);
    gCurrentLevel.set(rdram(), 11);
    func_802A8FF4(rdram(), ctx());
    EXPECT_EQ(gBounceDivisor.get(rdram()), 3);
    gCurrentLevel.set(rdram(), 12);
    func_802A8FF4(rdram(), ctx());
    EXPECT_EQ(gBounceDivisor.get(rdram()), 8);
}

using GroundContactStepDeathTest = GroundContactStepTest;

TEST_F(GroundContactStepDeathTest, AContactStateOtherThan0Or1IsATrap) {
    write_u8(rdram(), field(VehicleMotion::kContactState) + 1, 2);
    EXPECT_EXIT(step(kX, kZ), testing::ExitedWithCode(71), test::fatal_line("mips_syscall", 0x802A8768));
}

TEST_F(GroundContactStepDeathTest, ARespawnWithoutItsPointStopsAtTheEndOfGuestRam) {
    world.set_respawn_points({{2, 1, 1, 1}, {3, 1, 1, 1}});
    EXPECT_EXIT(step(1001 * 32, 0, 5), testing::ExitedWithCode(71), test::fatal_line("respawn_point_missing", 5));
}

}  // namespace
}  // namespace qv
