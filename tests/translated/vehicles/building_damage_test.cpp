// Building damage and destruction: the damage step's order, the amount
// rules, the support cascade, the destroyed check, the effects and random
// debris of a touch, and the room of gBuildingHitList.
#include <gtest/gtest.h>

#include "core/guest/guest_toolkit.h"
#include "generated/guest_functions.h"
#include "tests/support/call_recorder.h"
#include "tests/support/guest_fixture.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/building_damage.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::call_line;

namespace BR = BuildingRecord;

// A face of part p, exposed by part `exposed_by`.
test::FaceSpec damage_test_face(uint16_t part, uint8_t exposed_by = 0, uint8_t active = 1) {
    test::FaceSpec face = test::wall_x(1024, 0, 1024, 512);
    face.part = part;
    face.reveals = exposed_by;
    face.active = active;
    return face;
}

class BuildingDamageTest : public test::GuestTest {
protected:
    BuildingDamageTest() : world(rdram()) {
        box = world.add_extra_box(3, 0, 0, 0, 100, 1, 40);
        calls.on("func_802BFF6C").effect([this](uint8_t*, GuestCpuContext* c) {
            calls.note(call_line("  amount", {c->u32(reg::t7), c->u32(reg::t8), c->u32(reg::gp), c->u32(reg::fp),
                                              c->u32(reg::t3)}));
            c->set_u32(reg::t7, amount);
        });
        for (const char* name : {"func_802C1438", "func_802C09B8", "func_802C0E8C", "func_802C04F0"}) calls.on(name);
        calls.on("func_80288284", 5);
        world.set_debris_tables({}, {}, {});
        calls.on("func_80264CB4", 6);
        calls.on("func_802BEA30").real();
        calls.on("func_802BF1F0").real();
        calls.on("func_802BF384").real();
    }

    // The damage step's effects call, faked: part, new damage and the shake it sees.
    void note_effects() {
        calls.on("func_802BF898").effect([this](uint8_t* r, GuestCpuContext* c) {
            calls.note(call_line("  effects", {c->u32(reg::t3), c->u32(reg::t5), gCameraShakeFrames.get(r),
                                               static_cast<uint32_t>(gCameraShakeAmplitude.get(r))}));
        });
    }
    uint32_t building_of(const test::BuildingTypeSpec& spec, uint8_t parts, std::vector<test::FaceSpec> faces,
                         int32_t kind = 0) {
        const uint32_t type = world.add_building_type(spec);
        return world.add_building(
            {.type = type, .kind = kind, .x = 0x1000, .y = 0x2000, .z = 0x3000, .radius = 0x400, .parts = parts,
             .cell = 7, .faces = std::move(faces)});
    }
    void damage(uint32_t building, uint32_t part, uint32_t type = 3) {
        vehicles::damage_building_part(rdram(), ctx(), {building, part, type, box, 2});
    }
    void run(GuestFunction* routine, uint32_t building) {
        ctx()->set_u32(reg::t9, building);
        routine(rdram(), ctx());
    }
    uint8_t part_damage(uint32_t building, uint32_t part) { return read_u8(rdram(), BR::part_damage(building, part)); }
    uint16_t part_falling(uint32_t building, uint32_t part) {
        return read_u16(rdram(), BR::part_half(building, BR::kFalling, part));
    }
    uint8_t active(uint32_t building, uint32_t index) {
        return read_u8(rdram(), read_u32(rdram(), building + BR::kFacesStart) + 96 * index + StructureRecord::kActive);
    }

    test::CollisionWorld world;
    test::CallRecorder calls;
    uint32_t box = 0;
    uint32_t amount = 0;
};

