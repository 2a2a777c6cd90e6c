// The register contract of every routine of the building code: one row per
// routine, with a small world that takes it along its main path.
#include <gtest/gtest.h>

#include "tests/support/code_segment.h"
#include "tests/support/register_contract.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::RegisterContract;
using Rs = RegisterSet;

constexpr uint32_t kContractMotion = 0x80400300;
constexpr uint32_t kContractType = 5;

Rs contract_gprs(std::initializer_list<int> numbers) { return Rs::gprs(numbers); }

const std::vector<const char*> kBuildingNeighbours = {
    "func_802BFF6C", "func_802C1438", "func_802C09B8", "func_802C0E8C", "func_802C04F0", "func_80264CB4",
    "func_80288284", "func_802BD8C8", "func_8029D210", "func_802C18D4", "func_8029A800", "func_802BE77C",
    "func_80260650", "func_802BD99C", "func_80275390", "func_8026A8E0"};

// A type-5 vehicle whose damage box reaches a wall of a two-part building.
uint32_t contract_world(uint8_t* rdram, GuestCpuContext* ctx) {
    test::CollisionWorld world(rdram);
    world.set_debris_tables({{99, 1}}, {{100, 5, 1, 2}}, {5});
    world.add_main_box(kContractType, 0, 0, 0, 1200);  // a quarter reaches the wall
    world.add_extra_box(kContractType, 900, 100, 100, 200, 1, 30);
    const uint32_t type = world.add_building_type(
        {.debris_scale = 1,
         .pivots = {{1, 2, 3}, {4, 5, 6}},
         .effect_templates = {test::effect_template(1, 0)},
         .surfaces = {test::part_surface(1), test::part_surface(2)},
         .supports = {{2, 1, {{1, 1}}}}});
    test::FaceSpec face = test::wall_x(1024, 0, 1024, 512);
    face.part = 1;
    face.narrows = 1;
    const uint32_t building = world.add_building({.type = type, .kind = 7, .radius = 2000, .parts = 2, .faces = {face}});
    world.add_trigger_volume({.x = 0, .y = 0, .z = 0, .radius = 1000, .value = 9, .types = {kContractType}, .building = 1});
    world.add_objective(10, 0, 10, 0);
    world.add_level_target(0, 20, 0, 20, {1});
    write_u32(rdram, VehicleRecord::at(0) + VehicleRecord::kType, kContractType);
    gVehicleRecordsEnd.set(rdram, VehicleRecord::at(1));
    ctx->set_u32(reg::t8, kContractType);
    ctx->set_u32(reg::gp, kContractMotion);
    ctx->set_u32(reg::t9, building);
    ctx->set_u32(reg::t3, 1);
    return building;
}

void with_world(uint8_t* rdram, GuestCpuContext* ctx) { contract_world(rdram, ctx); }

void wrecked_base(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t building = contract_world(rdram, ctx);
    write_u8(rdram, BuildingRecord::part_damage(building, 1), 100);
    ctx->set_u32(reg::t5, 100);
}

