// The vehicle collision query: its start, the vehicle test over the main and
// extra boxes, the face sets' filters in the world passes, the building
// kind rules, the cell lookup and its bounds.
#include <gtest/gtest.h>

#include "tests/support/exact_line.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::FaceSpec;
constexpr uint32_t kMotion = 0x80400300;
constexpr uint32_t kType = 3;

// The wall at x = 1024, z 0..1024, y 0..512.
FaceSpec near_wall() { return test::wall_x(1024, 0, 1024, 512); }

class CollisionQueryTest : public test::CollisionTest {
protected:
    // The sphere in world units, shifted to quarter units for the pass.
    uint32_t broad(int32_t x, int32_t r, uint32_t type) {
        ctx()->set_s32(reg::t3, x >> 2);
        ctx()->set_s32(reg::t4, 100 >> 2);
        ctx()->set_s32(reg::t5, 300 >> 2);
        ctx()->set_s32(reg::t6, r >> 2);
        ctx()->set_u32(reg::t8, type);
        func_8029AB88(rdram(), ctx());
        return ctx()->u32(reg::a1);
    }
    void detailed(int32_t x, int32_t r, uint32_t type, uint32_t number) {
        ctx()->set_s32(reg::t3, x >> 2);
        ctx()->set_s32(reg::t4, 100 >> 2);
        ctx()->set_s32(reg::t5, 300 >> 2);
        ctx()->set_s32(reg::t6, r >> 2);
        ctx()->set_u32(reg::t8, type);
        ctx()->set_u32(reg::fp, number);
        func_8029B02C(rdram(), ctx());
    }
    void vehicle_test(uint32_t type) {
        ctx()->set_u32(reg::t8, type);
        ctx()->set_u32(reg::gp, kMotion);
        func_8029AA10(rdram(), ctx());
    }
};

TEST_F(CollisionQueryTest, BeginResetsTheQueryAndEmptiesTheHitLists) {
    struct Case {
        uint32_t mode_frames, a2, type;
        int second;
    } cases[] = {{5, 0, 3, 0}, {5, 1, 3, 1}, {5, 1, 255, 0}, {0, 0, 255, 1}};
    for (const Case& c : cases) {
        second_list_empties = first_list_empties = 0;
        gModeFrames.set(rdram(), c.mode_frames);
        world.set_range(10, 20);
        for (uint32_t flag = CollisionQuery::kRecoil; flag <= CollisionQuery::kPinned; ++flag)
            write_u8(rdram(), CollisionQuery::field(flag), 9);
        write_u8(rdram(), kMotion + VehicleMotion::kHitStrength, 4);
        ctx()->set_s32(reg::v0, 100);
        ctx()->set_s32(reg::v1, -200);
        ctx()->set_s32(reg::a0, 300);
        ctx()->set_u32(reg::a1, 0x80306450);
        ctx()->set_u32(reg::a2, c.a2);
        ctx()->set_u32(reg::a3, 6);
        ctx()->set_u32(reg::t0, 7);
        ctx()->set_s32(reg::t1, -40);
        ctx()->set_u32(reg::t2, 30);
        ctx()->set_u32(reg::t3, 2);
        ctx()->set_u32(reg::t8, c.type);
        ctx()->set_u32(reg::gp, kMotion);
        func_8029A800(rdram(), ctx());
        EXPECT_EQ(world.range_a(), 0);
        EXPECT_EQ(world.range_b(), 4095);
        EXPECT_EQ(read_s32(rdram(), CollisionQuery::field(CollisionQuery::kY)), -200);
        EXPECT_EQ(read_u32(rdram(), CollisionQuery::field(CollisionQuery::kNoRecoilList)), 0x80306450u);
        for (uint32_t flag : {CollisionQuery::kPinned, CollisionQuery::kStrengthRaised, CollisionQuery::kVehicleContact,
                              CollisionQuery::kImpactStarted, CollisionQuery::kRecoil, CollisionQuery::kHit})
            EXPECT_EQ(world.query_byte(flag), 0) << flag;
        EXPECT_EQ(world.query_byte(CollisionQuery::kObjectMet), 9);  // the frame step clears it
        EXPECT_EQ(world.query_byte(CollisionQuery::kExcludedPart), 9);
        EXPECT_EQ(world.query_byte(CollisionQuery::kStrength), 4);
        EXPECT_EQ(world.query_byte(CollisionQuery::kImpactEnable), 6);
        EXPECT_EQ(world.query_byte(CollisionQuery::kImpactSize), 7);
        EXPECT_EQ(read_u16(rdram(), CollisionQuery::field(CollisionQuery::kImpactThreshold)), 30);
        EXPECT_EQ(gCollisionSpeed.get(rdram()), -40);
        EXPECT_EQ(gDirectDamageMode.get(rdram()), 2);
        EXPECT_EQ(second_list_empties, c.second);
        EXPECT_EQ(first_list_empties, 1);
    }
}

