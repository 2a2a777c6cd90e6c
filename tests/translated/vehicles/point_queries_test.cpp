// Point queries over a small collision world: the begin, the world pass
// wrapper, the buildings (touch, narrowing, damage, destruction and the
// faces it switches), the boxes, the bounce heading and the floor height.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/guest/guest_toolkit.h"
#include "generated/guest_functions.h"
#include "tests/support/call_recorder.h"
#include "tests/support/code_segment.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

namespace CQ = CollisionQuery;

class PointQueryTest : public test::GuestTest {
protected:
    PointQueryTest() : world(rdram()) {
        test::code_segment::seed_arcsin_tables(rdram());
        for (const char* name : {"func_802BF898", "func_802BF1F0", "func_802C1438", "func_802C09B8", "func_802C0E8C",
                                 "func_802BF384", "func_802BF668", "func_802BF534"})
            calls.on(name);
        calls.on("func_802BD8C8");
    }
    static test::FaceSpec wall(uint16_t part, uint8_t reveals = 0, uint8_t active = 1) {
        test::FaceSpec face = test::wall_x(1024, 0, 1024, 512);
        face.part = part;
        face.narrows = 1;
        face.reveals = reveals;
        face.active = active;
        return face;
    }
    uint32_t building(uint8_t strength, std::vector<test::FaceSpec> faces, int32_t kind = 7) {
        const uint32_t type = world.add_building_type({.building_class = strength});
        return world.add_building({.type = type, .kind = kind, .radius = 2000, .parts = 3, .faces = std::move(faces)});
    }
    // Begins at (x, 100, 500) and tests a sphere of 100 against the buildings with the damage.
    uint32_t against_buildings(int32_t x, uint32_t damage) {
        call_guest(rdram(), ctx(), func_802CE4F0, static_cast<uint32_t>(x), 100u, 500u);
        call_guest(rdram(), ctx(), func_802CDB70, 100u, damage);
        return result_u32(ctx());
    }
    uint8_t face_active(uint32_t b, uint32_t index) {
        return read_u8(rdram(), read_u32(rdram(), b + BuildingRecord::kFacesStart) + index * StructureRecord::kSize +
                                    StructureRecord::kActive);
    }

    test::CollisionWorld world;
    test::CallRecorder calls;
};

TEST_F(PointQueryTest, BeginResetsTheQueryAndKeepsTheOtherBytes) {
    write_u8(rdram(), CQ::field(CQ::kPinned), 1);
    write_u8(rdram(), CQ::field(CQ::kImpactEnable), 1);
    write_u8(rdram(), CQ::field(CQ::kRecoil), 1);
    write_u8(rdram(), CQ::field(CQ::kHit), 1);
    write_u8(rdram(), CQ::field(CQ::kStrength), 9);
    world.set_range(5, 6);
    call_guest(rdram(), ctx(), func_802CE4F0, 11u, 22u, 33u);
    EXPECT_EQ(guest_words(CQ::field(CQ::kX), 3), (std::vector<uint32_t>{11, 22, 33}));
    EXPECT_EQ(world.range_a(), 0);
    EXPECT_EQ(world.range_b(), 4095);
    EXPECT_EQ(read_u32(rdram(), CQ::field(CQ::kNoRecoilList)), 0x80306450u);
    for (uint32_t byte : {CQ::kPinned, CQ::kImpactEnable, CQ::kRecoil, CQ::kHit}) EXPECT_EQ(world.query_byte(byte), 0);
    EXPECT_EQ(world.query_byte(CQ::kStrength), 9);
}

