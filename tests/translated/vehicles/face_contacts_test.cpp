// What a touched face does to the query: the side rule of one- and two-sided
// faces, the ignore list, the contact trigger, the impact effect, the gate
// faces and their side tracking, and the group-7 count.
#include <gtest/gtest.h>

#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::FaceSpec;
constexpr uint32_t kFace = 0x80600000;

class FaceContactsTest : public test::CollisionTest {
protected:
    // A wall at x = 1024 whose origin side is x < 1024, heading 3072.
    void wall(uint8_t two_sided, uint8_t origin_side, uint8_t trigger = 0) {
        FaceSpec face = test::wall_x(1024, 0, 1024, 512);
        face.two_sided = two_sided;
        face.origin_side = origin_side;
        test::build_face(rdram(), kFace, face);
        write_u8(rdram(), kFace + StructureRecord::kContactTrigger, trigger);
    }
    void contact(uint32_t face, uint32_t number) {
        ctx()->set_u32(reg::s0, face);
        ctx()->set_u32(reg::fp, number);
        func_8029B614(rdram(), ctx());
    }
    uint32_t gate(uint32_t face, uint32_t type) {
        ctx()->set_u32(reg::s0, face);
        ctx()->set_u32(reg::fp, 1);
        ctx()->set_u32(reg::t8, type);
        func_8029BB28(rdram(), ctx());
        return ctx()->u32(reg::a1);
    }
    void impact(uint8_t enable, uint16_t threshold, int16_t speed) {
        write_u8(rdram(), CollisionQuery::field(CollisionQuery::kImpactEnable), enable);
        write_u8(rdram(), CollisionQuery::field(CollisionQuery::kImpactSize), 2);
        write_u16(rdram(), CollisionQuery::field(CollisionQuery::kImpactThreshold), threshold);
        gCollisionSpeed.set(rdram(), speed);
    }
};