TEST_F(CollisionQueryTest, AMainBoxTouchingNothingTestsNoExtraBoxAndTheHitFlagFollowsTheRange) {
    world.add_group_face(near_wall());
    world.add_main_box(kType, 0, 100, 300, 200);
    world.add_extra_box(kType, 950, 100, 300, 100);  // would touch the wall
    gUnpausedFrames.set(rdram(), 77);
    struct Case {
        uint16_t a, b;
        uint8_t hit;
    } cases[] = {{0, 4095, 0}, {100, 200, 1}};
    for (const Case& c : cases) {
        world.begin_query(0, 100, 300);
        world.set_range(c.a, c.b);
        write_u32(rdram(), CollisionQuery::field(CollisionQuery::kLastHitFrame), 5);
        vehicle_test(kType);
        EXPECT_EQ(ctx()->u32(reg::a1), 0u);
        EXPECT_EQ(ctx()->u32(reg::fp), 0u);
        EXPECT_TRUE(hits.empty());
        EXPECT_EQ(world.query_byte(CollisionQuery::kHit), c.hit);
        EXPECT_EQ(read_u32(rdram(), CollisionQuery::field(CollisionQuery::kLastHitFrame)), c.hit ? 77u : 5u);
    }
}

TEST_F(CollisionQueryTest, ATouchingMainBoxTestsTheTypesActiveExtraBoxesInOrder) {
    world.add_group_face(near_wall());
    world.add_main_box(4, 0, 0, 0, 10);
    world.add_main_box(kType, 900, 100, 300, 200);
    world.add_extra_box(kType, 0, 100, 300, 40);       // 1: touches nothing
    world.add_extra_box(kType, 950, 100, 300, 100, 0);  // inactive: no number
    world.add_extra_box(4, 950, 100, 300, 100);        // another owner
    world.add_extra_box(kType, 950, 100, 300, 100);    // 2: touches the wall
    vehicle_test(kType);
    EXPECT_EQ(ctx()->u32(reg::a1), 1u);
    EXPECT_EQ(ctx()->u32(reg::fp), 2u);
    EXPECT_EQ(hits, std::vector<uint32_t>{2});
    EXPECT_EQ(world.query_byte(CollisionQuery::kHit), 1);
    EXPECT_EQ(world.range_a(), 2048);
    EXPECT_EQ(world.range_b(), 1);
}

TEST_F(CollisionQueryTest, ADisabledOrUnregisteredMainBoxTestsNothing) {
    world.add_group_face(near_wall());
    world.add_main_box(kType, 900, 100, 300, 200, 0);
    world.add_extra_box(kType, 950, 100, 300, 100);
    vehicle_test(kType);
    EXPECT_EQ(ctx()->u32(reg::a1), 0u);
    vehicle_test(12);  // never registered
    EXPECT_EQ(ctx()->u32(reg::a1), 0u);
    EXPECT_TRUE(hits.empty());
}

TEST_F(CollisionQueryTest, EachFaceSetKeepsItsFilters) {
    struct Case {
        const char* what;
        uint32_t type;
        uint8_t excluded;
        uint32_t touched;
    } cases[] = {
        {"type 9 never meets cell set A", 9, 0, 0},
        {"another type does", 3, 0, 1},
    };
    world.set_cells(true, {{near_wall()}});
    for (const Case& c : cases) EXPECT_EQ(broad(900, 200, c.type), c.touched) << c.what;
    world.set_cells(true, {});
    world.set_cells(false, {{near_wall()}});
    EXPECT_EQ(broad(900, 200, 9), 1u) << "type 9 meets cell set B";
}

