// The register contract of every routine of the collision code: one row per
// routine, with a small world that takes it along its main path.
#include <gtest/gtest.h>

#include "tests/support/code_segment.h"
#include "tests/support/register_contract.h"
#include "tests/support/world_fixture.h"
#include "translated/level/structure_records.h"
#include "translated/vehicles/vehicle_records.h"

namespace qv::vehicles_collision_register_contracts_test {
namespace {

using test::RegisterContract;
using Rs = RegisterSet;

constexpr uint32_t kFace = 0x80600000;
constexpr uint32_t kMotion = 0x80400300;
constexpr uint32_t kType = 3;

Rs gprs(std::initializer_list<int> numbers) { return Rs::gprs(numbers); }

const std::vector<const char*> kNeighbours = {"func_802BCCD4", "func_802BCBD8", "func_802BCC10", "func_802A6274",
                                              "func_802AB41C", "func_802BD8C8", "func_802AA890", "func_8028FAC0",
                                              "func_802920DC", "func_802A41B0"};

// A wall at quarter x = 256 (origin side x < 256) in kFace and among the group faces.
test::CollisionWorld world(uint8_t* rdram) {
    test::CollisionWorld fresh(rdram);
    test::build_face(rdram, kFace, test::wall_x(1024, 0, 1024, 512));
    fresh.add_group_face(test::wall_x(1024, 0, 1024, 512));
    write_u8(rdram, kMotion + VehicleMotion::kHitStrength, 2);
    return fresh;
}

void sphere(GuestCpuContext* ctx, int32_t x, int32_t y, int32_t z, int32_t r) {
    ctx->set_s32(reg::t3, x);
    ctx->set_s32(reg::t4, y);
    ctx->set_s32(reg::t5, z);
    ctx->set_s32(reg::t6, r);
}

// A sphere that reaches the wall inside its triangle.
void near_wall(uint8_t* rdram, GuestCpuContext* ctx) {
    world(rdram);
    sphere(ctx, 225, 25, 75, 50);
    ctx->set_u32(reg::s0, kFace);
    ctx->set_u32(reg::fp, 1);
    ctx->set_u32(reg::t8, kType);
    ctx->set_u32(reg::gp, kMotion);
}

// The driven type 3 and a type 5 whose boxes meet it.
void vehicles(uint8_t* rdram, GuestCpuContext* ctx) {
    test::CollisionWorld w = world(rdram);
    w.add_main_box(kType, 0, 0, 0, 100);
    w.add_main_box(5, 0, 0, 50, 100);
    w.add_extra_box(kType, 0, 0, 0, 100);
    w.add_extra_box(5, 150, 0, 0, 200);  // 100 at strength 2
    ctx->set_u32(reg::t8, kType);
    ctx->set_u32(reg::gp, kMotion);
}

void two_spheres(uint8_t*, GuestCpuContext* ctx) {
    ctx->set_s32(reg::v0, 0);
    ctx->set_s32(reg::v1, 0);
    ctx->set_s32(reg::a0, 0);
    ctx->set_s32(reg::a1, 100);
    ctx->set_s32(reg::a2, 150);
    ctx->set_s32(reg::a3, 0);
    ctx->set_s32(reg::t0, 0);
    ctx->set_s32(reg::t1, 100);
}

const Rs kF0F2 = Rs::fprs({0, 2});

const RegisterContract kContracts[] = {
    // Geometry.
    {"func_8029C160", 0x8029C160, gprs({reg::v0, reg::v1, reg::a0, reg::a1, reg::at, reg::s2}) | kF0F2, near_wall},
    {"func_8029C0DC", 0x8029C0DC, gprs({reg::t0, reg::t1, reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         near_wall(rdram, ctx);
         ctx->set_s32(reg::v1, 256);
         ctx->set_s32(reg::a0, 25);
         ctx->set_s32(reg::a1, 75);
     }},
    {"func_8029BF64", 0x8029BF64, gprs({reg::t7, reg::t2, reg::at}) | kF0F2, [](uint8_t*, GuestCpuContext* ctx) {
         const int32_t values[] = {25, 75, 0, 0, 0, 512, 256, 0};
         const int registers[] = {reg::t0, reg::t1, reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3};
         for (int i = 0; i < 8; ++i) ctx->set_s32(registers[i], values[i]);
     }},
    {"func_8029BD0C", 0x8029BD0C,
     gprs({reg::t7, reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3, reg::t0, reg::t1, reg::t2, reg::s2, reg::s3,
           reg::s4, reg::at}) |
         Rs::fprs({0}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         test::build_face(rdram, kFace, test::FaceSpec{{0, 0, 0}, {0, 0, 100}, {0, 100, 0}});
         sphere(ctx, 0, 0, -100, 100);
         ctx->set_u32(reg::s0, kFace);
     }},
    {"func_8029BEE4", 0x8029BEE4,
     gprs({reg::t7, reg::v0, reg::v1, reg::a0, reg::a1, reg::a2, reg::a3, reg::t0, reg::t1, reg::t2, reg::at}) |
         Rs::fprs({0}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         test::build_face(rdram, kFace, test::FaceSpec{{0, 0, 0}, {0, 0, 100}, {0, 100, 0}});
         sphere(ctx, 0, 0, -100, 100);
         ctx->set_u32(reg::s0, kFace);
     }},
    {"func_8029CFA4", 0x8029CFA4, gprs({reg::t2}), two_spheres},

    // Ranges.
    {"func_8029B7CC", 0x8029B7CC, gprs({reg::a0, reg::a1, reg::v0, reg::v1, reg::a3, reg::at}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         world(rdram);
         ctx->set_s32(reg::a0, -1);
         ctx->set_s32(reg::a1, 4096);
     }},
    {"func_8029B930", 0x8029B930, gprs({reg::v0}), [](uint8_t* rdram, GuestCpuContext*) { world(rdram); }},
    {"func_802CE204", 0x802CE204, gprs({reg::t1, reg::t2, reg::t3}) | Rs::fprs({0}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         world(rdram);
         ctx->set_s32(reg::v0, 500);
         ctx->set_s32(reg::v1, 7);
         ctx->set_s32(reg::a0, -500);
         ctx->set_s32(reg::a2, 600);
         ctx->set_s32(reg::a3, 99);
         ctx->set_s32(reg::t0, -400);
     }},

    // Contact rules.
    {"func_8029B614", 0x8029B614, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         near_wall(rdram, ctx);
         write_u8(rdram, CollisionQuery::field(CollisionQuery::kImpactEnable), 1);
     }, {}, kNeighbours},
    {"func_8029B5B8", 0x8029B5B8, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         near_wall(rdram, ctx);
         write_u8(rdram, kFace + StructureRecord::kGroup, 7);
     }},
    {"func_8029BB28", 0x8029BB28, gprs({reg::a1}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         near_wall(rdram, ctx);
         test::CollisionWorld fresh(rdram);
         const uint32_t group = fresh.add_gate_group({kType}, true, {test::wall_x(1024, 0, 1024, 512)});
         ctx->set_u32(reg::s0, read_u32(rdram, group + StructureGroup::kFaces));
     }, {}, kNeighbours},
    {"func_8029B994", 0x8029B994, {}, near_wall, {}, kNeighbours},