TEST_F(FaceContactsTest, TheSideOfTheQueryChoosesTheHalfTurnAndOneSidedFacesCountFromOneSide) {
    struct Case {
        const char* what;
        int32_t x;
        uint8_t two_sided, origin_side;
        uint16_t a, b;
        uint8_t trigger;
    } cases[] = {
        {"origin side, origin side counts", 0, 0, 1, 2048, 1, 5},
        {"origin side, far side counts", 0, 0, 0, 0, 4095, 0},
        {"far side, far side counts", 2000, 0, 0, 1, 2048, 5},
        {"far side, origin side counts", 2000, 0, 1, 0, 4095, 0},
        {"far side, two-sided", 2000, 1, 1, 1, 2048, 5},
        {"origin side, two-sided", 0, 1, 0, 2048, 1, 5},
        {"on the plane is the far side", 1024, 0, 0, 1, 2048, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.begin_query(c.x, 0, 300);
        gCollisionStop.set(rdram(), 0);
        hits.clear();
        wall(c.two_sided, c.origin_side, 5);
        contact(kFace, 2);
        EXPECT_EQ(world.query_byte(CollisionQuery::kRecoil), 1);
        EXPECT_EQ(world.range_a(), c.a);
        EXPECT_EQ(world.range_b(), c.b);
        EXPECT_EQ(gCollisionStop.get(rdram()), c.trigger);
        EXPECT_EQ(hits, std::vector<uint32_t>{2});
    }
}

TEST_F(FaceContactsTest, AnIgnoredBoxIsListedButNarrowsNothing) {
    seed_bytes(test::CollisionWorld::kIgnoreList, {3, 1, 0xFF});
    impact(1, 0, 0);
    wall(1, 1);
    contact(kFace, 1);
    EXPECT_EQ(hits, std::vector<uint32_t>{1});
    EXPECT_EQ(world.query_byte(CollisionQuery::kRecoil), 0);
    EXPECT_EQ(world.range_a(), 0);
    EXPECT_EQ(world.range_b(), 4095);
    EXPECT_EQ(effects.size(), 1u);  // the impact effect may still start
    contact(kFace, 2);              // a box not on the list
    EXPECT_EQ(world.query_byte(CollisionQuery::kRecoil), 1);
    EXPECT_EQ(world.range_a(), 2048);
}

TEST_F(FaceContactsTest, TheImpactEffectStartsAtMostOncePerQuery) {
    struct Case {
        uint8_t enable;
        uint16_t threshold;
        int16_t speed;
        size_t effects;
    } cases[] = {{3, 10, 20, 1}, {3, 10, -10, 1}, {3, 10, 9, 0}, {0, 0, 50, 0}};
    for (const Case& c : cases) {
        world.begin_query(0, 0, 0);
        effects.clear();
        write_u8(rdram(), InputState::kInstance + InputState::kImpactFlag, 0);
        impact(c.enable, c.threshold, c.speed);
        wall(1, 1);
        write_s32(rdram(), CollisionQuery::field(CollisionQuery::kContactX), 256);
        write_s32(rdram(), CollisionQuery::field(CollisionQuery::kContactY), -2);
        write_s32(rdram(), CollisionQuery::field(CollisionQuery::kContactZ), 3);
        contact(kFace, 1);
        contact(kFace, 2);
        ASSERT_EQ(effects.size(), c.effects) << c.speed;
        EXPECT_EQ(read_u8(rdram(), InputState::kInstance + InputState::kImpactFlag), c.effects);
        if (c.effects == 0) continue;
        EXPECT_EQ(world.query_byte(CollisionQuery::kImpactStarted), 3);
        EXPECT_EQ(effects[0].descriptor, 0x802C2984u);
        EXPECT_EQ(effects[0].size, 14000u);
        EXPECT_EQ(effects[0].x, 256 * 8192);
        EXPECT_EQ(effects[0].y, -2 * 8192);
        EXPECT_EQ(effects[0].z, 3 * 8192);
    }
}

TEST_F(FaceContactsTest, AGateIsAContactForAListedTypeAndTogglesTheSideForOthers) {
    FaceSpec first = test::wall_x(1024, 0, 1024, 512);
    FaceSpec second = test::wall_x(1024, 4096, 5120, 512);
    const uint32_t group = world.add_gate_group({3, 5}, true, {first, second});
    const uint32_t face = read_u32(rdram(), group + StructureGroup::kFaces);
    const uint32_t other = read_u32(rdram(), group + StructureGroup::kFaces + 4);
    const auto side = [&](uint32_t f) { return read_u8(rdram(), f + StructureRecord::kGateSide); };
    gCurrentLevel.set(rdram(), 4);

    EXPECT_EQ(gate(face, 5), 1u);  // listed: an ordinary contact
    EXPECT_EQ(world.range_a(), 2048);
    EXPECT_EQ(side(face), 0);

    world.begin_query(0, 0, 0);
    EXPECT_EQ(gate(face, 4), 0u);  // first seen from the origin side
    EXPECT_EQ(side(face), 1);
    EXPECT_EQ(world.range_a(), 0);
    EXPECT_EQ(gOnFootSide.get(rdram()), 0);
    write_u8(rdram(), other + StructureRecord::kGateSide, 2);

    world.begin_query(2000, 0, 0);  // crossed to the far side
    EXPECT_EQ(gate(face, 4), 0u);
    EXPECT_EQ(gOnFootSide.get(rdram()), 1);
    EXPECT_EQ(side(face), 2);
    EXPECT_EQ(side(other), 1);
    EXPECT_EQ(gate(face, 4), 0u);  // still on the far side: nothing more
    EXPECT_EQ(gOnFootSide.get(rdram()), 1);
    EXPECT_EQ(world.query_byte(CollisionQuery::kRecoil), 0);
}

TEST_F(FaceContactsTest, OnlyTypesBelow19OrLevel9AndTrackingGroupsFollowTheSide) {
    struct Case {
        int32_t level;
        uint32_t type;
        bool tracks;
        uint8_t side;
    } cases[] = {{4, 18, true, 1}, {4, 19, true, 0}, {9, 40, true, 1}, {4, 2, false, 0}};
    for (const Case& c : cases) {
        test::CollisionWorld fresh(rdram());
        const uint32_t group = fresh.add_gate_group({7}, c.tracks, {test::wall_x(1024, 0, 1024, 512)});
        const uint32_t face = read_u32(rdram(), group + StructureGroup::kFaces);
        gCurrentLevel.set(rdram(), c.level);
        EXPECT_EQ(gate(face, c.type), 0u);
        EXPECT_EQ(read_u8(rdram(), face + StructureRecord::kGateSide), c.side) << c.type;
    }
}

TEST_F(FaceContactsTest, AGateFaceInNoGroupCountsForNothing) {
    world.add_gate_group({3}, true, {test::wall_x(1024, 0, 1024, 512)});
    wall(1, 1);  // a face outside every group
    EXPECT_EQ(gate(kFace, 3), 0u);
    EXPECT_EQ(world.query_byte(CollisionQuery::kRecoil), 0);
    EXPECT_TRUE(hits.empty());
    EXPECT_EQ(read_u8(rdram(), kFace + StructureRecord::kGateSide), 0);
}

TEST_F(FaceContactsTest, Group7FacesCountUpTo201) {
    struct Case {
        uint8_t group, count, after, touched;
    } cases[] = {{7, 0, 1, 1}, {7, 200, 201, 1}, {7, 201, 201, 1}, {3, 5, 5, 0}};
    for (const Case& c : cases) {
        write_u8(rdram(), CollisionQuery::field(CollisionQuery::kGroup7Touched), 0);
        write_u8(rdram(), CollisionQuery::field(CollisionQuery::kGroup7Count), c.count);
        write_u8(rdram(), kFace + StructureRecord::kGroup, c.group);
        ctx()->set_u32(reg::s0, kFace);
        func_8029B5B8(rdram(), ctx());
        EXPECT_EQ(world.query_byte(CollisionQuery::kGroup7Count), c.after);
        EXPECT_EQ(world.query_byte(CollisionQuery::kGroup7Touched), c.touched);
    }
}

}  // namespace
}  // namespace qv
