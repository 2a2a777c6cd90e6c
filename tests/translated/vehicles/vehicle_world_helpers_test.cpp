// The vehicle world helpers: marker points and their lookup, the distance,
// the zone level of trigger volumes, area damage, and the building sweep and
// world wrap of vehicle type 5.
#include <gtest/gtest.h>

#include "core/guest/guest_toolkit.h"
#include "generated/guest_functions.h"
#include "tests/support/call_recorder.h"
#include "tests/support/exact_line.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::call_line;

namespace MP = MarkerPoint;
constexpr uint32_t kMarkerList = 0x80580000;

class VehicleWorldHelpersTest : public test::GuestTest {
protected:
    VehicleWorldHelpersTest() : world(rdram()) {
        for (uint32_t i = 0; i < MP::kCount; ++i) write_u32(rdram(), MP::at(i) + MP::kX, MP::kFree);
    }
    // A marker list of points with one matrix each; returns its end.
    uint32_t marker_list(std::initializer_list<std::array<int16_t, 3>> points) {
        uint32_t at = kMarkerList;
        for (const auto& p : points) {
            for (int k = 0; k < 3; ++k) write_s16(rdram(), at + 2 * k, p[k]);
            write_u16(rdram(), at + 6, 1);
            write_u32(rdram(), at + 8, 0x40);
            at += 12;
        }
        return at;
    }
    void draw(uint32_t group, uint32_t end) {
        ctx()->set_u32(reg::t0, group);
        ctx()->set_u32(reg::t1, kMarkerList);
        ctx()->set_u32(reg::t2, end);
        func_802ABBEC(rdram(), ctx());
    }
    uint32_t lookup(uint32_t group, uint32_t k) {
        ctx()->set_u32(reg::v0, group);
        ctx()->set_u32(reg::v1, k);
        func_802ABC88(rdram(), ctx());
        return ctx()->u32(reg::a0);
    }
    int32_t distance(std::array<int32_t, 6> p) {
        const int regs[6] = {reg::t3, reg::t4, reg::t5, reg::t6, reg::t7, reg::s0};
        for (int i = 0; i < 6; ++i) ctx()->set_s32(regs[i], p[i]);
        func_802ABCDC(rdram(), ctx());
        return ctx()->s32(reg::s1);
    }
    // The zone value the vehicle of type 4 (record 1) gets at (x, 0, 0).
    int32_t zone(int32_t x) {
        ctx()->set_s32(reg::t3, x);
        ctx()->set_s32(reg::t4, 0);
        ctx()->set_s32(reg::t5, 0);
        ctx()->set_u32(reg::a3, 4);
        func_802ABD54(rdram(), ctx());
        return read_s32(rdram(), VehicleRecord::at(1) + VehicleRecord::kWord60);
    }
    void vehicle_records(std::initializer_list<uint32_t> types) {
        uint32_t i = 0;
        for (uint32_t type : types) write_u32(rdram(), VehicleRecord::at(i++) + VehicleRecord::kType, type);
        gVehicleRecordsEnd.set(rdram(), VehicleRecord::at(i));
    }

    test::CollisionWorld world;
    test::CallRecorder calls;
    // The chain transform takes its point in v0, v1, a0, which a recorded
    // callee's result would overwrite: ten times the point, plus the matrix count.
    GuestFake transform_{"func_802AA890", [](uint8_t*, GuestCpuContext* c) {
                             c->set_s32(reg::v0, c->s32(reg::v0) * 10 + c->s32(reg::a1));
                             c->set_s32(reg::v1, c->s32(reg::v1) * 10);
                             c->set_s32(reg::a0, c->s32(reg::a0) * 10);
                         }};
};

TEST_F(VehicleWorldHelpersTest, MarkerGroupsFillConsecutiveRecords) {
    draw(3, marker_list({{1, 2, 3}, {4, 5, 6}}));
    draw(254, marker_list({{7, 8, 9}}));
    draw(3, marker_list({{-1, 0, 1}, {2, 2, 2}}));  // drawn again: the same records
    EXPECT_EQ(guest_words(MP::at(0), 4), (std::vector<uint32_t>{static_cast<uint32_t>(-9), 0, 10, 0x03000000}));
    EXPECT_EQ(guest_words(MP::at(1), 4), (std::vector<uint32_t>{21, 20, 20, 0x03000000}));
    EXPECT_EQ(guest_words(MP::at(2), 4), (std::vector<uint32_t>{71, 80, 90, 0xFE000000}));
    EXPECT_EQ(read_u32(rdram(), MP::at(3)), MP::kFree);
    EXPECT_EQ(lookup(3, 2), MP::at(1));
    EXPECT_EQ(lookup(254, 1), MP::at(2));
}