    // The query.
    {"func_8029A800", 0x8029A800, gprs({reg::v0, reg::at}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         world(rdram);
         ctx->set_s32(reg::v0, 1);
         ctx->set_s32(reg::v1, 2);
         ctx->set_s32(reg::a0, 3);
         ctx->set_u32(reg::a1, test::CollisionWorld::kIgnoreList);
         ctx->set_u32(reg::a2, 1);
         ctx->set_u32(reg::t8, kType);
         ctx->set_u32(reg::gp, kMotion);
     }, {}, kNeighbours},
    {"func_8029AA10", 0x8029AA10, gprs({reg::a1, reg::fp}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         test::CollisionWorld w = world(rdram);
         w.add_main_box(kType, 900, 100, 300, 200);
         w.add_extra_box(kType, 950, 100, 300, 100);
         ctx->set_u32(reg::t8, kType);
         ctx->set_u32(reg::gp, kMotion);
     }, {}, kNeighbours},
    {"func_8029A914", 0x8029A914, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         world(rdram).set_range(100, 200);
         write_s16(rdram, kMotion + VehicleMotion::kSpeed, -5);
         ctx->set_u32(reg::gp, kMotion);
     }},
    {"func_8029AB88", 0x8029AB88, gprs({reg::a1}), near_wall, {}, kNeighbours},
    {"func_8029B02C", 0x8029B02C, {}, near_wall, {}, kNeighbours},
    {"func_8029B514", 0x8029B514, gprs({reg::v1}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         near_wall(rdram, ctx);
         ctx->set_u32(reg::s0, test::CollisionWorld(rdram).add_building(12, 1000, 0, 500, 600, {}));
     }},
    {"func_8029C284", 0x8029C284, gprs({reg::t7, reg::s0, reg::s1}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         world(rdram);
         ctx->set_s32(reg::t3, 9000 >> 2);
         ctx->set_s32(reg::t5, 9000 >> 2);
     }},

