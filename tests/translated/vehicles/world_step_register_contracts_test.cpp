// The register contract of every routine of the building hit damage, the
// part effects, the effect timers, the target tests and the sub-object
// lookup: one row per routine, each along its main path.
#include <gtest/gtest.h>

#include "tests/support/code_segment.h"
#include "tests/support/register_contract.h"
#include "tests/support/world_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/level/level_globals.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::RegisterContract;
using Rs = RegisterSet;

const std::vector<const char*> kWorldStepNeighbours = {"func_802BC888", "func_8026A454", "func_802A6274",
                                                       "func_802619D0", "func_802BFB50", "func_8029B02C"};

// A two-part building whose part 1 flashes, sinks or topples.
uint32_t world_step_building(uint8_t* rdram, GuestCpuContext* ctx, uint8_t topples = 0) {
    test::CollisionWorld world(rdram);
    const uint32_t type = world.add_building_type({.pivots = {{1, 0, 2}},
                                                   .parts = {{{{1, 0, 90}}, {{0x0A000000, 1}}, {{0x0B000000, 2}}}},
                                                   .fall_depths = {1, 2},
                                                   .heights = {10, 20},
                                                   .building_class = 2});
    write_u16(rdram, type, 2);
    write_u8(rdram, type + 7, topples);
    write_u16(rdram, 0x80305E38, 7);
    write_u16(rdram, 0x80305E3A, 0xFFFF);
    const uint32_t building = world.add_building({.type = type, .kind = 7, .radius = 2000, .parts = 2, .target = 1});
    ctx->set_u32(reg::t9, building);
    ctx->set_u32(reg::t3, 1);
    return building;
}

void with_building(uint8_t* rdram, GuestCpuContext* ctx) { world_step_building(rdram, ctx); }

const RegisterContract kWorldStepContracts[] = {
    {"func_802BFF6C", 0x802BFF6C, Rs::gprs({reg::t7}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_building(rdram, ctx);
         ctx->set_u32(reg::t8, 255);
         ctx->set_u32(reg::gp, 1);
     }},
    {"func_802C0284", 0x802C0284, Rs::gprs({reg::t2, reg::t7}), [](uint8_t* rdram, GuestCpuContext*) {
         gStreakBonus.set(rdram, 1);
     }},
    {"func_802C038C", 0x802C038C, Rs::gprs({reg::t3}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_building(rdram, ctx);
         ctx->set_u32(reg::v0, 1);
         ctx->set_u32(reg::t3, 0x55);  // not an input: the result replaces it
     }},
    {"func_802C18D4", 0x802C18D4, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         with_building(rdram, ctx);
         ctx->set_u32(reg::t3, 0);
         ctx->set_u32(reg::t4, 0);
         ctx->set_u32(reg::t5, 0);
         ctx->set_u32(reg::a1, 4);
         ctx->set_u32(reg::t6, 50);
     }, {}, kWorldStepNeighbours},
    {"func_802C09B8", 0x802C09B8, {}, with_building, {}, kWorldStepNeighbours},
    {"func_802C0E8C", 0x802C0E8C, {}, with_building, {}, kWorldStepNeighbours},
    {"func_802C1438", 0x802C1438, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         world_step_building(rdram, ctx, 1);
         write_s32(rdram, CollisionQuery::field(CollisionQuery::kX), 500);
     }, {}, kWorldStepNeighbours},
    {"func_802C08C4", 0x802C08C4, Rs::gprs({reg::v0}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         write_s16(rdram, FlashRecord::at(1) + FlashRecord::kFade, 100);
         ctx->set_u32(reg::v0, 0x80600000);
     }},
    {"func_802C0CBC", 0x802C0CBC, Rs::gprs({reg::v0}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         write_u8(rdram, SinkRecord::kInstance + SinkRecord::kActive, 1);
         write_s32(rdram, SinkRecord::kInstance + SinkRecord::kLimit, 1000);
         ctx->set_u32(reg::v0, 0x80600000);
     }, {}, kWorldStepNeighbours},
    {"func_802C12E0", 0x802C12E0, Rs::gprs({reg::a0, reg::a1}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         write_u8(rdram, ToppleRecord::at(1) + ToppleRecord::kActive, 1);
         gBuildingMatrixBase.set(rdram, 0x80610000);
         ctx->set_u32(reg::a0, 0x80600000);
         ctx->set_u32(reg::a1, 0x80608000);
     }, {}, kWorldStepNeighbours},
    {"func_802C0C64", 0x802C0C64, Rs::gprs({reg::t4}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         write_u64(rdram, 0x802E46C0 + 16 * 3, 0x0A00000000000001ull);
         write_u64(rdram, 0x802E46C0 + 16 * 3 + 8, 0x0B00000000000002ull);
         ctx->gpr[reg::t4] = 0x0A00000000000001ull;
     }},
    {"func_802C1214", 0x802C1214, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         const uint32_t building = world_step_building(rdram, ctx);
         ctx->set_u32(reg::v0, read_u32(rdram, building + BuildingRecord::kType));
         ctx->set_u32(reg::v1, SinkRecord::kInstance);
     }},
    {"func_802C1A28", 0x802C1A28, Rs::gprs({reg::a2}), with_building},
    {"func_802C049C", 0x802C049C, {}, [](uint8_t*, GuestCpuContext*) {}},
    {"func_802C04F0", 0x802C04F0, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         write_u8(rdram, EffectTimer::timer_at(0) + EffectTimer::kIdle, 1);
         ctx->set_u32(reg::v1, 0x80600000);
     }},
    {"func_802C1AA0", 0x802C1AA0, Rs::gprs({reg::v0}), with_building},
    {"func_802C1B1C", 0x802C1B1C, Rs::gprs({reg::v0}), with_building},
    {"func_802CE5BC", 0x802CE5BC, Rs::gprs({reg::t3, reg::t4, reg::t5, reg::t6, reg::t8}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         for (int r : {reg::a0, reg::a1, reg::a2, reg::a3}) ctx->set_u32(r, 400);
         write_u32(rdram, ctx->u32(reg::sp) + 16, 200);
         write_u32(rdram, ctx->u32(reg::sp) + 20, 0);
     }, {}, kWorldStepNeighbours},
    {"func_802C1EE0", 0x802C1EE0, Rs::gprs({reg::v0}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         gLevelData.set(rdram, 0x80600000);
         write_u32(rdram, 0x80600074, 0x100);
         ctx->set_u32(reg::a0, 1);
     }},
};

class WorldStepRegisterContract : public test::GuestTest, public ::testing::WithParamInterface<RegisterContract> {
protected:
    WorldStepRegisterContract() { test::code_segment::seed_arcsin_tables(rdram()); }
};

TEST_P(WorldStepRegisterContract, ChangesExactlyTheDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(WorldSteps, WorldStepRegisterContract, ::testing::ValuesIn(kWorldStepContracts),
                         test::contract_name);

}  // namespace
}  // namespace qv
