// The vehicle against buildings over frames: which touches damage (the
// previous frame's list, gBuildingHitList, the contact streak), immunity,
// the no-recoil box, the level-45 stop, the recoil sides and the bytes the
// pass leaves in the VehicleMotion.
#include <gtest/gtest.h>

#include "core/guest/guest_toolkit.h"
#include "generated/guest_functions.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kPassMotion = 0x80400300;
constexpr uint32_t kPassType = 5;
constexpr int32_t kPassKind = 7;
// The type's main box at the origin: a quarter of it (300) reaches the walls
// at 1024 world units, whose faces lie 256 from the origin.
constexpr int32_t kPassMainRadius = 1200;

class VehicleAgainstBuildingsTest : public test::GuestTest {
protected:
    VehicleAgainstBuildingsTest() : world(rdram()) {
        code_segment_like_tables();
        main_box = world.add_main_box(kPassType, 0, 0, 0, kPassMainRadius);
        world.add_extra_box(kPassType, 900, 100, 100, 200, 1, 30);
        type = world.add_building_type({.money = 100});
        calls.on("func_802BFF6C").effect([this](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::t7, amount); });
        calls.on("func_802BF898");
        calls.on("func_802BD8C8").effect([this](uint8_t*, GuestCpuContext* c) { c->set_u32(reg::t1, hidden); });
        for (const char* name : {"func_802C1438", "func_802C09B8", "func_802C0E8C", "func_802C04F0", "func_80264CB4"})
            calls.on(name);
        gCurrentLevel.set(rdram(), 3);
        gUnpausedFrames.set(rdram(), 100);
    }
    void code_segment_like_tables() { world.set_debris_tables({}, {}, {}); }

    uint32_t building(std::vector<test::FaceSpec> faces, int32_t kind = kPassKind) {
        return world.add_building({.type = type, .kind = kind, .radius = 2000, .parts = 2, .faces = std::move(faces)});
    }
    static test::FaceSpec wall(int32_t x, uint16_t part = 1, uint8_t origin_side = 1) {
        test::FaceSpec face = test::wall_x(x, 0, 1024, 512);
        face.part = part;
        face.narrows = 1;
        face.origin_side = origin_side;
        return face;
    }
    // One driven update: the frame counter moves on, the query begins (its
    // current list emptied), then the pass runs.
    void frame(int16_t speed = 0, uint32_t vehicle = kPassType, int32_t query_x = 0) {
        gUnpausedFrames.set(rdram(), gUnpausedFrames.get(rdram()) + 1);
        world.begin_query(query_x, 0, 0);
        gCollisionSpeed.set(rdram(), speed);
        func_802BCBD8(rdram(), ctx());
        ctx()->set_u32(reg::t8, vehicle);
        ctx()->set_u32(reg::gp, kPassMotion);
        func_802BE77C(rdram(), ctx());
    }
    int damages() { return calls.on("func_802BFF6C").calls(); }
    std::vector<uint8_t> motion_bytes() { return guest_bytes(kPassMotion + 156, 3); }

    test::CollisionWorld world;
    test::CallRecorder calls;
    uint32_t main_box = 0, type = 0;
    uint32_t amount = 10;
    uint32_t hidden = 0;
};