TEST_F(PointQueryTest, WorldFacesPassTheQuarteredSphereAndAPinnedQueryClosesTheRange) {
    struct Seen {
        int32_t t3, t4, t5, t6;
        uint32_t t8, fp;
    } seen{};
    calls.on("func_8029B02C").effect([&](uint8_t* r, GuestCpuContext* c) {
        seen = {c->s32(reg::t3), c->s32(reg::t4), c->s32(reg::t5), c->s32(reg::t6), c->u32(reg::t8), c->u32(reg::fp)};
        write_u8(r, CQ::field(CQ::kPinned), 1);
    });
    call_guest(rdram(), ctx(), func_802CE4F0, 0u, 0u, 0u);
    ctx()->set_u32(reg::fp, 77);
    ctx()->set_u32(reg::s3, 55);
    call_guest(rdram(), ctx(), func_802CE5BC, 400u, static_cast<uint32_t>(-8), 12u, 1600u, 200u, 3u);
    EXPECT_EQ(seen.t3, 100);
    EXPECT_EQ(seen.t4, -2);
    EXPECT_EQ(seen.t5, 3);
    EXPECT_EQ(seen.t6, 400);
    EXPECT_EQ(seen.t8, 200u);
    EXPECT_EQ(seen.fp, 0u);
    EXPECT_EQ(ctx()->u32(reg::fp), 77u);
    EXPECT_EQ(ctx()->u32(reg::s3), 55u);
    EXPECT_EQ(world.query_byte(CQ::kExcludedPart), 3);
    EXPECT_EQ(world.range_a(), 0);
    EXPECT_EQ(world.range_b(), 0);
}

TEST_F(PointQueryTest, NothingTouchedLeavesTheOpenRange) {
    const uint32_t b = building(100, {wall(1)});
    EXPECT_EQ(against_buildings(-5000, 500), 0u);
    EXPECT_EQ(world.range_a(), 0);
    EXPECT_EQ(world.range_b(), 4095);
    EXPECT_EQ(read_u8(rdram(), BuildingRecord::part_damage(b, 1)), 0);
    EXPECT_TRUE(calls.lines().empty());
}

TEST_F(PointQueryTest, DamageDividesByTheStrengthAndZeroDamageOnlyNarrows) {
    struct Case {
        uint8_t strength, before;
        uint32_t damage;
        uint8_t after;
    };
    const uint32_t b = building(100, {wall(1)});
    const uint32_t type = read_u32(rdram(), b + BuildingRecord::kType);
    // The last case destroys the part.
    for (const Case& c : {Case{100, 0, 0, 0}, Case{100, 0, 250, 2}, Case{3, 10, 100, 43}, Case{100, 99, 900, 100}}) {
        SCOPED_TRACE(c.damage);
        calls.clear();
        write_u8(rdram(), type + BuildingType::kClass, c.strength);
        write_u8(rdram(), BuildingRecord::part_damage(b, 1), c.before);
        EXPECT_EQ(against_buildings(1000, c.damage), 1u);
        EXPECT_NE(world.range_b(), 4095);  // the face narrowed the range
        EXPECT_EQ(read_u8(rdram(), BuildingRecord::part_damage(b, 1)), c.after);
        const std::vector<std::string> lines = calls.lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "func_802BF898()"), c.damage == 0 ? 0 : 1);
        EXPECT_EQ(gCameraShakeFrames.get(rdram()), c.damage == 0 ? 0 : 10);
        gCameraShakeFrames.set(rdram(), 0);
    }
}

TEST_F(PointQueryTest, APartReachingOneHundredIsDestroyedAndItsFacesSwitch) {
    // Face 0 and 1: part 1 (touched first); face 2 of part 2 revealed by part 1;
    // face 3 of part 3 revealed by part 1, but part 3 is destroyed already.
    std::vector<test::FaceSpec> faces = {wall(1), wall(1), wall(2, 1, 0), wall(3, 1, 0)};
    faces[2].a[0] = faces[2].b[0] = faces[2].c[0] = 200;  // far from the point: not touched
    faces[3].a[0] = faces[3].b[0] = faces[3].c[0] = 200;
    const uint32_t b = building(100, faces);
    write_u8(rdram(), BuildingRecord::part_damage(b, 1), 95);
    write_u8(rdram(), BuildingRecord::part_damage(b, 3), 100);
    EXPECT_EQ(against_buildings(1000, 500), 1u);
    EXPECT_EQ(read_u8(rdram(), BuildingRecord::part_damage(b, 1)), 100);
    EXPECT_EQ(std::vector<uint8_t>({face_active(b, 0), face_active(b, 1), face_active(b, 2), face_active(b, 3)}),
              (std::vector<uint8_t>{0, 0, 1, 0}));
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_802BF898()", "func_802BF1F0()", "func_802C1438()",
                                                 "func_802C09B8()", "func_802C0E8C()", "func_802BF384()",
                                                 "func_802BF668()", "func_802BF534()"}));
    EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 200);
}

