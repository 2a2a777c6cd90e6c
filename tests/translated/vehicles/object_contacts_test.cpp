// The driven vehicle against other vehicles' boxes, the key table and the
// pickups: the strength that shrinks other boxes, the driver's box, riders of
// the driven vehicle, boarding requests, the type-6 boxes that never meet,
// and the flags the whole test raises.
#include <gtest/gtest.h>

#include "tests/support/code_segment.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kMotion = 0x80400300;

class ObjectContactsTest : public test::CollisionTest {
protected:
    ObjectContactsTest() {
        write_u8(rdram(), kMotion + VehicleMotion::kHitStrength, 1);
        gBoardRequest.set(rdram(), 0);
    }
    // The driven type's main box at the origin (r 100) and one extra box there.
    void driven(uint8_t type, int32_t extra_radius = 100) {
        world.add_main_box(type, 0, 0, 0, 100);
        world.add_extra_box(type, 0, 0, 0, extra_radius);
    }
    // Another vehicle: its main box reaches the driven one, its extra box at x.
    void other(uint8_t type, int32_t x, int32_t radius) {
        world.add_main_box(type, 0, 0, 50, 100);
        world.add_extra_box(type, x, 0, 0, radius);
    }
    void run(uint32_t type) {
        ctx()->set_u32(reg::t8, type);
        ctx()->set_u32(reg::gp, kMotion);
        func_8029C52C(rdram(), ctx());
    }
    bool contact() { return world.range_a() != 0 || world.range_b() != 4095; }
};

TEST_F(ObjectContactsTest, TheStrengthShrinksOtherBoxesExceptLevelObjects) {
    struct Case {
        uint8_t strength, other;
        bool contact;
    } cases[] = {{1, 5, true}, {4, 5, false}, {4, 255, true}, {2, 5, true}};
    for (const Case& c : cases) {
        world = test::CollisionWorld(rdram());
        hits.clear();
        write_u8(rdram(), kMotion + VehicleMotion::kHitStrength, c.strength);
        driven(3);
        other(c.other, 450, 1400);  // a quarter of 1400 is 350: 100 + 350 does not reach 450
        gBoardRequest.set(rdram(), 0);
        run(3);
        EXPECT_EQ(contact(), c.contact) << int{c.strength} << " " << int{c.other};
        EXPECT_EQ(world.query_byte(CollisionQuery::kHit), c.contact ? 1 : 0);
        EXPECT_EQ(world.query_byte(CollisionQuery::kRecoil), c.contact ? 1 : 0);
        EXPECT_EQ(gBoardRequest.get(rdram()), c.contact ? c.other : 0);
        EXPECT_EQ(hits, c.contact ? std::vector<uint32_t>{1} : std::vector<uint32_t>{});
    }
}

TEST_F(ObjectContactsTest, AContactNarrowsTheRangeAwayFromTheOtherBox) {
    driven(3);
    other(5, 150, 100);
    run(3);
    // The other box lies along +x: heading about a quarter turn, free half-turn behind it.
    const int32_t heading = test::code_segment::arcsin_top_entry(0) >> 4;
    EXPECT_EQ(world.range_a(), heading + 1024);
    EXPECT_EQ(world.range_b(), heading - 1024 + 4095);
    EXPECT_EQ(world.query_byte(CollisionQuery::kVehicleContact), 1);
}

TEST_F(ObjectContactsTest, MainSpheresOverlappingWithoutExtraBoxesTouchingDoNothing) {
    driven(3);
    other(5, 900, 100);
    run(3);
    EXPECT_FALSE(contact());
    EXPECT_EQ(gBoardRequest.get(rdram()), 0);
    EXPECT_EQ(world.query_byte(CollisionQuery::kHit), 0);
}

TEST_F(ObjectContactsTest, TheDriversBoxIsIgnoredWhileTheDriverIsAboard) {
    struct Case {
        uint32_t aboard;
        bool contact;
    } cases[] = {{1, false}, {0, true}};
    for (const Case& c : cases) {
        world = test::CollisionWorld(rdram());
        gDriverAboard.set(rdram(), c.aboard);
        driven(3);
        other(0, 150, 100);
        run(3);
        EXPECT_EQ(contact(), c.contact) << c.aboard;
    }
}

TEST_F(ObjectContactsTest, ARiderOfTheDrivenVehicleIsIgnoredUnlessTheDriverIsOnFoot) {
    struct Case {
        uint8_t driven_type;
        bool contact;
    } cases[] = {{3, false}, {0, true}};
    for (const Case& c : cases) {
        world = test::CollisionWorld(rdram());
        riders = {{5, c.driven_type}};
        gBoardRequest.set(rdram(), 0);
        driven(c.driven_type);
        other(5, 150, 100);
        run(c.driven_type);
        EXPECT_EQ(contact(), c.contact) << int{c.driven_type};
        EXPECT_EQ(gBoardRequest.get(rdram()), c.contact ? 5 : 0);
    }
}