TEST_F(VehicleWorldHelpersTest, MarkerSearchesStopAtTheTable) {
    EXPECT_EXIT(lookup(9, 1), testing::ExitedWithCode(71), test::fatal_line("marker_group_missing", 9));
    for (uint32_t i = 0; i < MP::kCount; ++i) {
        write_u32(rdram(), MP::at(i) + MP::kX, 0);
        write_u8(rdram(), MP::at(i) + MP::kGroup, 1);
    }
    const uint32_t end = marker_list({{1, 1, 1}});
    EXPECT_EXIT(draw(2, end), testing::ExitedWithCode(71), test::fatal_line("marker_points_full", 2));
    write_u32(rdram(), MP::at(25) + MP::kX, MP::kFree);
    const uint32_t two = marker_list({{1, 1, 1}, {2, 2, 2}});
    EXPECT_EXIT(draw(2, two), testing::ExitedWithCode(71), test::fatal_line("marker_points_full", 2));
}

TEST_F(VehicleWorldHelpersTest, DistancesRoundToTheNearestInteger) {
    EXPECT_EQ(distance({5, 6, 7, 5, 6, 7}), 0);
    EXPECT_EQ(distance({0, 0, 0, 3, 4, 12}), 13);
    EXPECT_EQ(distance({0, 0, 0, 1, 1, 0}), 1);   // 1.414
    EXPECT_EQ(distance({0, 0, 0, 1, 1, 1}), 2);   // 1.732
    EXPECT_EQ(distance({-2000000000, 0, 0, 2000000000, 0, 0}), 294967296);  // the 32-bit difference wraps
}

TEST_F(VehicleWorldHelpersTest, ZoneLevels) {
    vehicle_records({2, 4});
    gByte_80364A6E.set(rdram(), 40);
    world.add_trigger_volume({.x = 0, .y = 0, .z = 0, .radius = 1000, .value = 200, .types = {3, 4}});
    struct Case {
        int32_t x, value;
    };
    for (const Case& c : {Case{0, 200}, Case{500, 120}, Case{1000, 40}, Case{1001, 40}, Case{-250, 160}})
        EXPECT_EQ(zone(c.x), c.value) << c.x;
    // A value of 0 stands for 255 and fades from it.
    write_u8(rdram(), TriggerVolume::kFirst + TriggerVolume::kValue, 0);
    EXPECT_EQ(zone(500), 255 - (255 - 40) * 500 / 1000);
    write_u8(rdram(), TriggerVolume::kFirst + TriggerVolume::kMode, 1);
    EXPECT_EQ(zone(999), 255);
}

TEST_F(VehicleWorldHelpersTest, TheFirstVolumeThatHoldsTheTypeWinsAndDisabledOnesAreSkipped) {
    vehicle_records({2, 4});
    gByte_80364A6E.set(rdram(), 40);
    world.add_trigger_volume({.x = 0, .y = 0, .z = 0, .radius = 5000, .value = 90, .types = {4}, .enabled = 0});
    world.add_trigger_volume({.x = 0, .y = 0, .z = 0, .radius = 5000, .value = 80, .types = {5}, .mode = 1});
    world.add_trigger_volume({.x = 0, .y = 0, .z = 0, .radius = 5000, .value = 70, .types = {4}, .mode = 1});
    world.add_trigger_volume({.x = 0, .y = 0, .z = 0, .radius = 5000, .value = 60, .types = {4}, .mode = 1});
    EXPECT_EQ(zone(100), 70);
}

TEST_F(VehicleWorldHelpersTest, ARadiusZeroVolumeGivesItsValueAtItsCentre) {
    vehicle_records({2, 4});
    gByte_80364A6E.set(rdram(), 40);
    world.add_trigger_volume({.x = 100, .y = 0, .z = 0, .radius = 0, .value = 200, .types = {4}});
    EXPECT_EQ(zone(100), 200);
    EXPECT_EQ(zone(101), 40);
    write_u8(rdram(), TriggerVolume::kFirst + TriggerVolume::kValue, 0);
    EXPECT_EQ(zone(100), 255);
}

