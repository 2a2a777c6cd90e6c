// Building hit damage: the rule list by code, the indestructible part, the
// full-damage test, the exposed-part test and the explosion's bookings.
#include <gtest/gtest.h>

#include "core/guest/guest_toolkit.h"
#include "generated/guest_functions.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/objects/object_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

constexpr uint32_t kRules = 0x80305E50;
constexpr uint32_t kRulesEnd = 0x80306270;
constexpr uint32_t kFullLevels = 0x80305E10;
constexpr uint32_t kChannelTable = 0x80400000;

class HitDamageTest : public test::GuestTest {
protected:
    HitDamageTest() : world(rdram()) {
        type = world.add_building_type({.heights = {0, 100}, .protected_part = 3, .supports = {{2, 0, {{1, 0}}}}});
        building = world.add_building({.type = type, .kind = 7, .radius = 2000, .parts = 3});
        gHitListOwner.set(rdram(), kChannelTable);
        gUnpausedFrames.set(rdram(), 50);
    }
    // The rule for attacker 5, box 2, by its code, after a rule of another box.
    void rules(std::vector<uint8_t> bytes) {
        std::vector<uint8_t> all = {5, 9, 253, 7};
        for (uint8_t b : bytes) all.push_back(b);  // a range insert draws a false g++ 12 bounds warning
        seed_bytes(kRules, all);
    }
    uint32_t hit(uint32_t base, uint32_t strength, uint32_t part = 1, uint32_t attacker = 5) {
        ctx()->set_u32(reg::t8, attacker);
        ctx()->set_u32(reg::t9, building);
        ctx()->set_u32(reg::t3, part);
        ctx()->set_u32(reg::t7, base);
        ctx()->set_u32(reg::gp, strength);
        ctx()->set_u32(reg::fp, 2);
        func_802BFF6C(rdram(), ctx());
        return ctx()->u32(reg::t7);
    }

    test::CollisionWorld world;
    test::CallRecorder calls;
    uint32_t type = 0, building = 0;
};

TEST_F(HitDamageTest, EachCodeAppliesOnlyWhenItsConditionHolds) {
    struct Case {
        const char* name;
        uint8_t code;
        int16_t speed;
        uint8_t special;
        uint8_t cover_damage;  // the part covering part 1
        int32_t query_y;
        uint32_t raw;
        bool applies;
    };
    uint32_t running = 1;
    calls.on("func_802A04BC").effect([&](uint8_t*, GuestCpuContext* c) {
        c->set_u32(reg::v1, running);
        c->set_u32(reg::t1, 1);
        c->set_f32(0, 0.5f);
    });
    const Case cases[] = {
        {"252 on", 252, 0, 1, 0, 0, 80, true},        {"252 off", 252, 0, 0, 0, 0, 0, false},
        {"251 exposed", 251, 0, 0, 100, 0, 80, true}, {"251 covered", 251, 0, 0, 50, 0, 0, false},
        {"255 forward", 255, 32, 0, 0, 0, 160, true}, {"255 backward", 255, -32, 0, 0, 0, 0, false},
        {"255 still", 255, 0, 0, 0, 0, 0, true},      {"254 backward", 254, -32, 0, 0, 0, 160, true},
        {"254 forward", 254, 32, 0, 0, 0, 0, false},  {"254 still", 254, 0, 0, 0, 0, 0, true},
        {"253 any", 253, -32, 0, 0, 0, 160, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules({5, 2, c.code, 8});
        gCollisionSpeed.set(rdram(), c.speed);
        gSpecialDamage.set(rdram(), c.special);
        write_u8(rdram(), BuildingRecord::part_damage(building, 2), c.cover_damage);
        write_s32(rdram(), CollisionQuery::field(CollisionQuery::kY), c.query_y);
        testing::internal::CaptureStderr();
        const uint32_t damage = hit(10, 3);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(static_cast<uint32_t>(gHitDamage.get(rdram())), c.raw);
        EXPECT_EQ(damage, c.raw / 3);
        EXPECT_EQ(static_cast<uint32_t>(gHitDamageScaled.get(rdram())), c.raw / 3);
        EXPECT_EQ(err.find("no_rule_applies") != std::string::npos, !c.applies);
    }
    // A channel entry: v[k] + round((v[k+1] - v[k]) x phase), k = 1, phase 0.5.
    rules({5, 2, 4, 3, 1, 10, 21});
    EXPECT_EQ(hit(10, 1), 160u);  // 10 x (10 + 6): 5.5 rounds to even
    running = 0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(hit(10, 1), 0u);    // not running: stepped over
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no_rule_applies"), std::string::npos);
}

TEST_F(HitDamageTest, TheScanStopsBeforeTheSpriteListsAndNothingAppliedDealsZero) {
    rules({});
    // An entry that would apply lies right at the sprite lists' start: not read.
    seed_bytes(kRulesEnd, {5, 2, 253, 8});
    gCollisionSpeed.set(rdram(), 32);
    testing::internal::CaptureStderr();
    EXPECT_EQ(hit(10, 1), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"building_damage_debug\",\"what\":\"no_rule_applies\",\"routine\":\"func_802BFF6C\"}\n");
}

TEST_F(HitDamageTest, AStrengthOfZeroDividesAsOne) {
    rules({5, 2, 253, 1});
    gCollisionSpeed.set(rdram(), 32);
    testing::internal::CaptureStderr();
    EXPECT_EQ(hit(10, 0), 20u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"building_damage_debug\",\"what\":\"strength_zero\",\"routine\":\"func_802BFF6C\"}\n");
}

TEST_F(HitDamageTest, TheIndestructiblePartDealsNothingEvenWithTheNextHitArmed) {
    gStreakBonus.set(rdram(), 1);
    EXPECT_EQ(hit(50, 1, 3), 0u);
    EXPECT_EQ(gHitProtectedPart.get(rdram()), 1);
    EXPECT_EQ(gStreakBonus.get(rdram()), 1);
    EXPECT_EQ(gHitPending.get(rdram()), 0);
    EXPECT_EQ(gHitVehicleType.get(rdram()), 5);
    // The next ordinary hit consumes it.
    EXPECT_EQ(hit(50, 4, 1), 100u);
    EXPECT_EQ(gStreakBonus.get(rdram()), 0);
    EXPECT_EQ(gHitPending.get(rdram()), 1);
}

TEST_F(HitDamageTest, NoAttackerAndInstantDamage) {
    EXPECT_EQ(hit(7, 1, 1, 255), 100u);
    EXPECT_EQ(hit(7, 2, 1, 255), 0u);
    EXPECT_EQ(gHitPending.get(rdram()), 0);  // no report
    gDirectDamage.set(rdram(), 1);
    rules({});
    EXPECT_EQ(hit(7, 9), 100u);
    EXPECT_EQ(gHitDamage.get(rdram()), 100);
    EXPECT_EQ(gHitDamageScaled.get(rdram()), 100);
}

TEST_F(HitDamageTest, FullDamageByAttackerAndByLevelOnTheFrameAfterTheHit) {
    seed_words(kFullLevels, {12, 1u << 5, 0, 0});
    struct Case {
        uint32_t attacker, strength;
        int32_t level;
        uint32_t hit_time;
        uint32_t full;
    };
    for (const Case& c : {Case{1, 1, 3, 0, 1}, Case{10, 1, 3, 0, 1}, Case{16, 1, 3, 0, 1}, Case{1, 2, 3, 0, 0},
                          Case{5, 1, 3, 0, 0}, Case{5, 4, 12, 49, 1}, Case{5, 4, 12, 48, 0}, Case{5, 4, 12, 50, 0},
                          Case{6, 4, 12, 49, 0}, Case{5, 4, 11, 49, 0}}) {
        SCOPED_TRACE(testing::Message() << c.attacker << " " << c.strength << " " << c.level << " " << c.hit_time);
        gCurrentLevel.set(rdram(), c.level);
        write_u32(rdram(), CollisionQuery::field(CollisionQuery::kLastHitFrame), c.hit_time);
        ctx()->set_u32(reg::t8, c.attacker);
        ctx()->set_u32(reg::gp, c.strength);
        ctx()->set_u32(reg::t7, 3);
        func_802C0284(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::t2), c.full);
        EXPECT_EQ(ctx()->u32(reg::t7), c.full ? 100u : 3u);
    }
}