TEST_F(BuildingDamageTest, AWreckingTouchRunsItsStepsInOrder) {
    note_effects();
    const uint32_t building =
        building_of({.surfaces = {test::part_surface(1), test::part_surface(2), test::part_surface(1)},
                     .building_class = 2,
                     .tracker_symbol = 9},
                    2,
                    {damage_test_face(1), damage_test_face(2, 1, 0), damage_test_face(1, 1, 1)});
    write_u8(rdram(), BR::part_damage(building, 1), 95);
    amount = 30;
    damage(building, 1);
    EXPECT_TRUE(test::same_calls(calls.lines(), {
                                                    "func_802BEA30()",
                                                    "func_802BFF6C()",
                                                    "  amount(0x28, 3, 2, 2, 1)",
                                                    "func_802BF898()",
                                                    "  effects(1, 0x64, 0xA, 0x1E)",
                                                    "func_802BF1F0()",
                                                    "func_802C1438()",
                                                    "func_802C09B8()",
                                                    "func_802C0E8C()",
                                                    "func_802BF384()",
                                                    "func_80264CB4(0x80, 0x100, 0x180, 0x20, 7, 9)",
                                                }));
    EXPECT_EQ(part_damage(building, 1), 100);
    EXPECT_EQ(gLastDamage.get(rdram()), 30);
    EXPECT_EQ(gCameraShakeFrames.get(rdram()), 15);
    EXPECT_EQ(gCameraShakeAmplitude.get(rdram()), 400);
    // Part 1's faces off; part 2's face, exposed by part 1, on; a part-1 face exposed by 1 stays off.
    EXPECT_EQ(active(building, 0), 0);
    EXPECT_EQ(active(building, 1), 1);
    EXPECT_EQ(active(building, 2), 0);
    const uint32_t surfaces = BuildingType::section(rdram(), read_u32(rdram(), building), BuildingType::kSurfacesStart);
    EXPECT_EQ(guest_bytes(surfaces + SurfaceTriangle::kGone, 1)[0], 1);
    EXPECT_EQ(guest_bytes(surfaces + 20 + SurfaceTriangle::kGone, 1)[0], 0);
    EXPECT_EQ(guest_bytes(surfaces + 40 + SurfaceTriangle::kGone, 1)[0], 1);
    EXPECT_EQ(gBuildingHitListEnd.get(rdram()), gBuildingHitList.address + 8);
    EXPECT_EQ(guest_words(gBuildingHitList.address, 2), (std::vector<uint32_t>{building, 1}));
}

TEST_F(BuildingDamageTest, TheTrackerOnlyOnTheFirstWreckedPartAndTheShakeCap) {
    note_effects();
    const uint32_t building = building_of({}, 3, {});
    write_u8(rdram(), BR::part_damage(building, 3), 100);
    amount = 600;
    damage(building, 2);
    EXPECT_EQ(calls.lines().back(), "func_802BF384()");  // two parts wrecked: no tracker entry
    calls.clear();
    amount = 501;
    damage(building, 1);
    EXPECT_EQ(calls.lines()[4], "  effects(1, 0x64, 0xA, 0x1F4)");
}

TEST_F(BuildingDamageTest, TheSpecialKindTakesNothingButShakesAndOnFootRaisesSuccess) {
    note_effects();
    const uint32_t building = building_of({}, 1, {}, 56);
    amount = 50;
    for (uint32_t type : {3u, 0u}) {
        calls.clear();
        gSuccessPending.set(rdram(), 0);
        damage(building, 1, type);
        EXPECT_TRUE(test::same_calls(calls.lines(), {"func_802BEA30()", "func_802BF898()", "  effects(1, 0, 0xA, 0)"}));
        EXPECT_EQ(gSuccessPending.get(rdram()), type == 0 ? 1 : 0);
        EXPECT_EQ(part_damage(building, 1), 0);
    }
}

TEST_F(BuildingDamageTest, AnEleventhPairIsNotRecordedButItsDamageLands) {
    const uint32_t building = building_of({}, 16, {});
    amount = 5;
    for (uint32_t part = 1; part <= 10; ++part) damage(building, part);
    const uint32_t end = gBuildingHitListEnd.get(rdram());
    ASSERT_EQ(end, gBuildingHitListEnd.address);
    testing::internal::CaptureStderr();
    damage(building, 11);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "{\"event\":\"building_hit_list_full\",\"building\":\"0x803F4030\",\"part\":11}\n");
    EXPECT_EQ(gBuildingHitListEnd.get(rdram()), end);
    EXPECT_EQ(part_damage(building, 11), 5);
}

// Parts 1 (base), 2 on 1 and 3 on 2, listed in `order`.
uint32_t stack(BuildingDamageTest& test, test::CollisionWorld& world, bool upper_first, uint8_t threshold) {
    test::SupportSpec on_base{2, threshold, {{1, 1}}};
    test::SupportSpec on_middle{3, threshold, {{2, 1}}};
    const uint32_t type = world.add_building_type(
        {.supports = upper_first ? std::vector<test::SupportSpec>{on_middle, on_base}
                                 : std::vector<test::SupportSpec>{on_base, on_middle}});
    (void)test;
    return world.add_building({.type = type, .parts = 3, .faces = {damage_test_face(2), damage_test_face(3, 2, 0)}});
}

