// Target buildings, the recount, the nearest pending target and the packed
// damage form with its reader and the level preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/guest/guest_toolkit.h"
#include "generated/guest_functions.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kPacked = 0x80600000;
constexpr uint32_t kPresetPercent = 0x803063F0;

class TalliesTest : public test::GuestTest {
protected:
    TalliesTest() : world(rdram()) {
        calls.on("func_8026FE6C", 1).effect([this](uint8_t*, GuestCpuContext* c) {
            c->set_u32(reg::v0, collected.count(c->u32(reg::a0)) ? 1 : 0);
        });
        calls.on("func_8026FE8C", 1);
        calls.on("func_802BF1F0");
        calls.on("func_8029D210");
        seed_bytes(MarkerQuad::at(0) + MarkerQuad::kLevel, {0xFF});
    }
    uint32_t building(uint8_t parts, uint8_t strength = 2, uint8_t target = 0, int32_t kind = 7,
                      uint8_t indestructible = 0, uint8_t weight = 0, int32_t money = 0) {
        const uint32_t type = world.add_building_type(
            {.building_class = strength, .tracker_symbol = weight, .protected_part = indestructible, .money = money});
        return world.add_building({.type = type, .kind = kind, .radius = 100, .parts = parts, .target = target});
    }
    uint32_t run(GuestFunction* routine, uint32_t a0 = 0, uint32_t a1 = 0) {
        ctx()->set_u32(reg::a0, a0);
        ctx()->set_u32(reg::a1, a1);
        routine(rdram(), ctx());
        return ctx()->u32(reg::v0);
    }
    void damage(uint32_t b, std::initializer_list<uint32_t> parts) {
        for (uint32_t p : parts) write_u8(rdram(), BuildingRecord::part_damage(b, p), 100);
    }

    test::CollisionWorld world;
    test::CallRecorder calls;
    std::set<uint32_t> collected;
};

TEST_F(TalliesTest, ALevelWithoutTargetsHasThemAllDestroyedAndNoneCounted) {
    building(2);
    EXPECT_EQ(run(func_802C1AA0), 1u);
    EXPECT_EQ(run(func_802C1B1C), 0u);
}

TEST_F(TalliesTest, TheRecountCountsMoneyOfStrengthOneButNeverTheBuilding) {
    write_u8(rdram(), building(1, 1, 0, 7, 0, 0, 300) + BuildingRecord::kDestroyed, 1);
    write_u8(rdram(), building(1, 2, 1, 9, 0, 0, 50) + BuildingRecord::kDestroyed, 1);
    building(1, 2, 0, 7, 0, 0, 1000);                                                        // standing
    write_u8(rdram(), building(1, 255, 0, 7, 0, 0, 7) + BuildingRecord::kDestroyed, 1);      // never counted
    gRecountAllDestroyed.set(rdram(), 0);
    run(func_802C1DD0, 0);
    EXPECT_EQ(gBuildingsTotal.get(rdram()), 2);
    EXPECT_EQ(read_u8(rdram(), Tally::kCurrent + Tally::kBuildingsDestroyed), 1);
    EXPECT_EQ(read_u32(rdram(), Tally::kCurrent + Tally::kMoney), 350u);
    // Targets only, with every counted building destroyed for once.
    gRecountAllDestroyed.set(rdram(), 1);
    run(func_802C1DD0, 1);
    EXPECT_EQ(gBuildingsTotal.get(rdram()), 1);
    EXPECT_EQ(read_u32(rdram(), Tally::kCurrent + Tally::kMoney), 50u);
    EXPECT_EQ(gLastTargetKind.get(rdram()), 9u);
    EXPECT_EQ(gRecountAllDestroyed.get(rdram()), 0u);
}

TEST_F(TalliesTest, APackUnpackRoundTripOfNineParts) {
    const uint32_t first = building(5, 2, 0, 7, 0, 3), second = building(4, 2, 0, 7, 2, 4);
    gRduTotal.set(rdram(), 10);
    collected = {0, 9};
    damage(first, {1, 5});
    damage(second, {4});
    fill_guest(rdram(), kPacked, 0xAA, 8);
    EXPECT_EQ(run(func_802C4A40, kPacked), 4u);
    EXPECT_EQ(guest_bytes(kPacked, 5), (std::vector<uint8_t>{0x88, 0x80, 0x80, 0x40, 0xAA}));
    // Unpack over other damage: the second building's only intact part is its indestructible one.
    write_u8(rdram(), kPacked, 0x8D);  // the second's parts 1, 3 and 4
    for (uint32_t p = 1; p <= 5; ++p) write_u8(rdram(), BuildingRecord::part_damage(first, p), 40);
    calls.clear();
    run(func_802C4BF0, kPacked);
    EXPECT_EQ(guest_bytes(BuildingRecord::part_damage(first, 1), 5), (std::vector<uint8_t>{100, 0, 0, 0, 100}));
    EXPECT_EQ(guest_bytes(BuildingRecord::part_damage(second, 1), 4), (std::vector<uint8_t>{100, 0, 100, 100}));
    EXPECT_EQ(read_u8(rdram(), first + BuildingRecord::kDestroyed), 0);
    EXPECT_EQ(read_u8(rdram(), second + BuildingRecord::kDestroyed), 1);
    EXPECT_EQ(gTrackerRestoreCount.get(rdram()), 7);
    const std::vector<std::string> lines = calls.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "func_802BF1F0()"), 5);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"func_8026FE8C(0)", "func_8026FE8C(9)"}));
}