TEST_F(HitDamageTest, ExposedNeedsTheCoverGoneAndTheQueryHighEnough) {
    struct Case {
        uint32_t part;
        uint8_t cover;
        int32_t y;
        uint32_t exposed;
    };
    // Part 1 is covered by part 2; part 2 is 100 x 32 = 3200 high.
    for (const Case& c : {Case{1, 0, 0, 0}, Case{1, 100, 0, 1}, Case{2, 0, 1800, 1}, Case{2, 0, 1799, 0}}) {
        write_u8(rdram(), BuildingRecord::part_damage(building, 2), c.cover);
        write_s32(rdram(), CollisionQuery::field(CollisionQuery::kY), c.y);
        ctx()->set_u32(reg::t9, building);
        ctx()->set_u32(reg::v0, c.part);
        func_802C038C(rdram(), ctx());
        EXPECT_EQ(ctx()->u32(reg::t3), c.exposed) << c.part << " " << c.y;
    }
}

TEST_F(HitDamageTest, ExplosionsBookEveryStandingPartOfTheBuildingsInReach) {
    std::vector<std::string> booked;
    calls.on("func_802BC888").effect([&](uint8_t*, GuestCpuContext* c) {
        booked.push_back(std::to_string(c->u32(reg::t3)) + ":" + std::to_string(c->u32(reg::a2)));
    });
    write_u8(rdram(), type + BuildingType::kClass, 4);
    write_u8(rdram(), BuildingRecord::part_damage(building, 2), 100);  // skipped
    world.add_building({.type = type, .kind = 56, .radius = 2000, .parts = 3});       // kind 56: skipped
    world.add_building({.type = type, .kind = 7, .x = 9000, .radius = 2000, .parts = 3});  // out of reach
    ctx()->set_u32(reg::t3, 1000u << 11);
    ctx()->set_u32(reg::t4, 0);
    ctx()->set_u32(reg::t5, 0);
    ctx()->set_u32(reg::a1, 10);  // 320 world units
    ctx()->set_u32(reg::t6, 90);
    func_802C18D4(rdram(), ctx());
    EXPECT_EQ(booked, (std::vector<std::string>{"1:22", "3:22"}));
}

}  // namespace
}  // namespace qv