TEST_F(VehicleWorldHelpersTest, NoRecordOfTheTypeStoresNothing) {
    vehicle_records({2, 3});
    write_u32(rdram(), VehicleRecord::at(2) + VehicleRecord::kType, 4);  // past the end word
    write_s32(rdram(), VehicleRecord::at(2) + VehicleRecord::kWord60, -5);
    gByte_80364A6E.set(rdram(), 40);
    ctx()->set_u32(reg::a3, 4);
    func_802ABD54(rdram(), ctx());
    EXPECT_EQ(read_s32(rdram(), VehicleRecord::at(2) + VehicleRecord::kWord60), -5);
}

TEST_F(VehicleWorldHelpersTest, AreaDamageAtEveryIntactBuildingNearThePoint) {
    calls.on("func_802C18D4").effect([this](uint8_t*, GuestCpuContext* c) {
        calls.note(call_line("  area", {c->u32(reg::t3), c->u32(reg::t4), c->u32(reg::t5), c->u32(reg::t6), c->u32(reg::a1)}));
    });
    write_s32(rdram(), gRouteObjectPos.at(0), 1000);
    const uint32_t type = world.add_building_type({});
    world.add_building({.type = type, .x = 1000, .y = 10, .z = 2000});              // 2000 away
    const uint32_t gone = world.add_building({.type = type, .x = 1000, .z = 1000});
    write_u8(rdram(), gone + BuildingRecord::kDestroyed, 1);
    world.add_building({.type = type, .x = 1000, .z = 2016});                       // not below 2016
    ctx()->set_u32(reg::a0, 63);                                                    // 2016
    func_802AC1A0(rdram(), ctx());
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_802C18D4()", "  area(0x1F4000, 0x5000, 0x3E8000, 0x186A0, 0xA)"}));
}

class BuildingSweepTest : public VehicleWorldHelpersTest {
protected:
    BuildingSweepTest() {
        type = world.add_building_type({});
        first = world.add_building({.type = type, .x = 1000, .z = 2000});
        second = world.add_building({.type = type, .x = 50000, .z = -7});
        calls.on("func_802BE77C").effect([this](uint8_t* r, GuestCpuContext*) {
            for (uint32_t building : hit) {
                const uint32_t end = gBuildingHitListEnd.get(r);
                write_u32(r, end, building);
                write_u32(r, end + 4, 1);
                gBuildingHitListEnd.set(r, end + 8);
            }
        });
        calls.on("func_80260650", 3);
        gLevelKind.set(rdram(), 64);
        gSfxBank.set(rdram(), 0x80390000);
    }
    void sweep() {
        ctx()->set_u32(reg::v0, 1234);
        ctx()->set_u32(reg::a1, 0x80590000);
        func_802AC2A4(rdram(), ctx());
    }
    uint32_t type = 0, first = 0, second = 0;
    std::vector<uint32_t> hit;
    // The query begin and the geometry move take v0 as an argument: faked
    // directly, so that no recorded result overwrites it.
    GuestFake begin_{"func_8029A800", [this](uint8_t*, GuestCpuContext* c) {
                         calls.note("func_8029A800()");
                         calls.note(call_line("  begin", {c->u32(reg::v0), c->u32(reg::a1), c->u32(reg::a2),
                                                          c->u32(reg::a3), c->u32(reg::t1), c->u32(reg::t3)}));
                     }};
    GuestFake move_{"func_802BD99C", [this](uint8_t*, GuestCpuContext* c) {
                        calls.note("func_802BD99C()");
                        calls.note(call_line("  move", {c->u32(reg::v0), c->u32(reg::a2), c->u32(reg::a3), c->u32(reg::t0)}));
                    }};
};