    // Boxes.
    {"func_8029C354", 0x8029C354, gprs({reg::t1, reg::t4, reg::t5}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         const uint32_t end = world(rdram).write_box_source(10, {{1, 2, 3, 4, 5, {0x40}}});
         ctx->set_u32(reg::t0, kType);
         ctx->set_u32(reg::t1, test::CollisionWorld::kSourceArea);
         ctx->set_u32(reg::t2, end);
         ctx->set_u32(reg::t3, 0x10000);
     }},
    {"func_8029C454", 0x8029C454, gprs({reg::t1}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         test::CollisionWorld w = world(rdram);
         const uint32_t end = w.write_box_source(10, {{1, 2, 3, 4, 5, {0x40}}});
         w.add_main_box(kType, 0, 0, 0, 10, 0);
         w.add_extra_box(kType, 0, 0, 0, 10, 0);
         ctx->set_u32(reg::t0, kType);
         ctx->set_u32(reg::t1, test::CollisionWorld::kSourceArea);
         ctx->set_u32(reg::t2, end);
         ctx->set_s32(reg::v0, 1);
         ctx->set_s32(reg::v1, 2);
         ctx->set_s32(reg::a0, 3);
     }, {}, kNeighbours},
    {"func_8029C6E4", 0x8029C6E4,
     gprs({reg::s0, reg::s1, reg::s2, reg::s3, reg::s4, reg::t3, reg::t4, reg::t5, reg::t6, reg::t7}),
     [](uint8_t* rdram, GuestCpuContext*) { world(rdram).add_extra_box(6, 10, 20, 30, 957); }},
    {"func_8029C5EC", 0x8029C5EC, {}, [](uint8_t* rdram, GuestCpuContext*) {
         world(rdram).add_extra_box(6, 10, 20, 30, 957);
     }, {}, kNeighbours},