TEST_F(ObjectContactsTest, TheType6ToolCarriesItsRidersWithoutMeetingThem) {
    riders = {{5, 6}};
    driven(6);
    other(5, 150, 100);
    run(6);
    EXPECT_FALSE(contact());
}

TEST_F(ObjectContactsTest, NoBoardingRequestWhileGroup7IsCompleteAndTheTouchedVehicleRidesOnType7) {
    struct Case {
        uint8_t complete;
        bool rides;
        uint8_t request;
    } cases[] = {{1, true, 0}, {1, false, 5}, {0, true, 5}};
    for (const Case& c : cases) {
        world = test::CollisionWorld(rdram());
        gGroup7Complete.set(rdram(), c.complete);
        riders.clear();
        if (c.rides) riders.insert({5, 7});
        gBoardRequest.set(rdram(), 0);
        driven(3);
        other(5, 150, 100);
        run(3);
        EXPECT_TRUE(contact());
        EXPECT_EQ(gBoardRequest.get(rdram()), c.request);
    }
}

TEST_F(ObjectContactsTest, Type6BoxesOfTheToolNeverMeetOtherVehicles) {
    struct Case {
        uint8_t driven_type;
        int32_t own_radius;
        uint8_t other_type;
        int32_t other_radius;
        bool contact;
    } cases[] = {{6, 782, 5, 100, false}, {6, 781, 5, 100, true}, {3, 100, 6, 957, false}, {3, 100, 6, 956, true}};
    for (const Case& c : cases) {
        world = test::CollisionWorld(rdram());
        driven(c.driven_type, c.own_radius);
        other(c.other_type, 150, c.other_radius);
        run(c.driven_type);
        EXPECT_EQ(contact(), c.contact) << int{c.driven_type} << " " << c.own_radius;
    }
}

TEST_F(ObjectContactsTest, MeetingLevelObjectsMarksTheQueryAndType7CountsForGroup7) {
    struct Case {
        uint8_t driven_type, other_type;
        uint8_t met, group7;
    } cases[] = {{255, 3, 1, 0}, {255, 0, 0, 0}, {3, 255, 1, 0}, {0, 255, 0, 0}, {3, 7, 0, 1}};
    for (const Case& c : cases) {
        world = test::CollisionWorld(rdram());
        write_u8(rdram(), CollisionQuery::field(CollisionQuery::kObjectMet), 0);
        write_u8(rdram(), CollisionQuery::field(CollisionQuery::kGroup7Count), 0);
        gDriverAboard.set(rdram(), 0);
        driven(c.driven_type);
        other(c.other_type, 150, 100);
        run(c.driven_type);
        EXPECT_EQ(world.query_byte(CollisionQuery::kObjectMet), c.met) << int{c.driven_type} << " " << int{c.other_type};
        EXPECT_EQ(world.query_byte(CollisionQuery::kGroup7Count), c.group7);
    }
}

TEST_F(ObjectContactsTest, KeyTableSpheresAndPickupsNarrowThroughTheExtraBoxesThatMeetThem) {
    driven(3, 40);
    world.add_extra_box(3, 300, 0, 0, 40);  // box 2, far from every object
    write_u32(rdram(), KeyTableSlot::at(4), 0x1234);
    write_s32(rdram(), KeyTableSlot::at(4) + KeyTableSlot::kX, 0);
    write_s32(rdram(), KeyTableSlot::at(4) + KeyTableSlot::kZ, 120);
    write_s32(rdram(), KeyTableSlot::at(4) + KeyTableSlot::kRadius, 100);
    run(3);
    EXPECT_EQ(world.range_a(), 1024);  // the sphere lies along +z
    EXPECT_EQ(world.range_b(), 3071);
    EXPECT_EQ(hits, std::vector<uint32_t>{1});

    world.begin_query(0, 0, 0);
    hits.clear();
    write_u32(rdram(), KeyTableSlot::at(4), KeyTableSlot::kFree);  // released: not tested
    run(3);
    EXPECT_FALSE(contact());

    write_s32(rdram(), PickupRecord::at(1) + PickupRecord::kX, 250);  // meets the main box and box 2
    write_s32(rdram(), PickupRecord::at(1) + PickupRecord::kRadius, 200);
    write_s32(rdram(), PickupRecord::at(0) + PickupRecord::kX, 5000);
    write_s32(rdram(), PickupRecord::at(0) + PickupRecord::kRadius, 100);
    gPickupCount.set(rdram(), 1);
    run(3);
    EXPECT_FALSE(contact()) << "the second pickup is beyond the count";
    gPickupCount.set(rdram(), 2);
    run(3);
    EXPECT_TRUE(contact());
    EXPECT_EQ(hits, std::vector<uint32_t>{2});
}

TEST_F(ObjectContactsTest, AVehicleWhoseMainBoxIsNotEnabledTestsNothing) {
    world.add_main_box(3, 0, 0, 0, 100, 0);
    world.add_extra_box(3, 0, 0, 0, 100);
    other(5, 150, 100);
    run(3);
    EXPECT_FALSE(contact());
    EXPECT_EQ(world.query_byte(CollisionQuery::kHit), 0);
}

}  // namespace
}  // namespace qv