TEST_F(CollisionQueryTest, AStructureQuerySkipsItsOwnPartInTheStructureArray) {
    FaceSpec face = near_wall();
    face.part = 4;
    world.add_array_face(face);
    struct Case {
        uint32_t type;
        uint8_t excluded;
        uint32_t touched;
    } cases[] = {{200, 4, 0}, {200, 5, 1}, {3, 4, 1}};
    for (const Case& c : cases) {
        write_u8(rdram(), CollisionQuery::field(CollisionQuery::kExcludedPart), c.excluded);
        EXPECT_EQ(broad(900, 200, c.type), c.touched) << c.type << " " << int{c.excluded};
    }
    write_u8(rdram(), gStructureArrayEnd.get(rdram()) - StructureRecord::kSize + StructureRecord::kActive, 0);
    EXPECT_EQ(broad(900, 200, 3), 0u) << "an inactive face";
}

TEST_F(CollisionQueryTest, GroupFacesOfTheTypesOwnGroupAreSkippedAndGateFacesAlwaysTested) {
    FaceSpec face = near_wall();
    face.group = 3;
    world.add_group_face(face);
    EXPECT_EQ(broad(900, 200, 3), 0u);
    EXPECT_EQ(broad(900, 200, 4), 1u);

    test::CollisionWorld fresh(rdram());
    FaceSpec gate = near_wall();
    gate.active = 0;
    fresh.add_gate_group({3}, false, {gate});
    EXPECT_EQ(broad(900, 200, 3), 1u);
}

TEST_F(CollisionQueryTest, BuildingsMeetTheTypesTheirKindRulesName) {
    world.add_building(12, 1000, 0, 500, 600, {near_wall()});
    gCurrentLevel.set(rdram(), 6);
    struct Case {
        const char* what;
        std::array<uint32_t, 3> rule;
        bool special_skipped;
        uint32_t touched;
    } cases[] = {
        {"a rule for every level", {0xFFFF, 12, 1u << kType}, false, 1},
        {"a rule for this level", {6, 12, 1u << kType}, false, 1},
        {"a rule for another level", {7, 12, 1u << kType}, false, 0},
        {"a rule for other types", {0xFFFF, 12, 1u << 4}, false, 0},
        {"type 35 is bit 3", {0xFFFF, 12, 1u << kType}, false, 1},
        {"a rule for another kind", {0xFFFF, 13, 1u << kType}, false, 0},
    };
    for (const Case& c : cases) {
        world.set_rules({c.rule});
        skip_special_kind = c.special_skipped;
        const uint32_t type = std::string_view(c.what) == "type 35 is bit 3" ? 35 : kType;
        EXPECT_EQ(broad(900, 200, type), c.touched) << c.what;
    }
    world.set_rules({{0xFFFF, 12, 1u << kType}});
    EXPECT_EQ(broad(-4000, 200, kType), 0u) << "the sphere outside the building's reach";
}

TEST_F(CollisionQueryTest, TheSpecialKindIsSkippedWhenItsRuleSaysSo) {
    world.add_building(56, 1000, 0, 500, 600, {near_wall()});
    world.set_rules({{0xFFFF, 56, 1u << kType}});
    skip_special_kind = true;
    EXPECT_EQ(broad(900, 200, kType), 0u);
    skip_special_kind = false;
    EXPECT_EQ(broad(900, 200, kType), 1u);
}

TEST_F(CollisionQueryTest, AKindInTwoRulesIsTestedTwiceAndTheBroadPassStopsAtTheFirstTouch) {
    world.add_building(12, 1000, 0, 500, 600, {near_wall()});
    world.add_group_face(test::wall_x(1056, 0, 1024, 512));
    world.set_rules({{0xFFFF, 12, 1u << kType}});
    detailed(900, 200, kType, 1);
    EXPECT_EQ(hit_list_adds, 2);  // the building face and the group face
    world.set_rules({{0xFFFF, 12, 1u << kType}, {0xFFFF, 12, 1u << kType}});
    hit_list_adds = 0;
    detailed(900, 200, kType, 1);
    EXPECT_EQ(hit_list_adds, 3);

    EXPECT_EQ(broad(900, 200, kType), 1u);
    EXPECT_EQ(read_s32(rdram(), CollisionQuery::field(CollisionQuery::kContactX)), 256)
        << "the group face behind the building's was never reached";
}

