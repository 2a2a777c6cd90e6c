// The register contracts of the buildings pass and the texture animation:
// one row per routine (two for the animation step), each along its main path.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/building_type_builder.h"
#include "tests/support/code_segment.h"
#include "tests/support/register_contract.h"
#include "tests/support/guest_fixture.h"
#include "translated/game/game_globals.h"
#include "translated/game/game_records.h"
#include "translated/render/render_globals.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv {
namespace {

using test::RegisterContract;
using Rs = RegisterSet;

constexpr uint32_t kType = 0x80600000;
constexpr uint32_t kFaces = 0x80620000;
constexpr uint32_t kRange = 0x80630000;
constexpr uint32_t kOut = 0x80640000;
constexpr uint32_t kImage = 0x01001000;

// A building in cell 3 with a cross-fading texture, a falling part, debris
// templates and a face of its part; returns the record.
uint32_t contract_building(uint8_t* rdram, uint8_t anim_mode = 0, uint16_t motion_kind = 0) {
    test::BuildingTypeSpec spec;
    spec.motion_kind = motion_kind;
    spec.commands = {{0xFD100000, kImage}, {0xE7000000, 0}};
    spec.anims = {{.image = kImage, .frame_count = 2, .mode = anim_mode, .cross_fade = 1, .period_or_start = 2,
                   .timer_or_end = 0x800, .frame_images = {0x01002000}}};
    spec.pivots = {{1, 2, 3}};
    std::vector<uint8_t> debris(56, 0);
    debris[0x32] = 1;
    spec.debris_templates = {debris};
    spec.parts = {{{{1, 0, 100}}, {{0xFD100000, kImage}, {0xFD100000, kImage}, {0xFA000000, 0}}, {{0xE7000000, 0}}}};
    spec.fall_depths = {1};
    const test::BuildingTypeLayout layout = test::write_building_type(rdram, kType, spec);
    gWord_803F7654.set(rdram, BuildingRecord::kFirst);
    test::set_visible_cells(rdram, {3});
    const uint32_t b = test::add_building_record(rdram, kType, 3, 4000, 0, 3000);
    write_u16(rdram, BuildingRecord::part_half(b, BuildingRecord::kFalling, 1), 1);
    write_u16(rdram, BuildingRecord::part_half(b, BuildingRecord::kFallFrames, 1), 1);
    write_s16(rdram, BuildingRecord::part_half(b, BuildingRecord::kSpinX, 1), 40);
    write_u32(rdram, b + BuildingRecord::kFacesStart, kFaces);
    write_u32(rdram, b + BuildingRecord::kFacesEnd, kFaces + 96);
    write_u16(rdram, kFaces + StructureRecord::kPart, 1);
    write_u8(rdram, kFaces + StructureRecord::kExposedBy, 2);
    write_u32(rdram, 0x80600F00, layout.anims);  // for the rows that need the entries
    write_u32(rdram, 0x80600F04, layout.anims_end);
    return b;
}

void pass_arguments(uint8_t* rdram, GuestCpuContext* ctx) {
    const uint32_t block = FrameRecord::at(0);
    ctx->set_u32(reg::a0, block + FrameRecord::kBuildingMainListA);
    ctx->set_u32(reg::a1, block + FrameRecord::kBuildingMainListB);
    ctx->set_u32(reg::a2, block + FrameRecord::kBuildingSubListA);
    ctx->set_u32(reg::a3, block + FrameRecord::kBuildingSubListB);
    const uint32_t sp = ctx->u32(reg::sp);
    write_u32(rdram, sp + 0x10, block);
    write_u32(rdram, sp + 0x14, block + FrameRecord::kMovingBuildingMatrices);
    write_u32(rdram, sp + 0x18, block + FrameRecord::kEffectListA);
    write_u32(rdram, sp + 0x1C, block + FrameRecord::kEffectListB);
}

void range_arguments(uint8_t* rdram, GuestCpuContext* ctx, int cursor) {
    contract_building(rdram);
    uint32_t at = kRange;
    at = write_gfx_command(rdram, at, 0xFD100000, kImage);
    at = write_gfx_command(rdram, at, 0xFD100000, kImage);
    at = write_gfx_command(rdram, at, 0xFA000000, 0);
    ctx->set_u32(reg::t7, kRange);
    ctx->set_u32(reg::s0, at);
    ctx->set_u32(reg::t1, read_u32(rdram, 0x80600F00));
    ctx->set_u32(reg::t2, read_u32(rdram, 0x80600F04));
    ctx->set_u32(cursor, kOut);
}

const RegisterContract kContracts[] = {
    {"func_802BD1F8", 0x802BD1F8, {},
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         contract_building(rdram, 0, 1);
         pass_arguments(rdram, ctx);
     },
     {}, {"func_802C08C4", "func_802C0CBC", "func_802C12E0", "func_802933A0", "func_802C04F0"}},
    {"func_802BD8C8", 0x802BD8C8, Rs::gprs({reg::t1}),
     [](uint8_t* rdram, GuestCpuContext*) { gCurrentLevel.set(rdram, 50); }, {}, {"func_80286090"}},
    {"func_802BE574", 0x802BE574, Rs::gprs({reg::s5}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         ctx->set_u32(reg::v0, contract_building(rdram));
         ctx->set_u32(reg::a3, 0);
         ctx->set_s32(reg::s6, -30000);
         gFallMatrixCursor.set(rdram, 0x803F2ED0);
     }},
    {"func_802BFD1C", 0x802BFD1C, {},
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         ctx->set_u32(reg::v0, contract_building(rdram));
         ctx->set_u32(reg::a3, 0);
     },
     {}, {"func_802C04F0"}},
    {"func_802BFDAC", 0x802BFDAC, {},
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         ctx->set_u32(reg::v0, contract_building(rdram));
         ctx->set_u32(reg::a3, 1);
         write_u16(rdram, 0x803063D4, 200);
     },
     {}, {"func_802C04F0"}},
    {"func_802BD85C", 0x802BD85C, {},
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         ctx->set_u32(reg::v0, contract_building(rdram));
         ctx->set_u32(reg::a3, 0);
     }},
    {"func_802BDDB4", 0x802BDDB4, Rs::gprs({reg::at}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         ctx->set_u32(reg::v0, contract_building(rdram));
         ctx->set_u32(reg::t1, read_u32(rdram, 0x80600F00));
         ctx->set_u32(reg::t2, read_u32(rdram, 0x80600F04));
     }},
    {"func_802BDDB4", 0x802BDDB4, Rs::gprs({reg::at}) | Rs::fprs({0, 2}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         ctx->set_u32(reg::v0, contract_building(rdram, 2));
         ctx->set_u32(reg::t1, read_u32(rdram, 0x80600F00));
         ctx->set_u32(reg::t2, read_u32(rdram, 0x80600F04));
         write_s32(rdram, gCameraEye.at(0), 5000 * 2048);
         write_s32(rdram, gCameraEye.at(2), 3500 * 2048);
     }},
    {"func_802BE228", 0x802BE228, Rs::gprs({reg::at, reg::a2, reg::t7}),
     [](uint8_t* rdram, GuestCpuContext* ctx) { range_arguments(rdram, ctx, reg::a2); }},
    {"func_802BE3C8", 0x802BE3C8, Rs::gprs({reg::at, reg::t0, reg::t7}),
     [](uint8_t* rdram, GuestCpuContext* ctx) { range_arguments(rdram, ctx, reg::t0); }},
};

class BuildingsRegisterContract : public test::GuestTest, public ::testing::WithParamInterface<RegisterContract> {
protected:
    BuildingsRegisterContract()
        : random_("func_802BFB50", [](uint8_t*, GuestCpuContext* c) { c->set_s32(reg::s4, 50); }) {
        test::code_segment::seed_sine_constants(rdram());
        test::code_segment::seed_arcsin_tables(rdram());
    }

private:
    GuestFake random_;
};

TEST_P(BuildingsRegisterContract, ChangesExactlyTheDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

std::string buildings_contract_name(const ::testing::TestParamInfo<RegisterContract>& info) {
    return std::string(info.param.routine) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(BuildingsPass, BuildingsRegisterContract, ::testing::ValuesIn(kContracts),
                         buildings_contract_name);

}  // namespace
}  // namespace qv