TEST_F(VehicleAgainstBuildingsTest, ADisabledBoxTestsNothingAndClearsTheHitBytes) {
    building({wall(1024)});
    write_s8(rdram(), main_box + CollisionBox::kEnabled, 0);
    seed_bytes(kPassMotion + 156, {1, 1, 1});
    frame();
    EXPECT_EQ(damages(), 0);
    EXPECT_EQ(motion_bytes(), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(world.query_byte(CollisionQuery::kHit), 0);
}

TEST_F(VehicleAgainstBuildingsTest, TheBoxSearchesStopAtTheirTables) {
    building({wall(1024)});
    // No damage box of the type among the list's 100 records: the box table's
    // first record, which follows them, is not taken for one.
    for (uint32_t i = 0; i < CollisionBox::kExtraCount; ++i) {
        write_u8(rdram(), CollisionBox::extra_at(i) + CollisionBox::kOwner, 9);
        write_s8(rdram(), CollisionBox::extra_at(i) + CollisionBox::kActive, 1);
    }
    write_u8(rdram(), main_box + CollisionBox::kOwner, kPassType);
    write_s8(rdram(), main_box + CollisionBox::kActive, 1);
    frame();
    EXPECT_EQ(damages(), 0);
    // No main box of the type among the table's 12 records: the query, which
    // follows them, is not taken for one.
    test::CollisionWorld fresh(rdram());
    fresh.set_debris_tables({}, {}, {});
    fresh.add_extra_box(kPassType, 900, 100, 100, 200, 1, 30);
    fresh.add_building({.type = type, .kind = kPassKind, .radius = 2000, .parts = 2, .faces = {wall(1024)}});
    for (uint32_t i = 0; i < CollisionBox::kTableCount; ++i) fresh.add_main_box(9, 0, 0, 0, kPassMainRadius);
    write_s32(rdram(), CollisionQuery::field(CollisionBox::kRadius), kPassMainRadius);
    write_u8(rdram(), CollisionQuery::field(CollisionBox::kType), kPassType);
    write_u8(rdram(), CollisionQuery::field(CollisionBox::kEnabled), 1);
    frame();
    EXPECT_EQ(damages(), 0);
    EXPECT_EQ(motion_bytes(), (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(VehicleAgainstBuildingsTest, AFaceHeldOverFramesDamagesOnceAndPushesBack) {
    const uint32_t b = building({wall(1024)});
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(damages(), 1);
    EXPECT_EQ(read_u8(rdram(), BuildingRecord::part_damage(b, 1)), 10);
    EXPECT_EQ(motion_bytes(), (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_EQ(world.query_byte(CollisionQuery::kRecoil), 1);
    EXPECT_EQ(world.query_byte(CollisionQuery::kHit), 1);
    EXPECT_EQ(gHitFrame.get(rdram()), 103u);
    EXPECT_EQ(gLastBuildingHit.get(rdram()), b);
    EXPECT_EQ(gNewBuildingHit.get(rdram()), 1);
    // Direct damage lets every frame's touch damage.
    gDirectDamageMode.set(rdram(), 2);
    frame();
    EXPECT_EQ(damages(), 2);
}

TEST_F(VehicleAgainstBuildingsTest, TwoBoxesOnOnePartDamageItOnce) {
    world.add_extra_box(kPassType, -900, 100, 100, 200, 1, 30);
    building({wall(1024), wall(-1024)});
    frame();
    EXPECT_EQ(damages(), 1);
    EXPECT_EQ(guest_bytes(DamageBoxHitList::kCurrent, 2), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(gWord_803F77D4.get(rdram()), DamageBoxHitList::kCurrent + 2);
}

TEST_F(VehicleAgainstBuildingsTest, AWreckedPartIsReportedWithoutRecoil) {
    const uint32_t b = building({wall(1024)});
    write_u8(rdram(), BuildingRecord::part_damage(b, 1), 100);
    amount = 0;
    frame();
    EXPECT_EQ(motion_bytes(), (std::vector<uint8_t>{1, 1, 0}));
    EXPECT_EQ(world.query_byte(CollisionQuery::kRecoil), 0);
    EXPECT_EQ(world.range_a(), CollisionQuery::kNoContactA);
}

TEST_F(VehicleAgainstBuildingsTest, Immunity) {
    struct Case {
        const char* name;
        std::array<uint32_t, 3> rule;
        uint32_t vehicle;
        int expected_damages;
    };
    const Case cases[] = {
        {"every level, bit 5", {0xFFFF, kPassKind, 1u << 5}, kPassType, 0},
        {"every level, bit 5, type 3", {0xFFFF, kPassKind, 1u << 5}, 3, 1},
        {"this level", {3, kPassKind, 1u << 5}, kPassType, 0},
        {"another level", {4, kPassKind, 1u << 5}, kPassType, 1},
        {"another kind", {0xFFFF, kPassKind + 1, 1u << 5}, kPassType, 1},
    };
    for (const Case& c : cases) {
        test::CollisionWorld fresh(rdram());
        fresh.set_debris_tables({}, {}, {});
        fresh.add_main_box(static_cast<uint8_t>(c.vehicle), 0, 0, 0, kPassMainRadius);
        fresh.add_extra_box(static_cast<uint8_t>(c.vehicle), 900, 100, 100, 200);
        fill_guest(rdram(), BuildingRecord::kFirst, 0, BuildingRecord::kSize);
        fresh.add_building({.type = type, .kind = kPassKind, .radius = 2000, .parts = 2, .faces = {wall(1024)}});
        fresh.set_rules({c.rule});
        const int before = damages();
        frame(0, c.vehicle);
        EXPECT_EQ(damages() - before, c.expected_damages) << c.name;
    }
}

TEST_F(VehicleAgainstBuildingsTest, TheSpecialKindIsNeverImmuneAndAHiddenOneIsNeverTouched) {
    world.set_rules({{0xFFFF, 56, 0xFFFFFFFF}});
    building({wall(1024)}, 56);
    hidden = 1;
    frame();
    EXPECT_EQ(motion_bytes(), (std::vector<uint8_t>{0, 0, 0}));
    hidden = 0;
    frame();
    EXPECT_EQ(motion_bytes(), (std::vector<uint8_t>{0, 1, 0}));
}

TEST_F(VehicleAgainstBuildingsTest, ANoRecoilBoxDamagesWithoutPushingBack) {
    seed_bytes(test::CollisionWorld::kIgnoreList, {1, 0xFF});
    building({wall(1024)});
    frame();
    EXPECT_EQ(damages(), 1);
    EXPECT_EQ(world.query_byte(CollisionQuery::kRecoil), 0);
    EXPECT_EQ(world.range_a(), CollisionQuery::kNoContactA);
    EXPECT_EQ(world.range_b(), CollisionQuery::kNoContactB);
    EXPECT_EQ(world.query_byte(CollisionQuery::kHit), 0);
}

TEST_F(VehicleAgainstBuildingsTest, OnLevel45TheFirstStopBuildingEndsEveryLaterTouch) {
    gCurrentLevel.set(rdram(), 45);
    building({wall(1024)}, kPassKind);
    frame();
    EXPECT_EQ(damages(), 1);  // an ordinary kind there damages
    gDirectDamageMode.set(rdram(), 2);
    world.add_building({.type = type, .kind = 232, .radius = 2000, .parts = 1, .faces = {wall(1024)}});
    frame();
    EXPECT_EQ(gCollisionStop.get(rdram()), 1);
    EXPECT_EQ(damages(), 2);  // the first building, before the stop building
    frame();
    EXPECT_EQ(damages(), 2);
    EXPECT_EQ(motion_bytes(), (std::vector<uint8_t>{0, 0, 0}));
}

TEST_F(VehicleAgainstBuildingsTest, ATwentyFrameStreakDamagesOnlyWhenEarned) {
    building({wall(1024)});
    for (int8_t stick : {int8_t{0}, int8_t{40}}) {
        const int before = damages();
        write_s8(rdram(), InputState::kInstance + InputState::kProcessedX, stick);
        gHitFrame.set(rdram(), 0);
        std::vector<int> damaging_frames;
        for (int i = 1; i <= 41; ++i) {
            const int count = damages();
            frame(i % 2 == 0 ? -30 : 30);
            if (damages() != count) damaging_frames.push_back(i);
        }
        // Frame 1 starts the contact; each 20 steps after it complete a streak.
        EXPECT_EQ(damaging_frames, stick == 0 ? (std::vector<int>{1, 21, 41}) : std::vector<int>{1}) << int(stick);
        EXPECT_GE(damages(), before);
        // A frame out of contact empties the previous frame's list.
        write_s8(rdram(), main_box + CollisionBox::kEnabled, 0);
        frame();
        write_s8(rdram(), main_box + CollisionBox::kEnabled, 1);
    }
}

TEST_F(VehicleAgainstBuildingsTest, SpeedsOfOneSignResetTheStreak) {
    building({wall(1024)});
    for (int i = 1; i <= 45; ++i) frame(25);
    EXPECT_EQ(damages(), 1);
    EXPECT_EQ(gStreakCount.get(rdram()), 0);
}

TEST_F(VehicleAgainstBuildingsTest, RecoilOnSidesAAndB) {
    struct Case {
        const char* name;
        int32_t query_x;     // world units; the wall is at 1024
        uint8_t origin_side;  // the face's +0x56
        bool pushes;
        int32_t start, end;   // the half-turn merged
    };
    const Case cases[] = {
        {"side B, origin side counts", 0, 1, true, 3072 - 1024, 3072 + 1024},
        {"side B, far side counts", 0, 0, false, 0, 0},
        {"side A, far side counts", 2000, 0, true, 3072 + 1024, 3072 - 1024},
        {"side A, origin side counts", 2000, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        fill_guest(rdram(), BuildingRecord::kFirst, 0, BuildingRecord::kSize);
        gWord_803F7654.set(rdram(), BuildingRecord::kFirst);
        building({wall(1024, 1, c.origin_side)});
        gDirectDamageMode.set(rdram(), 1);
        frame(0, kPassType, c.query_x);
        const uint16_t a = world.range_a(), b = world.range_b();
        world.set_range(CollisionQuery::kNoContactA, CollisionQuery::kNoContactB);
        if (c.pushes) {
            ctx()->set_s32(reg::a0, c.start);
            ctx()->set_s32(reg::a1, c.end);
            func_8029B7CC(rdram(), ctx());
        }
        EXPECT_EQ(a, world.range_a()) << c.name;
        EXPECT_EQ(b, world.range_b()) << c.name;
        EXPECT_EQ(world.query_byte(CollisionQuery::kRecoil), 1) << c.name;  // set before the side is known
        world.set_range(a, b);
    }
}

}  // namespace
}  // namespace qv