TEST_F(CollisionQueryTest, ThePositionsCellIsSearchedAndAPositionOutsideTheGridGetsNoCellFaces) {
    // Faces in cells 3 and 4, placed where spheres outside the grid whose
    // index would wrap into those cells meet them.
    world.set_cells(false, {{}, {}, {}, {test::wall_x(-8256, 8000, 9000, 512)}, {test::wall_x(33000, 0, 1024, 512)}});
    struct Case {
        const char* what;
        int32_t x, z;
        int16_t cell;
    } cases[] = {
        {"row 1, column -1", -8300, 8292, -1},
        {"row 0, column 4", 32900, 300, -1},
        {"a negative row", 100, -9000, -1},
        {"row 3, column 3", 3 * 8192 + 1, 3 * 8192 + 1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctx()->set_s32(reg::t3, c.x >> 2);
        ctx()->set_s32(reg::t4, 100 >> 2);
        ctx()->set_s32(reg::t5, c.z >> 2);
        ctx()->set_s32(reg::t6, 200 >> 2);
        ctx()->set_u32(reg::t8, kType);
        func_8029C284(rdram(), ctx());
        EXPECT_EQ(read_s16(rdram(), CollisionQuery::field(CollisionQuery::kCellList)), c.cell);
        EXPECT_EQ(read_s16(rdram(), CollisionQuery::field(CollisionQuery::kCellList) + 2), -1);
        func_8029AB88(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::a1), 0u);
    }
    // Inside a grid five cells wide the same sphere is in cell 4 and meets its face.
    world.set_grid(8192, 8192, 5, 4);
    ctx()->set_s32(reg::t3, 32900 >> 2);
    ctx()->set_s32(reg::t5, 300 >> 2);
    func_8029AB88(rdram(), ctx());
    EXPECT_EQ(ctx()->u32(reg::a1), 1u);
}

TEST_F(CollisionQueryTest, AZeroCellSizeKeepsTheDivideTrap) {
    world.set_grid(0, 8192, 4, 4);
    ctx()->set_s32(reg::t3, 10);
    ctx()->set_s32(reg::t5, 10);
    EXPECT_EXIT(func_8029C284(rdram(), ctx()), testing::ExitedWithCode(71), test::fatal_line("mips_break", 0x8029C284));
}

TEST_F(CollisionQueryTest, BuildingReachComparesQuarterUnitSpheres) {
    const uint32_t building = world.add_building(12, 4000, 0, 0, 1000, {});
    struct Case {
        int32_t x;
        uint32_t reached;
    } cases[] = {{0, 0}, {-100, 0}, {4, 1}, {500, 1}};  // quarter-unit centres against (1000, 0, 0) r 250
    for (const Case& c : cases) {
        ctx()->set_u32(reg::s0, building);
        ctx()->set_s32(reg::t3, c.x + 500);
        ctx()->set_s32(reg::t4, 0);
        ctx()->set_s32(reg::t5, 0);
        ctx()->set_s32(reg::t6, 250);
        func_8029B514(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::v1), c.reached) << c.x;
    }
}

// With the real hit lists: more touching extra boxes than the current list
// has room for leave the previous list's end word after it intact.
class CollisionQueryHitListTest : public test::GuestTest {
protected:
    CollisionQueryHitListTest() : world(rdram()) {}
    test::CollisionWorld world;
};

TEST_F(CollisionQueryHitListTest, ThirteenTouchingExtraBoxesLeaveThePreviousListsEndIntact) {
    world.add_group_face(near_wall());
    world.add_main_box(kType, 900, 100, 300, 200);
    for (int i = 0; i < 13; ++i) world.add_extra_box(kType, 950, 100, 300, 100);
    gWord_803F77D4.set(rdram(), DamageBoxHitList::kCurrent);
    gWord_803F77E4.set(rdram(), DamageBoxHitList::kPrevious + 3);
    testing::internal::CaptureStderr();
    ctx()->set_u32(reg::t8, kType);
    ctx()->set_u32(reg::gp, kMotion);
    func_8029AA10(rdram(), ctx());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "{\"event\":\"hit_list_full\",\"id\":13}\n");
    EXPECT_EQ(ctx()->u32(reg::fp), 13u);
    EXPECT_EQ(gWord_803F77E4.get(rdram()), DamageBoxHitList::kPrevious + 3);
    EXPECT_EQ(gWord_803F77D4.get(rdram()), DamageBoxHitList::kCurrent + 12);
    EXPECT_EQ(guest_bytes(DamageBoxHitList::kCurrent, 12),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

}  // namespace
}  // namespace qv