TEST_F(BuildingDamageTest, WreckingTheBaseDropsTheStackInOneCascade) {
    for (bool upper_first : {false, true}) {
        const uint32_t building = stack(*this, world, upper_first, 1);
        seed_halves(gFallSpin.address, {static_cast<uint16_t>(-20), 7, 19});
        write_u8(rdram(), BR::part_damage(building, 1), 100);
        run(func_802BF668, building);
        for (uint32_t part : {2u, 3u}) {
            EXPECT_EQ(part_falling(building, part), 1) << part << upper_first;
            EXPECT_EQ(read_s16(rdram(), BR::part_half(building, BR::kSpinX, part)), -20);
            EXPECT_EQ(read_u16(rdram(), BR::part_half(building, BR::kSpinY, part)), 7);
            EXPECT_EQ(read_u16(rdram(), BR::part_half(building, BR::kSpinZ, part)), 19);
        }
        EXPECT_EQ(part_falling(building, 1), 0);
        EXPECT_EQ(active(building, 0), 0);  // part 2's face
        EXPECT_EQ(active(building, 1), 0);  // part 3's face: exposed by 2, but part 3 falls too and goes off
    }
}

TEST_F(BuildingDamageTest, AThresholdOfZeroNeverFalls) {
    const uint32_t building = stack(*this, world, false, 0);
    write_u8(rdram(), BR::part_damage(building, 1), 100);
    run(func_802BF668, building);
    EXPECT_EQ(part_falling(building, 2), 0);
    EXPECT_EQ(part_falling(building, 3), 0);
}