TEST_F(BuildingSweepTest, HitBuildingsAreMovedTo48000) {
    write_u16(rdram(), 0x8036E4C8, 1);
    hit = {first, second};
    sweep();
    EXPECT_TRUE(test::same_calls(calls.lines(), {
                                                    "func_8029A800()",
                                                    "  begin(0x4D2, 0x80590000, 1, 0, 0, 0)",
                                                    "func_802BE77C()",
                                                    "func_80260650(0x80390000, 0x3D, 0)",
                                                    "func_802BD99C()",
                                                    "  move(0x803F4030, 0xB798, 0, 0xB3B0)",
                                                    "func_802BD99C()",
                                                    "  move(0x803F412C, 0xFFFFF830, 0, 0xBB87)",
                                                }));
    for (uint32_t building : {first, second}) {
        EXPECT_EQ(read_s32(rdram(), building + BuildingRecord::kX), 48000);
        EXPECT_EQ(read_s32(rdram(), building + BuildingRecord::kZ), 48000);
        EXPECT_EQ(read_s32(rdram(), building + BuildingRecord::kMotionState), 1);
        EXPECT_EQ(read_s32(rdram(), building + BuildingRecord::kMotionState + 8), -1);
    }
    EXPECT_EQ(gCollisionStop.get(rdram()), 0);
}

TEST_F(BuildingSweepTest, WithTheHalfAtZeroAHitStopsTheCollision) {
    hit = {first};
    sweep();
    EXPECT_EQ(gCollisionStop.get(rdram()), 1);
    EXPECT_EQ(read_s32(rdram(), first + BuildingRecord::kX), 1000);
    EXPECT_EQ(calls.lines().size(), 3u);
}

TEST_F(BuildingSweepTest, OnlyOnTheSweepLevelKindAndOnlyWithAHit) {
    sweep();
    EXPECT_EQ(calls.lines().size(), 3u);
    EXPECT_EQ(gCollisionStop.get(rdram()), 0);
    calls.clear();
    hit = {first};
    gLevelKind.set(rdram(), 32);
    sweep();
    EXPECT_TRUE(calls.lines().empty());
}

TEST_F(VehicleWorldHelpersTest, TheWorldWrapOfLevel23) {
    calls.on("func_802AC6FC", 5);
    constexpr uint32_t kPosition = 0x805A0000;
    struct Case {
        int32_t x, z, new_x, new_z;
        bool moved;
    };
    const Case cases[] = {
        {86401, 50000, 11200, 50000, true}, {9600, 50000, 84800, 50000, true}, {9601, 50000, 9601, 50000, false},
        {86400, 50000, 86400, 50000, false}, {50000, 80001, 50000, 17600, true}, {50000, 16000, 50000, 78400, true},
        {50000, 16001, 50000, 16001, false}, {50000, 80000, 50000, 80000, false},
    };
    gCurrentLevel.set(rdram(), 23);
    for (const Case& c : cases) {
        calls.clear();
        gCameraCut.set(rdram(), 0);
        seed_words(kPosition, {static_cast<uint32_t>(c.x), 77, static_cast<uint32_t>(c.z)});
        ctx()->set_u32(reg::v0, kPosition);
        ctx()->set_u32(reg::v1, kPosition + 4);
        ctx()->set_u32(reg::a0, kPosition + 8);
        func_802AC284(rdram(), ctx());
        EXPECT_EQ(read_s32(rdram(), kPosition), c.new_x) << c.x << " " << c.z;
        EXPECT_EQ(read_s32(rdram(), kPosition + 8), c.new_z) << c.x << " " << c.z;
        EXPECT_EQ(gCameraCut.get(rdram()), c.moved ? 1 : 0);
        const std::vector<std::string> spawn = {
            call_line("func_802AC6FC", {static_cast<uint32_t>(c.new_x), 77, static_cast<uint32_t>(c.new_z), 19, 1000000})};
        EXPECT_TRUE(test::same_calls(calls.lines(), c.moved ? spawn : std::vector<std::string>{}));
    }
    auto wrap = [&] {
        ctx()->set_u32(reg::v0, kPosition);
        ctx()->set_u32(reg::v1, kPosition + 4);
        ctx()->set_u32(reg::a0, kPosition + 8);
        calls.clear();
        func_802AC284(rdram(), ctx());
    };
    gCameraCut.set(rdram(), 1);  // a cut asked for before also spawns the effect
    wrap();
    EXPECT_EQ(calls.lines().size(), 1u);
    gCurrentLevel.set(rdram(), 22);
    seed_words(kPosition, {86401, 0, 0});
    wrap();
    EXPECT_EQ(read_s32(rdram(), kPosition), 86401);
    EXPECT_TRUE(calls.lines().empty());
}

}  // namespace
}  // namespace qv