const RegisterContract kBuildingContracts[] = {
    // Hit lists.
    {"func_802BCBD8", 0x802BCBD8, {}, with_world},
    {"func_802BCC10", 0x802BCC10, {}, with_world},
    {"func_802BCC48", 0x802BCC48, {}, with_world},
    {"func_802BCCD4", 0x802BCCD4, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_world(rdram, ctx);
         ctx->set_u32(reg::fp, 4);
     }},
    {"func_802BCD80", 0x802BCD80, contract_gprs({reg::v1}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_world(rdram, ctx);
         ctx->set_u32(reg::v0, 4);
     }},
    {"func_802BCDE0", 0x802BCDE0, contract_gprs({reg::v1}), with_world},
    {"func_802BCD20", 0x802BCD20, contract_gprs({reg::v1}), with_world},
    // Timed damage.
    {"func_802BC840", 0x802BC840, {}, with_world},
    {"func_802BC888", 0x802BC888, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_world(rdram, ctx);
         ctx->set_u32(reg::a2, 30);
     }, {}, kBuildingNeighbours},
    {"func_802BCA2C", 0x802BCA2C, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         const uint32_t building = contract_world(rdram, ctx);
         write_u32(rdram, TimedEvent::at(3) + TimedEvent::kBuilding, building);
         write_u16(rdram, TimedEvent::at(3) + TimedEvent::kAmount, 200);
         write_u8(rdram, TimedEvent::at(3) + TimedEvent::kPart, 1);
         write_u8(rdram, TimedEvent::at(3) + TimedEvent::kFramesLeft, 1);
     }, {}, kBuildingNeighbours},
    // Success.
    {"func_802BC5E0", 0x802BC5E0, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_world(rdram, ctx);
         gSuccessPending.set(rdram, 1);
     }, {}, kBuildingNeighbours},
    {"func_802BC7DC", 0x802BC7DC, contract_gprs({reg::t4}), with_world},
    {"func_802BC714", 0x802BC714, contract_gprs({reg::t4}), with_world, {}, kBuildingNeighbours},
    // Nearest target.
    {"func_802BCE40", 0x802BCE40, {}, with_world, {}, kBuildingNeighbours},
    {"func_802BD064", 0x802BD064, contract_gprs({reg::v0}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_world(rdram, ctx);
         ctx->set_u32(reg::t0, BuildingRecord::at(1));
     }},
    {"func_802BD10C", 0x802BD10C, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_world(rdram, ctx);
         ctx->set_u32(reg::a0, BuildingRecord::kFirst);
     }},
    // World helpers.
    {"func_802ABBEC", 0x802ABBEC, contract_gprs({reg::v0, reg::v1, reg::a0, reg::a3, reg::s1, reg::s2}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         for (uint32_t i = 0; i < MarkerPoint::kCount; ++i) write_u32(rdram, MarkerPoint::at(i), MarkerPoint::kFree);
         constexpr uint32_t kList = 0x80610000;
         write_s16(rdram, kList, 1);
         write_u16(rdram, kList + 6, 1);
         write_u32(rdram, kList + 8, 0);
         ctx->set_u32(reg::t0, 3);
         ctx->set_u32(reg::t1, kList);
         ctx->set_u32(reg::t2, kList + 12);
         ctx->set_u32(reg::s4, 0x80620000);
     }},
    {"func_802ABC88", 0x802ABC88, contract_gprs({reg::a0}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         write_u8(rdram, MarkerPoint::at(2) + MarkerPoint::kGroup, 7);
         ctx->set_u32(reg::v0, 7);
         ctx->set_u32(reg::v1, 2);
     }},
    {"func_802ABCDC", 0x802ABCDC, contract_gprs({reg::s1}) | Rs::fprs({0}), [](uint8_t*, GuestCpuContext* ctx) {
         for (int r : {reg::t3, reg::t4, reg::t5}) ctx->set_s32(r, 0);
         ctx->set_s32(reg::t6, 3);
         ctx->set_s32(reg::t7, 4);
         ctx->set_s32(reg::s0, 12);
     }},
    {"func_802ABD54", 0x802ABD54, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_world(rdram, ctx);
         for (int r : {reg::t3, reg::t4, reg::t5}) ctx->set_s32(r, 100);
         ctx->set_u32(reg::a3, kContractType);
     }},
    {"func_802AC1A0", 0x802AC1A0, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_world(rdram, ctx);
         ctx->set_u32(reg::a0, 100);
     }, {}, kBuildingNeighbours},
    {"func_802AC2A4", 0x802AC2A4, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_world(rdram, ctx);
         gLevelKind.set(rdram, 64);
     }, {}, kBuildingNeighbours},
    // Damage and destruction.
    {"func_802BEA30", 0x802BEA30, {}, with_world},
    {"func_802BF898", 0x802BF898, {}, wrecked_base, {}, kBuildingNeighbours},
    {"func_802BF978", 0x802BF978, {}, wrecked_base, {}, kBuildingNeighbours},
    {"func_802BFBF4", 0x802BFBF4, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_world(rdram, ctx);
         write_u8(rdram, 0x80600031, 5);
         ctx->set_u32(reg::v1, 0x80600000);
     }, {}, kBuildingNeighbours},
    {"func_802BF1F0", 0x802BF1F0, {}, with_world},
    {"func_802BF384", 0x802BF384, {}, wrecked_base, {}, kBuildingNeighbours},
    {"func_802BF668", 0x802BF668, {}, wrecked_base},
    {"func_802BF534", 0x802BF534, {}, wrecked_base},
    {"func_802BFB50", 0x802BFB50, contract_gprs({reg::s4}), [](uint8_t*, GuestCpuContext* ctx) {
         ctx->set_s32(reg::a0, 5);
         ctx->set_s32(reg::a1, 9);
     }},
    // The pass.
    {"func_802BE77C", 0x802BE77C, {}, with_world, {}, kBuildingNeighbours},
    {"func_802BFEE4", 0x802BFEE4, {}, with_world},
    {"func_802BE9F8", 0x802BE9F8, {}, with_world},
    {"func_802BE944", 0x802BE944, contract_gprs({reg::t9}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         const uint32_t building = contract_world(rdram, ctx);
         test::CollisionWorld(rdram).set_rules({{0xFFFF, 7, 1u << kContractType}});
         ctx->set_u32(reg::t3, building);
     }},
    {"func_802BEADC", 0x802BEADC, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         ctx->set_u32(reg::t3, contract_world(rdram, ctx));
         ctx->set_s32(reg::v0, 0);
         ctx->set_s32(reg::v1, 0);
         ctx->set_s32(reg::a0, 0);
         ctx->set_s32(reg::a1, 1000);
     }, {}, kBuildingNeighbours},
    {"func_802BEBB0", 0x802BEBB0, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         const uint32_t building = contract_world(rdram, ctx);
         ctx->set_u32(reg::s0, read_u32(rdram, building + BuildingRecord::kFacesStart));
     }, {}, kBuildingNeighbours},
    {"func_802BEA70", 0x802BEA70, contract_gprs({reg::t7}), with_world},
    {"func_802BEF9C", 0x802BEF9C, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_world(rdram, ctx);
         gCurrentLevel.set(rdram, 45);
     }},
    {"func_802BEFF4", 0x802BEFF4, {}, with_world},
    {"func_802BF264", 0x802BF264, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         const uint32_t building = contract_world(rdram, ctx);
         ctx->set_u32(reg::s0, read_u32(rdram, building + BuildingRecord::kFacesStart));
     }},
};

class BuildingRegisterContract : public test::GuestTest, public ::testing::WithParamInterface<RegisterContract> {
protected:
    BuildingRegisterContract() { test::code_segment::seed_arcsin_tables(rdram()); }
};

TEST_P(BuildingRegisterContract, ChangesExactlyTheDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(BuildingCode, BuildingRegisterContract, ::testing::ValuesIn(kBuildingContracts),
                         test::contract_name);

}  // namespace
}  // namespace qv
