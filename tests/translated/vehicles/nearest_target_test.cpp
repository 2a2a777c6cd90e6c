// The nearest objective target, the building-finished test over the level's
// completion list, and the published distance.
#include <gtest/gtest.h>

#include <set>

#include "core/guest/guest_toolkit.h"
#include "generated/guest_functions.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kNearestData = 0x8036C790;
constexpr uint32_t kNearestKind = 0x803F7808;
constexpr uint32_t kAskedKind = 0x803F7809;
constexpr uint32_t kPublishedDistance = 0x8036C7C8;
constexpr uint32_t kDistanceDivisor = 0x803EF6FC;
constexpr uint32_t kCompletionBlock = 0x80570000;

class NearestTargetTest : public test::GuestTest {
protected:
    NearestTargetTest() : world(rdram()) {
        calls.on("func_8029D210").effect([this](uint8_t*, GuestCpuContext* c) {
            c->set_u32(reg::t5, standing.count(c->u32(reg::t4)) != 0 ? 1 : 0);
        });
        gCurrentLevel.set(rdram(), 6);
        type = world.add_building_type({});
    }
    uint32_t target_building(int32_t x, int32_t z) {
        return world.add_building({.type = type, .x = x, .z = z, .parts = 4, .target = 1});
    }
    // The level's completion list: (building, listed part indices) entries.
    void completion(std::initializer_list<std::pair<uint32_t, std::vector<uint8_t>>> entries) {
        gTargetTable.set(rdram(), kCompletionBlock);
        write_u32(rdram(), kCompletionBlock, static_cast<uint32_t>(entries.size()));
        uint32_t entry = kCompletionBlock + 4;
        for (const auto& [building, parts] : entries) {
            write_u32(rdram(), entry, building);
            write_u32(rdram(), entry + 4, static_cast<uint32_t>(parts.size()));
            for (uint32_t k = 0; k < parts.size(); ++k) write_u8(rdram(), entry + 8 + k, parts[k]);
            entry += 24;
        }
    }
    // The objective display's data of a building type: its +0x1C offset word.
    uint32_t data_of(uint32_t building_type) { return building_type + read_u32(rdram(), building_type + 0x1C); }
    std::pair<uint8_t, uint32_t> nearest() {
        func_802BCE40(rdram(), ctx());
        return {read_u8(rdram(), kNearestKind), read_u32(rdram(), kNearestData)};
    }

    test::CollisionWorld world;
    test::CallRecorder calls;
    std::set<uint32_t> standing;
    uint32_t type = 0;
};

TEST_F(NearestTargetTest, NoTargetsGiveKindZeroAndNoData) {
    write_u32(rdram(), kNearestData, 0x1234);
    write_u8(rdram(), kNearestKind, 3);
    world.add_objective(10, 0, 0, 1);              // done
    world.add_level_target(6, 0, 0, 0, {2});       // its group is gone
    world.add_building({.type = type, .parts = 1});  // not a target
    EXPECT_EQ(nearest(), (std::pair<uint8_t, uint32_t>{0, 0}));
}

TEST_F(NearestTargetTest, TheNearestOfTheThreeKindsAndTheBuildingOnATie) {
    const uint32_t building = target_building(3000, 4000);  // 5000 from the player at the origin
    const uint32_t objective = world.add_objective(0, 0, 5000, 0);
    EXPECT_EQ(nearest(), (std::pair<uint8_t, uint32_t>{1, data_of(type)}));
    write_s32(rdram(), objective + ObjectiveRecord::kZ, 4999);
    EXPECT_EQ(nearest(), (std::pair<uint8_t, uint32_t>{2, objective + ObjectiveRecord::kData}));
    const uint32_t entry = world.add_level_target(6, 100, 0, 0, {7, 8});
    EXPECT_EQ(nearest().first, 2);  // its groups are gone
    standing = {8};
    EXPECT_EQ(nearest(), (std::pair<uint8_t, uint32_t>{3, entry + MarkerQuad::kData}));
    write_u8(rdram(), building + BuildingRecord::kDestroyed, 1);
    write_s32(rdram(), objective + ObjectiveRecord::kZ, 50);
    EXPECT_EQ(nearest().first, 2);
}

TEST_F(NearestTargetTest, FinishedBuildingsAreSkipped) {
    const uint32_t listed = target_building(100, 0);
    const uint32_t no_parts_type = world.add_building_type({});
    const uint32_t no_parts = world.add_building({.type = no_parts_type, .x = 50, .parts = 4, .target = 1});
    const uint32_t far_type = world.add_building_type({});
    const uint32_t far = world.add_building({.type = far_type, .x = 900, .parts = 4, .target = 1});
    completion({{listed, {0, 2}}, {no_parts, {}}});
    write_u8(rdram(), BuildingRecord::part_damage(listed, 1), 100);
    EXPECT_EQ(nearest().second, data_of(type));  // the nearer one lists no parts: finished
    write_u8(rdram(), BuildingRecord::part_damage(listed, 3), 100);
    EXPECT_EQ(nearest(), (std::pair<uint8_t, uint32_t>{1, data_of(far_type)}));
    write_u8(rdram(), BuildingRecord::part_damage(listed, 3), 0);
    auto finished = [&](uint32_t building) {
        ctx()->set_u32(reg::t0, building + BuildingRecord::kSize);
        func_802BD064(rdram(), ctx());
        return ctx()->u32(reg::v0);
    };
    EXPECT_EQ(finished(listed), 0u);
    EXPECT_EQ(finished(no_parts), 1u);
    EXPECT_EQ(finished(far), 0u);
    write_u8(rdram(), BuildingRecord::part_damage(listed, 3), 100);
    EXPECT_EQ(finished(listed), 1u);
    gTargetTable.set(rdram(), 0);
    EXPECT_EQ(finished(listed), 0u);
}

TEST_F(NearestTargetTest, ThePublishedDistanceIsPlanarAndDivided) {
    write_s32(rdram(), gRouteObjectPos.at(0), 1000);
    write_s32(rdram(), gRouteObjectPos.at(1), 77777);
    write_s32(rdram(), gRouteObjectPos.at(2), 1000);
    const uint32_t building = world.add_building({.type = type, .x = 4000, .y = 900, .z = 5000, .parts = 1});
    const uint32_t objective = world.add_objective(1000 + 600, 12345, 1000 + 800, 0);
    struct Case {
        uint8_t kind;
        uint32_t record;
        uint16_t divisor;
        uint32_t distance;
    };
    for (const Case& c : {Case{1, building, 0, 5000}, Case{2, objective, 0, 1000}, Case{3, objective, 3, 333},
                          Case{0, building, 7, 714}}) {
        write_u8(rdram(), kAskedKind, c.kind);
        write_u16(rdram(), kDistanceDivisor, c.divisor);
        ctx()->set_u32(reg::a0, c.record);
        func_802BD10C(rdram(), ctx());
        EXPECT_EQ(read_u32(rdram(), kPublishedDistance), c.distance) << int(c.kind) << " " << c.divisor;
    }
}

}  // namespace
}  // namespace qv