    // Other vehicles, the key table and the pickups.
    {"func_8029C52C", 0x8029C52C, gprs({reg::at, reg::a1, reg::t7, reg::fp}), vehicles, {}, kNeighbours},
    {"func_8029C9D4", 0x8029C9D4, gprs({reg::fp}), vehicles, {}, kNeighbours},
    {"func_8029C828", 0x8029C828, gprs({reg::fp}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicles(rdram, ctx);
         write_u32(rdram, KeyTableSlot::at(3), 9);
         write_s32(rdram, KeyTableSlot::at(3) + KeyTableSlot::kX, 50);
         write_s32(rdram, KeyTableSlot::at(3) + KeyTableSlot::kRadius, 50);
     }, {}, kNeighbours},
    {"func_8029C748", 0x8029C748, gprs({reg::fp}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicles(rdram, ctx);
         write_s32(rdram, PickupRecord::at(0) + PickupRecord::kZ, 50);
         write_s32(rdram, PickupRecord::at(0) + PickupRecord::kRadius, 640);
         gPickupCount.set(rdram, 1);
     }, {}, kNeighbours},
    {"func_8029C914", 0x8029C914, gprs({reg::fp}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicles(rdram, ctx);
         ctx->set_s32(reg::a2, 20);
         ctx->set_s32(reg::a3, 0);
         ctx->set_s32(reg::t0, 20);
         ctx->set_s32(reg::t1, 30);
     }, {}, kNeighbours},
    {"func_8029CD54", 0x8029CD54, gprs({reg::fp}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicles(rdram, ctx);
         ctx->set_u32(reg::t4, 5);
     }, {}, kNeighbours},
    {"func_8029CB04", 0x8029CB04, gprs({reg::t1}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicles(rdram, ctx);
         ctx->set_u32(reg::t4, 5);
         ctx->set_s32(reg::t1, 300);
     }},
    {"func_8029CF04", 0x8029CF04, gprs({reg::t1}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicles(rdram, ctx);
         ctx->set_u32(reg::s1, 5);
         ctx->set_s32(reg::t1, 300);
     }},
    {"func_8029CB54", 0x8029CB54, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicles(rdram, ctx);
         two_spheres(rdram, ctx);
         ctx->set_u32(reg::fp, 1);
         ctx->set_u32(reg::s0, CollisionBox::extra_at(1) + CollisionBox::kSize);
     }, {}, kNeighbours},
    {"func_8029CF54", 0x8029CF54, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         vehicles(rdram, ctx);
         ctx->set_u32(reg::s1, 5);
     }, {}, kNeighbours},

    // The structure array and the key table.
    {"func_802CE9A4", 0x802CE9A4, {}, [](uint8_t* rdram, GuestCpuContext*) { world(rdram); }},
    {"func_802CE9C8", 0x802CE9C8, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         world(rdram);
         test::write_face_source(rdram, test::CollisionWorld::kSourceArea, test::wall_x(1024, 0, 1024, 512), 1, 0);
         ctx->set_u32(reg::a0, test::CollisionWorld::kSourceArea);
         ctx->set_u32(reg::a1, 1);
         ctx->set_u32(reg::a2, 2);
     }, {}, kNeighbours},
    {"func_802CEA68", 0x802CEA68, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         world(rdram);
         ctx->set_u32(reg::a0, StructureRecord::kFirst);
         ctx->set_u32(reg::a1, StructureRecord::kFirst + StructureRecord::kSize);
     }},
    {"func_802CE840", 0x802CE840, {}, [](uint8_t* rdram, GuestCpuContext*) { world(rdram); }},
    {"func_802CE880", 0x802CE880, gprs({reg::a0, reg::t0, reg::t1, reg::t2, reg::t3}),
     [](uint8_t* rdram, GuestCpuContext* ctx) {
         world(rdram);
         ctx->set_u32(reg::a0, 0x77);
         ctx->set_s32(reg::a1, 1);
         ctx->set_s32(reg::a2, 2);
         ctx->set_s32(reg::a3, 3);
         write_s32(rdram, ctx->u32(reg::sp) + 16, 4);
     }},
    {"func_802CE90C", 0x802CE90C, {}, [](uint8_t* rdram, GuestCpuContext* ctx) {
         world(rdram);
         write_u32(rdram, KeyTableSlot::at(2), 0x77);
         ctx->set_u32(reg::a0, 0x77);
     }},
    {"func_802CE958", 0x802CE958, gprs({reg::v0}), [](uint8_t* rdram, GuestCpuContext* ctx) {
         world(rdram);
         write_u32(rdram, KeyTableSlot::at(2), 0x77);
         ctx->set_u32(reg::a0, 0x77);
     }},
};

class CollisionRegisterContract : public test::GuestTest, public ::testing::WithParamInterface<RegisterContract> {
protected:
    CollisionRegisterContract() { test::code_segment::seed_arcsin_tables(rdram()); }
};

TEST_P(CollisionRegisterContract, ChangesExactlyTheDeclaredRegisters) {
    EXPECT_TRUE(test::keeps_register_contract(rdram(), ctx(), GetParam(), kStackTop));
}

INSTANTIATE_TEST_SUITE_P(CollisionCode, CollisionRegisterContract, ::testing::ValuesIn(kContracts),
                         test::contract_name);

}  // namespace
}  // namespace qv::vehicles_collision_register_contracts_test