TEST_F(BuildingDamageTest, TheDestroyedCheck) {
    struct Case {
        const char* name;
        std::vector<uint8_t> damage;   // parts 1..3
        std::vector<uint16_t> falling;
        bool destroyed;
    };
    const Case cases[] = {
        {"only the protected part stands", {100, 0, 100}, {0, 0, 0}, true},
        {"a part still falls", {100, 40, 0}, {0, 0, 1}, true},
        {"a part stands", {100, 0, 40}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        fill_guest(rdram(), BR::kFirst, 0, 2 * BR::kSize);
        test::CollisionWorld fresh(rdram());
        const uint32_t type = fresh.add_building_type({.protected_part = 2, .money = 1500});
        fresh.add_building({.type = type, .parts = 3});
        const uint32_t building = fresh.add_building({.type = type, .parts = 3});
        const uint32_t own = fresh.add_trigger_volume({.x = 0, .y = 0, .z = 0, .radius = 10, .value = 1, .building = 2});
        const uint32_t other = fresh.add_trigger_volume({.x = 0, .y = 0, .z = 0, .radius = 10, .value = 1, .building = 1});
        for (uint32_t part = 1; part <= 3; ++part) {
            write_u8(rdram(), BR::part_damage(building, part), c.damage[part - 1]);
            write_u16(rdram(), BR::part_half(building, BR::kFalling, part), c.falling[part - 1]);
        }
        gMoneyTally.set(rdram(), 200);
        gLastMoneyValue.set(rdram(), 0);
        run(func_802BF534, building);
        EXPECT_EQ(read_u8(rdram(), building + BR::kDestroyed), c.destroyed ? 1 : 0) << c.name;
        EXPECT_EQ(gMoneyTally.get(rdram()), c.destroyed ? 1700 : 200) << c.name;
        EXPECT_EQ(gLastMoneyValue.get(rdram()), c.destroyed ? 1500 : 0) << c.name;
        EXPECT_EQ(read_u8(rdram(), own + TriggerVolume::kEnabled), c.destroyed ? 0 : 1) << c.name;
        EXPECT_EQ(read_u8(rdram(), other + TriggerVolume::kEnabled), 1) << c.name;
        run(func_802BF534, building);  // once destroyed, it pays once
        EXPECT_EQ(gMoneyTally.get(rdram()), c.destroyed ? 1700 : 200) << c.name;
    }
}

TEST_F(BuildingDamageTest, EffectTemplatesFireByThresholdAndStrongTouches) {
    const uint32_t building = building_of(
        {.effect_templates = {test::effect_template(1, 255), test::effect_template(1, 50, 4), test::effect_template(2, 10)}},
        2, {});
    const uint32_t effects = BuildingType::section(rdram(), read_u32(rdram(), building), BuildingType::kEffectsStart);
    // The effect queue takes its template in v1, which a recorded callee's result would overwrite.
    GuestFake queue("func_802C04F0", [this](uint8_t*, GuestCpuContext* c) {
        calls.note("func_802C04F0()");
        calls.note(call_line("  v1", {c->u32(reg::v1)}));
    });
    auto touch = [&](int16_t last_damage, uint32_t damage) {
        calls.clear();
        gLastDamage.set(rdram(), last_damage);
        ctx()->set_u32(reg::t9, building);
        ctx()->set_u32(reg::t3, 1);
        ctx()->set_u32(reg::t5, damage);
        calls.on("func_802BFBF4").real();
        func_802BF898(rdram(), ctx());
        return calls.lines();
    };
    const std::string strong = call_line("  v1", {effects});
    const std::string fifty = call_line("  v1", {effects + 56});
    EXPECT_TRUE(test::same_calls(touch(19, 40), {}));
    EXPECT_TRUE(test::same_calls(touch(20, 40), {"func_802C04F0()", strong}));
    EXPECT_TRUE(test::same_calls(touch(20, 50), {"func_802C04F0()", strong, "func_802BFBF4()",
                                                 "func_802C04F0()", fifty}));
    EXPECT_TRUE(test::same_calls(touch(25, 60), {"func_802C04F0()", strong}));
    EXPECT_EQ(read_u8(rdram(), effects + EffectTemplate::kFired), 0);
    EXPECT_EQ(read_u8(rdram(), effects + 56 + EffectTemplate::kFired), 1);
}

TEST_F(BuildingDamageTest, RandomDebrisFillsTheTemplateForEachPiece) {
    world.set_debris_tables({{30, 0}, {99, 2}}, {{40, 7, 2, 6}, {100, 5, 10, 20}}, {5, 9});
    const uint32_t building = building_of({.debris_scale = 3, .pivots = {{1, 2, 3}, {-4, 5, -6}}}, 2, {});
    gByte_803EF6FF.set(rdram(), 1);
    gFrameTime.set(rdram(), 0x1234567812345300ull);
    // r = 50: two pieces; a wrecked part walks from the second entry.
    calls.on("func_8026A828", 2).returns({50, 10, 4, 60, 15});
    std::vector<std::vector<uint32_t>> queued;
    GuestFake queue("func_802C04F0", [&](uint8_t*, GuestCpuContext* c) {
        calls.note("func_802C04F0()");
        queued.push_back(guest_words(c->u32(reg::v1), 14));
    });
    calls.on("func_802BFBF4").real();
    ctx()->set_u32(reg::t9, building);
    ctx()->set_u32(reg::t3, 2);
    ctx()->set_u32(reg::t5, 100);
    func_802BF898(rdram(), ctx());
    EXPECT_TRUE(test::same_calls(calls.lines(), {
                                                    "func_8026A828(0, 0x64)",
                                                    "func_8026A828(0, 0x64)",
                                                    "func_8026A828(0xA, 0x14)",
                                                    "func_802C04F0()",
                                                    "func_8026A828(0, 0x64)",
                                                    "func_8026A828(0xA, 0x14)",
                                                    "func_802C04F0()",
                                                    "func_802BFBF4()",
                                                    "func_80288284(3, 0x1FFF80, 0xA0, 0x1FFF40, 0x2000)",
                                                }));
    ASSERT_EQ(queued.size(), 2u);
    // Position, size 4 x 3 x 2, cleared words, the fall, delay 0 and cue 5.
    EXPECT_EQ(queued[0], (std::vector<uint32_t>{0xFFFC0000, 0x50000, 0xFFFA0000, 24, 0, 0, 0, 0, 0, 0, 0xFC180000,
                                                0x00000000, 0x00050000, 0}));
    EXPECT_EQ(queued[1][3], 90u);          // 15 x 3 x 2
    EXPECT_EQ(queued[1][11], 0x000A0000u);  // delay 10
}

TEST_F(BuildingDamageTest, WeakTouchesOfAnIntactPartMakeNoDebrisAndClassOneNoObject) {
    world.set_debris_tables({{99, 2}}, {{100, 5, 1, 2}}, {5});
    const uint32_t building = building_of({.debris_scale = 1, .pivots = {{0, 0, 0}}}, 1, {});
    calls.on("func_8026A828", 2).returns(1);
    gLastDamage.set(rdram(), 19);
    ctx()->set_u32(reg::t9, building);
    ctx()->set_u32(reg::t3, 1);
    ctx()->set_u32(reg::t5, 99);
    func_802BF978(rdram(), ctx());
    EXPECT_TRUE(test::same_calls(calls.lines(), {"func_8026A828(0, 0x64)"}));
    calls.clear();
    const uint32_t class_one = building_of({.building_class = 1}, 1, {});
    write_u8(rdram(), 0x80600031, 5);
    ctx()->set_u32(reg::t9, class_one);
    ctx()->set_u32(reg::v1, 0x80600000);
    func_802BFBF4(rdram(), ctx());
    EXPECT_TRUE(calls.lines().empty());
}

}  // namespace
}  // namespace qv