TEST_F(PointQueryTest, KindFiftySixIsTouchedButNeverDamaged) {
    const uint32_t b = building(1, {wall(1)}, 56);
    EXPECT_EQ(against_buildings(1000, 500), 1u);
    EXPECT_EQ(read_u8(rdram(), BuildingRecord::part_damage(b, 1)), 0);
    EXPECT_EQ(calls.on("func_802BD8C8").calls(), 1);
    EXPECT_EQ(gCameraShakeFrames.get(rdram()), 10);
}

TEST_F(PointQueryTest, BoxesCountOwnersAndMarkTheProbeBytes) {
    world.add_main_box(255, 1000, 0, 0, 500);
    world.add_extra_box(255, 1000, 0, 0, 200);
    world.add_main_box(4, -1000, 0, 0, 500);
    world.add_extra_box(4, -1000, 0, 0, 200);
    world.add_main_box(6, 0, 0, 1000, 500);
    world.add_extra_box(6, 0, 0, 1000, 957);  // the tool hook: skipped
    gVehicleType.set(rdram(), 4);
    call_guest(rdram(), ctx(), func_802CE4F0, 0u, 0u, 0u);
    call_guest(rdram(), ctx(), func_802CDF94, 900u);
    EXPECT_EQ(result_u32(ctx()), 2u);
    EXPECT_EQ(read_u8(rdram(), PointProbe::field(PointProbe::kTouchedObject)), 1);
    EXPECT_EQ(read_u8(rdram(), PointProbe::field(PointProbe::kTouchedDriven)), 1);
    EXPECT_EQ(world.query_byte(CQ::kHit), 1);
    EXPECT_EQ(world.query_byte(CQ::kRecoil), 1);
}

TEST_F(PointQueryTest, BounceSlidesPastTheNearerEndOrTakesTheBisector) {
    struct Case {
        uint16_t a, b, heading;
        int32_t result;
    };
    for (const Case& c : {Case{1000, 3000, 2000, 1120},   // equidistant: the start side
                          Case{1000, 3000, 2900, 2880},   // nearer the end
                          Case{4000, 1000, 50, 25},       // wraps past 4095, lands inside
                          Case{1000, 1100, 1050, 1050}}) {  // narrower than 120: the bisector
        SCOPED_TRACE(c.heading);
        world.set_range(c.a, c.b);
        call_guest(rdram(), ctx(), func_802CE3B8, c.heading);
        EXPECT_EQ(ctx()->s32(reg::v0), c.result);
    }
}

TEST_F(PointQueryTest, FloorHeightTakesTheNearestSurfaceAndNeverGoesBelowZero) {
    struct Case {
        int32_t h1, h2, h3;
        bool terrain;
        int32_t given, height;
        uint8_t owner;
    };
    constexpr int32_t kNone = 99999999;
    int32_t h1 = 0, h2 = 0, h3 = 0;
    bool terrain = false;
    calls.on("func_802A9DC0").effect([&](uint8_t*, GuestCpuContext* c) { c->set_s32(reg::t3, h1); });
    calls.on("func_802A9F24").effect([&](uint8_t*, GuestCpuContext* c) {
        c->set_s32(reg::t3, h2);
        c->set_u32(reg::t6, 9);
    });
    calls.on("func_802AA094").effect([&](uint8_t*, GuestCpuContext* c) {
        c->set_s32(reg::t3, h3);
        c->set_u32(reg::a1, terrain ? 1 : 0);
    });
    for (const Case& c : {Case{kNone, kNone, kNone, false, 500, 500, 0}, Case{kNone, kNone, kNone, false, -40, 0, 0},
                          Case{400, 800, 800, true, 500, 800, 0},    // terrain wins the tie
                          Case{580, 650, kNone, false, 500, 650, 9}, // moving surface nearer the reference 620
                          Case{610, 630, kNone, false, 500, 610, 0}}) {  // tie of h1 and h2: h1
        SCOPED_TRACE(c.height);
        h1 = c.h1, h2 = c.h2, h3 = c.h3, terrain = c.terrain;
        write_u8(rdram(), PointProbe::field(PointProbe::kFloorOwner), 77);
        call_guest(rdram(), ctx(), func_802CE6F8, 10u, 20u, static_cast<uint32_t>(c.given));
        EXPECT_EQ(ctx()->s32(reg::v0), c.height);
        EXPECT_EQ(read_u8(rdram(), PointProbe::field(PointProbe::kFloorOwner)), c.owner);
    }
}

}  // namespace
}  // namespace qv