TEST_F(TalliesTest, UnpackCountsADestroyedBuildingWhoseOnlyIntactPartIsIndestructible) {
    const uint32_t b = building(3, 2, 0, 7, 2, 5);
    seed_bytes(kPacked, {0xA0});
    run(func_802C4BF0, kPacked);
    EXPECT_EQ(read_u8(rdram(), b + BuildingRecord::kDestroyed), 1);
    EXPECT_EQ(gTrackerRestoreCount.get(rdram()), 5);
}

TEST_F(TalliesTest, UnpackSwitchesTheFacesOfDestroyedParts) {
    const uint32_t type = world.add_building_type({});
    std::vector<test::FaceSpec> faces(3, test::wall_x(1024, 0, 1024, 512));
    faces[0].part = 1;
    faces[1].part = 2, faces[1].reveals = 1, faces[1].active = 0;
    faces[2].part = 3, faces[2].reveals = 1, faces[2].active = 0;
    const uint32_t b = world.add_building({.type = type, .kind = 7, .radius = 100, .parts = 3, .faces = faces});
    seed_bytes(kPacked, {0xA0});  // parts 1 and 3 destroyed
    run(func_802C4BF0, kPacked);
    const uint32_t first = read_u32(rdram(), b + BuildingRecord::kFacesStart);
    std::vector<uint8_t> active;
    for (uint32_t i = 0; i < 3; ++i) active.push_back(read_u8(rdram(), first + i * StructureRecord::kSize + StructureRecord::kActive));
    EXPECT_EQ(active, (std::vector<uint8_t>{0, 1, 0}));
}

TEST_F(TalliesTest, PackWritesAtMostSixtyBytesButReturnsTheLength) {
    for (int i = 0; i < 40; ++i) building(16);
    fill_guest(rdram(), kPacked, 0xAA, 90);
    EXPECT_EQ(run(func_802C4A40, kPacked), 80u);
    EXPECT_EQ(read_u8(rdram(), kPacked + 59), 0);
    EXPECT_EQ(read_u8(rdram(), kPacked + 60), 0xAA);
}

TEST_F(TalliesTest, LevelFivesPresetMarksTargetsOnly) {
    building(2, 2, 1);
    building(2, 2, 0);
    building(1, 1, 0);
    building(1, 2, 0, 56);
    building(1, 2, 0);
    gRduTotal.set(rdram(), 4);
    seed_bytes(kPresetPercent, {50, 0, 0, 0, 50});
    EXPECT_EQ(run(func_802C4E58, kPacked, 5), 2u);
    EXPECT_EQ(guest_bytes(kPacked, 2), (std::vector<uint8_t>{0xC0, 0xC0}));
    // Level 1: n = 3 x 50 / 100 + 1 - 1 target = 1 more building.
    EXPECT_EQ(run(func_802C4E58, kPacked, 1), 2u);
    EXPECT_EQ(guest_bytes(kPacked, 2), (std::vector<uint8_t>{0xF0, 0xC0}));
}

TEST_F(TalliesTest, WithNoPendingTargetTheDistanceIsTheMarkAndThePointStays) {
    write_u8(rdram(), building(1, 2, 1) + BuildingRecord::kDestroyed, 1);
    seed_words(gTargetPoint.address, {11, 22, 33});
    EXPECT_EQ(run(func_802C1B9C), 9999999u);
    EXPECT_EQ(gTargetDistance.get(rdram()), 9999999u);
    EXPECT_EQ(guest_words(gTargetPoint.address, 3), (std::vector<uint32_t>{11, 22, 33}));
}

TEST_F(TalliesTest, TheNearestPendingTargetIsStrictlyNearer) {
    const uint32_t type = world.add_building_type({});
    world.add_building({.type = type, .kind = 7, .x = 300, .y = 5, .z = 4000, .radius = 10, .target = 1});
    const uint32_t near = world.add_building({.type = type, .kind = 7, .x = 0, .y = 6, .z = 2000, .radius = 10, .target = 1});
    write_s32(rdram(), near + BuildingRecord::kCentreX, 77);
    write_s32(rdram(), near + BuildingRecord::kCentreZ, 88);
    world.add_building({.type = type, .kind = 7, .x = 0, .y = 0, .z = 0, .radius = 10, .target = 1});  // behind, small
    seed_words(gRouteObjectPos.address, {0, 0, 1000});
    EXPECT_EQ(run(func_802C1B9C), 1000u);
    EXPECT_EQ(guest_words(gTargetPoint.address, 3), (std::vector<uint32_t>{77, 6, 88}));
}

}  // namespace
}  // namespace qv
